// Every part that the linker's map says went into skelvane.exe is one whose terms have been read,
// and where those terms ask for a notice to go with the binary, the zip carries it.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "harness/files.h"
#include "harness/licences.h"

#if !defined(UNPACKED_DIR) || !defined(PACKAGE_FOLDER) || !defined(WINDOWS_LINK_MAP) || \
    !defined(MINGW_COPYRIGHT)
#error "the unpacked zip, the link map and Debian's mingw-w64 copyright file must be given"
#endif

namespace {

namespace fs = std::filesystem;

const fs::path folder = fs::path(UNPACKED_DIR) / PACKAGE_FOLDER;

// The terms of each part, as the Debian copyright files of the packages that ship it give them;
// false for a part nobody has read the terms of.
bool termsOf(const LinkedPart& part, std::vector<Terms>& found)
{
    const Terms skelvane = {"LICENSE.txt", "Copyright (c) 2026 Skelvane developers"};
    const Terms freeglut = {"LICENSE-freeglut.txt", "Copyright (c) 1999-2000 Pawel W. Olszta"};
    const Terms xCode = {"LICENSE-freeglut.txt", "Copyright 1985, 1986, 1987,1998  The Open Group"};
    const Terms mingw = {"LICENSE-mingw-w64.txt", "Copyright: 2009-2016 the mingw-w64 project"};
    const Terms gdtoa = {"LICENSE-mingw-w64.txt", "Copyright: 1997-2001 Lucent Technologies"};
    const Terms nothingAsked = {};
    // mingw-w64-crt/gdtoa/* and stdio/mingw_pformat.c: Lucent's terms.
    const std::set<std::string> gdtoaSources = {
        "dmisc",   "gdtoa",   "gethex",  "gmisc",  "hd_init", "hexnan",        "misc",
        "smisc",   "strtodg", "strtodI", "strtof", "strtopx", "sum",           "ulp",
        "strtoIg", "g_dfmt",  "g_xfmt",  "g__fmt", "g_ffmt",  "mingw_pformat",
    };
    // Keith Marshall's printf front ends: redistributable without restriction.
    const std::set<std::string> keithMarshallSources = {"mingw_vfprintf", "mingw_vsprintf",
                                                        "mingw_vprintf", "mingw_vsnprintf"};
    const std::string& archive = part.archive;
    std::string source = part.member;
    const std::size_t dash = source.find("_a-");
    if (dash != std::string::npos) source = source.substr(dash + 3);
    source = source.substr(0, source.find('.'));

    Terms terms;
    if (oneOf(archive, {"libskelvane_scene.a", "objects.a"})) {
        terms = skelvane;
    } else if (archive == "libglut.a") {
        terms = part.member.rfind("xparsegeometry_repl", 0) == 0 ? xCode : freeglut;
    } else if (
        // mingw-w64-crt/crt/*, public domain; and GPL 3 with the GCC Runtime Library Exception
        oneOf(archive, {"crt2.o", "libmingw32.a"}) ||
        oneOf(archive, {"libgcc.a", "libgcc_eh.a", "libstdc++.a", "crtbegin.o", "crtend.o"})) {
        terms = nothingAsked;
    } else if (archive == "libmingwex.a") {
        terms = mingw;
        if (oneOf(source, keithMarshallSources)) terms = nothingAsked;
        if (oneOf(source, gdtoaSources)) terms = gdtoa;
    } else if (archive == "libmsvcrt.a" ||
               // an import library's stub, of mingw-w64's .def files
               std::regex_match(part.member, std::regex(archive.substr(0, archive.size() - 2) +
                                                        "(s[0-9]+|h|t)\\.o"))) {
        terms = mingw;
    } else {
        return false;
    }
    found = {terms};
    return true;
}

TEST(WindowsLicences, EveryPartLinkedIntoTheExeHasItsNoticeInTheZip)
{
    const std::string map = readFile(WINDOWS_LINK_MAP);
    ASSERT_FALSE(map.empty()) << "no link map at " WINDOWS_LINK_MAP;
    const std::vector<LinkedPart> parts = partsOfGnuLinkMap(map);
    ASSERT_GT(parts.size(), 10u) << "the map names no archive member";
    expectNoticesFor(parts, termsOf, folder, "skelvane.exe");
}

TEST(WindowsLicences, MingwNoticesAreDebiansWordForWord)
{
    const std::string copyright = readFile(MINGW_COPYRIGHT);
    if (copyright.empty()) GTEST_SKIP() << MINGW_COPYRIGHT " is not installed";
    const std::string notices = readFile(folder / "LICENSE-mingw-w64.txt");
    for (const char* licence : {"ZPL-2.1", "Lucent"}) {
        SCOPED_TRACE(licence);
        const std::string text = debianLicenceText(copyright, licence, "\r\n");
        ASSERT_FALSE(text.empty());
        EXPECT_NE(notices.find(text), std::string::npos);
    }
}

TEST(WindowsLicences, ReadmeNamesEveryLicenceFile)
{
    expectReadmeNamesEveryLicence(folder, 3);
}

}  // namespace
