// Every part that the linker's map says went into skelvane.exe is one whose terms have been read,
// and where those terms ask for a notice to go with the binary, the zip carries it.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "harness/files.h"

#if !defined(UNPACKED_DIR) || !defined(PACKAGE_FOLDER) || !defined(WINDOWS_LINK_MAP) || \
    !defined(MINGW_COPYRIGHT)
#error "the unpacked zip, the link map and Debian's mingw-w64 copyright file must be given"
#endif

namespace {

namespace fs = std::filesystem;

const fs::path folder = fs::path(UNPACKED_DIR) / PACKAGE_FOLDER;

// One object file the link took: an archive's member, or an object given whole.
struct LinkedPart {
    std::string archive;  // file name of the archive, or of the object itself
    std::string member;   // empty for an object given whole
};

std::vector<LinkedPart> linkedParts()
{
    const std::string map = readFile(WINDOWS_LINK_MAP);
    EXPECT_FALSE(map.empty()) << "no link map at " WINDOWS_LINK_MAP;
    std::vector<LinkedPart> parts;
    std::istringstream lines(map);
    // At the start of a line (an indented one names the referring file); the path may hold spaces.
    const std::regex memberLine(R"(^(\S.*?/)?([^/(\s]+\.a)\(([^)]+)\).*)");
    const std::regex loadedObject(R"(^LOAD (.*/)?([^/]+\.o)$)");
    bool inMembers = false;
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        if (line.rfind("Archive member included", 0) == 0) {
            inMembers = true;
        } else if (inMembers && !line.empty() && line[0] != ' ' &&
                   !std::regex_match(line, memberLine)) {
            inMembers = false;
        }
        if (inMembers && std::regex_match(line, match, memberLine)) {
            parts.push_back({match[2], match[3]});
        } else if (std::regex_match(line, match, loadedObject)) {
            parts.push_back({match[2], ""});
        }
    }
    return parts;
}

// Where a part's terms are met: the zip's file holding its notice and a phrase of that notice,
// or no file where the terms ask nothing of a binary.
struct Terms {
    std::string licenceFile;
    std::string phrase;
};

bool oneOf(const std::string& name, const std::set<std::string>& names)
{
    return names.count(name) > 0;
}

// The terms of each part, as the Debian copyright files of the packages that ship it give them;
// false for a part nobody has read the terms of.
bool termsOf(const LinkedPart& part, Terms& terms)
{
    const Terms skelvane = {"LICENSE.txt", "Copyright (c) 2026 Skelvane developers"};
    const Terms freeglut = {"LICENSE-freeglut.txt", "Copyright (c) 1999-2000 Pawel W. Olszta"};
    const Terms xCode = {"LICENSE-freeglut.txt", "Copyright 1985, 1986, 1987,1998  The Open Group"};
    const Terms mingw = {"LICENSE-mingw-w64.txt", "Copyright: 2009-2016 the mingw-w64 project"};
    const Terms gdtoa = {"LICENSE-mingw-w64.txt", "Copyright: 1997-2001 Lucent Technologies"};
    const Terms nothingAsked = {"", ""};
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
    return true;
}

TEST(WindowsLicences, EveryPartLinkedIntoTheExeHasItsNoticeInTheZip)
{
    const std::vector<LinkedPart> parts = linkedParts();
    ASSERT_GT(parts.size(), 10u) << "the map names no archive member";
    std::set<std::string> unread;
    for (const LinkedPart& part : parts) {
        const std::string name = part.archive + "(" + part.member + ")";
        Terms terms;
        if (!termsOf(part, terms)) {
            unread.insert(name);
            continue;
        }
        if (terms.licenceFile.empty()) continue;
        const std::string text = readFile(folder / terms.licenceFile);
        EXPECT_NE(text.find(terms.phrase), std::string::npos)
            << name << " needs \"" << terms.phrase << "\" in " << terms.licenceFile;
    }
    std::string list;
    for (const std::string& name : unread) list += "\n  " + name;
    EXPECT_TRUE(unread.empty())
        << "linked into skelvane.exe, but whose terms nobody has read (look them up in "
           "/usr/share/doc/<package>/copyright and give the zip their notice):"
        << list;
}

// Debian's copyright file in its format: each line indented by one space, " ." a blank line.
std::string licenceText(const std::string& copyright, const std::string& licence)
{
    const std::string heading = "\nLicense: " + licence + "\n";
    std::size_t at = copyright.find(heading);
    if (at == std::string::npos) return "";
    at += heading.size();
    std::string text;
    std::istringstream lines(copyright.substr(at));
    for (std::string line; std::getline(lines, line) && !line.empty() && line[0] == ' ';) {
        text += (line == " ." ? "" : line.substr(1)) + "\r\n";
    }
    return text;
}

TEST(WindowsLicences, MingwNoticesAreDebiansWordForWord)
{
    const std::string copyright = readFile(MINGW_COPYRIGHT);
    if (copyright.empty()) GTEST_SKIP() << MINGW_COPYRIGHT " is not installed";
    const std::string notices = readFile(folder / "LICENSE-mingw-w64.txt");
    for (const char* licence : {"ZPL-2.1", "Lucent"}) {
        SCOPED_TRACE(licence);
        const std::string text = licenceText(copyright, licence);
        ASSERT_FALSE(text.empty());
        EXPECT_NE(notices.find(text), std::string::npos);
    }
}

TEST(WindowsLicences, ReadmeNamesEveryLicenceFile)
{
    const std::string readme = readFile(folder / "README.txt");
    std::size_t licences = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("LICENSE", 0) != 0) continue;
        ++licences;
        EXPECT_NE(readme.find("  " + name + " "), std::string::npos) << name;
    }
    EXPECT_GE(licences, 3u);
}

}  // namespace
