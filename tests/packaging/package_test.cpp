/*
 * Checks a built Debian package, and a plain install of the same build, by running the packaging
 * tools on them and comparing what they print or leave on disk. The two packages, the version, the
 * source tree and the build tree come in as macros, and the expected contents are exact sets of
 * paths relative to the prefix. Tests get a scratch folder of their own, and those that look at
 * packaged files unpack the package there first. The lintian check is run twice, on the real
 * package and on one spoiled on purpose, so that a check which could never fail would show.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "facts/program_facts.h"
#include "harness/child_process.h"
#include "harness/files.h"
#include "harness/temporary_folder.h"
#include "packaging/package_launcher.h"

#if !defined(PACKAGE_FILE) || !defined(SECOND_PACKAGE_FILE) || !defined(PROJECT_VERSION) || \
    !defined(SOURCE_DIR) || !defined(BUILD_DIR)
#error "PACKAGE_FILE, SECOND_PACKAGE_FILE, PROJECT_VERSION, SOURCE_DIR and BUILD_DIR must be given"
#endif

namespace {

namespace fs = std::filesystem;

// What an install must hold, relative to the prefix.
const std::set<std::string> installedFiles = {
    "bin/skelvane",
    "share/applications/skelvane.desktop",
    "share/icons/hicolor/128x128/apps/skelvane.png",
    "share/icons/hicolor/16x16/apps/skelvane.png",
    "share/icons/hicolor/256x256/apps/skelvane.png",
    "share/icons/hicolor/32x32/apps/skelvane.png",
    "share/icons/hicolor/48x48/apps/skelvane.png",
    "share/man/man6/skelvane.6",
    "share/metainfo/example.skelvane.Skelvane.metainfo.xml",
};

// What the package holds under /usr: the same, with the manual page compressed, and the licence
// and the changelog that Debian asks of every package.
const std::set<std::string> packagedFiles = {
    "bin/skelvane",
    "share/applications/skelvane.desktop",
    "share/doc/skelvane/changelog.gz",
    "share/doc/skelvane/copyright",
    "share/icons/hicolor/128x128/apps/skelvane.png",
    "share/icons/hicolor/16x16/apps/skelvane.png",
    "share/icons/hicolor/256x256/apps/skelvane.png",
    "share/icons/hicolor/32x32/apps/skelvane.png",
    "share/icons/hicolor/48x48/apps/skelvane.png",
    "share/man/man6/skelvane.6.gz",
    "share/metainfo/example.skelvane.Skelvane.metainfo.xml",
};

// lintian's verdict on a package: its error, warning and informational tags (the hardening tags
// are informational), as "E: skelvane: tag [where]" lines. Pedantic tags do not count.
struct LintianVerdict {
    bool passed = false;  // lintian exited 0, as it does only with no such tag, and named none
    std::vector<std::string> complaints;
    std::string output;
};

// lintian leaves a database of the ELF files it read in its temporary folder; scratch takes it.
LintianVerdict lintian(const fs::path& package, const fs::path& scratch)
{
    // The assignment in front of the command sets TMPDIR for this one run only. Informational tags
    // need both options: one prints them, the other makes them count in the exit status.
    const CommandResult run =
        runCommand("TMPDIR=" + shellQuoted(scratch) +
                   " lintian --display-info --fail-on error,warning,info " + shellQuoted(package));
    LintianVerdict verdict;
    verdict.output = run.output;
    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);) {
        // A search from position 0 that must also match at 0 is a prefix test, so a line with
        // another letter, such as "N: ", is passed over. A line can begin with only one of the
        // three, so none is stored twice.
        for (const char* level : {"E: ", "W: ", "I: "}) {
            if (line.rfind(level, 0) == 0) verdict.complaints.push_back(line);
        }
    }
    // Both halves are needed. A lintian that could not run names no tag, and only its status tells
    // that apart from a package without complaints.
    verdict.passed = run.status == ExitStatus::exitedWith(0) && verdict.complaints.empty();
    return verdict;
}

// Looks for the tag after a colon and a space, as in "I: skelvane: hardening-no-bindnow
// [usr/bin/skelvane]", whatever its level. The end of the tag is not checked, so a longer tag with
// the same beginning matches too.
bool complainsOf(const LintianVerdict& verdict, const std::string& tag)
{
    return std::any_of(
        verdict.complaints.begin(), verdict.complaints.end(),
        [&](const std::string& line) { return line.find(": " + tag) != std::string::npos; });
}

// Whether a file is gzip-compressed as `gzip -9n` leaves it: no name, no time stamp, best
// compression.
testing::AssertionResult compressedAsDebianWants(const fs::path& path)
{
    const std::string bytes = readFile(path);
    // A gzip header takes ten bytes: two of signature, the method (8 is deflate), the flags, four
    // of time, the extra flags and the system. The size is tested first, which keeps the reads at
    // indexes 3 to 8 in range.
    if (bytes.size() < 10 || bytes.compare(0, 3, "\x1f\x8b\x08") != 0) {
        return testing::AssertionFailure() << path << " is not gzip-compressed";
    }
    // Bit 3 of the flags says that the original file name follows the header.
    const bool hasName = (bytes[3] & 0x08) != 0;
    // The four zero bytes are built with a count, because a plain literal would be taken as a C
    // string and end at its first zero.
    const bool hasTime = bytes.compare(4, 4, std::string(4, '\0')) != 0;
    // The extra flags hold 2 when deflate used its slowest, strongest setting, which is what -9
    // leaves. The data itself is not decompressed here.
    const bool best = bytes[8] == 2;
    if (hasName || hasTime || !best) {
        return testing::AssertionFailure()
               << path << (hasName ? " keeps its name;" : "") << (hasTime ? " keeps a time;" : "")
               << (best ? "" : " is not at best compression");
    }
    return testing::AssertionSuccess();
}

// With -c the text goes to standard output and the compressed file stays in place, so the unpacked
// tree is unchanged.
std::string gunzipped(const fs::path& path)
{
    return runCommand("gzip -dc " + shellQuoted(path)).output;
}

// The paths are relative to the root, and the set sorts them, so the order in which the file
// system lists entries does not matter when two trees are compared. Folders are left out, so an
// empty one goes unnoticed.
std::set<std::string> filesUnder(const fs::path& root)
{
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_directory()) files.insert(fs::relative(entry.path(), root).string());
    }
    return files;
}

// A scratch folder that goes away with the test.
class ScratchTest : public testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running. With an empty path, scratch /
    // "root" would be the relative path "root", and the test would write into the working
    // directory.
    void SetUp() override { ASSERT_FALSE(folder_.path().empty()); }

    // Returns the /usr folder, while scratch itself holds whatever the package puts anywhere,
    // inside /usr or not.
    [[nodiscard]] fs::path unpack() const { return unpackPackage(scratch); }

private:
    // Must stay declared before scratch: members are initialised in the order of their
    // declaration, and scratch takes its value from this one. That is why the private section
    // stands between two protected ones.
    TemporaryFolder folder_;

protected:
    const fs::path scratch = folder_.path();
};

using Package = ScratchTest;

TEST_F(Package, HoldsTheProgramItsManualPageItsMenuEntryAndItsIcons)
{
    // The sets must be equal, so an extra file fails the test just as a missing one does.
    EXPECT_EQ(filesUnder(unpack()), packagedFiles);
    // Counting again from the top of the scratch folder finds a file outside /usr: with 11 files
    // under /usr, one more in /etc would give 12.
    EXPECT_EQ(filesUnder(scratch).size(), packagedFiles.size()) << "everything lives under /usr";
    // Owners are read from the archive's own listing, since files unpacked by an ordinary user
    // belong to that user whatever the package records.
    const CommandResult listing = runCommand("dpkg-deb -c " + shellQuoted(PACKAGE_FILE));
    EXPECT_EQ(listing.status, ExitStatus::exitedWith(0));
    EXPECT_NE(listing.output.find("-rwxr-xr-x root/root"), std::string::npos) << listing.output;
}

TEST_F(Package, ControlFieldsComeFromTheProjectAndTheLinkedLibraries)
{
    // Asked for a single field, dpkg-deb prints its value without the name and ends it with a
    // newline, hence the "\n" in the comparisons. The check inside is an EXPECT because an ASSERT
    // returns no value and cannot stand in a function that returns a string.
    const auto field = [](const std::string& name) {
        const CommandResult result =
            runCommand("dpkg-deb -f " + shellQuoted(PACKAGE_FILE) + " " + name);
        EXPECT_EQ(result.status, ExitStatus::exitedWith(0)) << result.output;
        return result.output;
    };
    EXPECT_EQ(field("Package"), "skelvane\n");
    EXPECT_EQ(field("Version"), PROJECT_VERSION "\n");
    // The expected value comes from the machine running the test, so the package must have been
    // built for that same architecture. Both outputs end in a newline.
    EXPECT_EQ(field("Architecture"), runCommand("dpkg --print-architecture").output);
    EXPECT_NE(field("Maintainer").find('@'), std::string::npos);
    // Only the beginning is compared, which leaves the longer description after the summary free
    // to change.
    EXPECT_EQ(field("Description").rfind("lit core spinning inside a ring of 32 orbiters", 0), 0u);
    // Versioned entries come from the libraries' symbol files, which only dpkg-shlibdeps reads.
    const std::string depends = field("Depends");
    // Entries ending in "(>= " must carry a minimum version; for the others the name alone is
    // enough.
    for (const char* library :
         {"libc6 (>= ", "libglut3.12 (>= ", "libglu1-mesa", "libglx0", "libopengl0"}) {
        EXPECT_NE(depends.find(library), std::string::npos) << library << " in " << depends;
    }
}

TEST_F(Package, ManualPageIsCompressedAndFormatsWithoutWarnings)
{
    const fs::path page = unpack() / "share/man/man6/skelvane.6.gz";
    EXPECT_TRUE(compressedAsDebianWants(page));
    // -z suppresses the formatted page and -ww turns every warning on, so whatever is still
    // printed is a complaint and the output must be empty.
    const CommandResult check =
        runCommand("gzip -dc " + shellQuoted(page) + " | groff -man -ww -z");
    EXPECT_EQ(check.status, ExitStatus::exitedWith(0));
    EXPECT_EQ(check.output, "");
    // The options handed to the terminal driver by -P turn off colour escapes, overstruck bold and
    // underlining. Without them, control characters between the letters could keep the words below
    // from being found.
    const CommandResult text =
        runCommand("gzip -dc " + shellQuoted(page) + " | groff -man -Tutf8 -P-cbou");
    for (const char* part : {"SKELVANE(6)", "SYNOPSIS", "KEYS", "-geometry", "EXIT STATUS",
                             "DISPLAY", "one degree", ("skelvane " PROJECT_VERSION)}) {
        EXPECT_NE(text.output.find(part), std::string::npos) << part;
    }
}

TEST_F(Package, MenuEntryValidatesAndRunsTheProgramInATerminal)
{
    const fs::path entry = unpack() / "share/applications/skelvane.desktop";
    // The validator can print warnings or hints and still exit 0, so its output has to be empty as
    // well.
    const CommandResult check = runCommand("desktop-file-validate " + shellQuoted(entry));
    EXPECT_EQ(check.status, ExitStatus::exitedWith(0));
    EXPECT_EQ(check.output, "");
    const std::string text = readFile(entry);
    // A shell ties the running window to the entry by its class.
    const std::string windowClass = "\nStartupWMClass=" + std::string(facts::windowClass) + "\n";
    // The newlines on both sides make these whole-line matches: "TryExec=skelvane" or
    // "Exec=skelvane -x" would not pass for the Exec line.
    for (const std::string& line :
         {std::string("\nExec=skelvane\n"), std::string("\nTerminal=true\n"),
          std::string("\nIcon=skelvane\n"), windowClass}) {
        EXPECT_NE(text.find(line), std::string::npos) << line;
    }
}

TEST_F(Package, SoftwareCentresFindItInAppStreamMetadataThatValidates)
{
    const fs::path metadata = unpack() / "share/metainfo/example.skelvane.Skelvane.metainfo.xml";
    // Offline, as the tests are: its homepage is not fetched.
    const CommandResult check =
        runCommand("appstreamcli validate --no-net " + shellQuoted(metadata));
    EXPECT_EQ(check.status, ExitStatus::exitedWith(0)) << check.output;
    // The newline put in front of the output lets a message on its very first line match too.
    for (const char* severity : {"\nE: ", "\nW: "}) {
        EXPECT_EQ(("\n" + check.output).find(severity), std::string::npos) << check.output;
    }
    // This release, on the day its changelog gives.
    const CommandResult date = runCommand(
        "date -u +%F -d \"$(dpkg-parsechangelog -l " +
        shellQuoted(fs::path(SOURCE_DIR) / "debian/changelog") + " -S Date)\"");
    // Fatal, because the date becomes part of a string searched for below.
    ASSERT_EQ(date.status, ExitStatus::exitedWith(0)) << date.output;
    const std::string text = readFile(metadata);
    // The date command ends its output with a newline, which is cut off before the value goes
    // between the attribute's quotes.
    for (const std::string& part :
         {std::string("<launchable type=\"desktop-id\">skelvane.desktop</launchable>"),
          std::string("<binary>skelvane</binary>"), std::string("<project_license>MIT<"),
          "<release version=\"" PROJECT_VERSION "\" date=\"" +
              date.output.substr(0, date.output.find('\n')) + "\"/>"}) {
        EXPECT_NE(text.find(part), std::string::npos) << part;
    }
}

TEST_F(Package, CopyrightFileGivesTheExpatLicenceOfLicenseInDebiansMachineReadableFormat)
{
    const std::string copyright = readFile(unpack() / "share/doc/skelvane/copyright");
    EXPECT_EQ(copyright.rfind("Format: https://www.debian.org/doc/packaging-manuals/"
                              "copyright-format/1.0/\n",
                              0),
              0u)
        << copyright;
    // The leading newline ties the match to the start of a line, and the three fields must follow
    // one another directly.
    EXPECT_NE(copyright.find("\nFiles: *\nCopyright: 2026 Skelvane developers\nLicense: Expat\n"),
              std::string::npos)
        << copyright;

    // LICENSE's notice and permission text, as a DEP-5 licence paragraph: indented by a space,
    // with a lone dot for each empty line.
    std::istringstream licence(readFile(fs::path(SOURCE_DIR) / "LICENSE"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(licence, line);) lines.push_back(line);
    // Guards the fixed indexes 0, 2 and 4 used below.
    ASSERT_GT(lines.size(), 5u);
    EXPECT_EQ(lines[0], "MIT License");
    EXPECT_EQ(lines[2], "Copyright (c) 2026 Skelvane developers");
    EXPECT_EQ(lines[4].rfind("Permission is hereby granted, free of charge", 0), 0u);
    std::string paragraph = "\nLicense: Expat\n";
    for (std::size_t i = 4; i < lines.size(); ++i) {
        paragraph += (lines[i].empty() ? " ." : " " + lines[i]) + "\n";
    }
    // The heading and the text are searched for as one piece, so the "License: Expat" field of the
    // Files paragraph cannot satisfy this by itself.
    EXPECT_NE(copyright.find(paragraph), std::string::npos) << paragraph;
}

TEST_F(Package, ChangelogIsTheRepositorysCompressed)
{
    const fs::path changelog = unpack() / "share/doc/skelvane/changelog.gz";
    EXPECT_TRUE(compressedAsDebianWants(changelog));
    EXPECT_EQ(gunzipped(changelog), readFile(fs::path(SOURCE_DIR) / "debian/changelog"));
}

TEST_F(Package, LintianReportsNoErrorNoWarningAndNoInformationalTag)
{
    const LintianVerdict verdict = lintian(PACKAGE_FILE, scratch);
    EXPECT_TRUE(verdict.passed) << verdict.output;
}

// The check above, shown to fail: the package rebuilt with the test build's own binary (neither
// stripped nor linked with bind-now) and the manual page uncompressed.
TEST_F(Package, LintianCheckCatchesAnUnstrippedUnhardenedBinaryAndAnUncompressedManualPage)
{
    // -R unpacks the control files into DEBIAN beside the package's files, which is the layout
    // dpkg-deb needs to build it again.
    const fs::path root = scratch / "root";
    const CommandResult unpacked =
        runCommand("dpkg-deb -R " + shellQuoted(PACKAGE_FILE) + " " + shellQuoted(root));
    ASSERT_EQ(unpacked.status, ExitStatus::exitedWith(0)) << unpacked.output;
    // The packaged binary is already there, and copy_file reports an error for an existing target
    // unless told to overwrite it.
    fs::copy_file(BUILD_DIR "/skelvane", root / "usr/bin/skelvane",
                  fs::copy_options::overwrite_existing);
    // The checksums are made again after both changes, and --root-owner-group records root as the
    // owner whoever runs the test. Otherwise lintian could find faults other than the intended
    // ones. The output path is relative to root, so the package lands in scratch.
    const CommandResult spoiled =
        runCommand("cd " + shellQuoted(root) +
                   " && gzip -d usr/share/man/man6/skelvane.6.gz"
                   " && find usr -type f | LC_ALL=C sort | xargs md5sum >DEBIAN/md5sums"
                   " && dpkg-deb --root-owner-group -b . ../spoiled.deb");
    ASSERT_EQ(spoiled.status, ExitStatus::exitedWith(0)) << spoiled.output;

    const LintianVerdict verdict = lintian(scratch / "spoiled.deb", scratch);
    EXPECT_FALSE(verdict.passed) << verdict.output;
    EXPECT_TRUE(complainsOf(verdict, "unstripped-binary-or-object")) << verdict.output;
    EXPECT_TRUE(complainsOf(verdict, "uncompressed-manual-page")) << verdict.output;
    EXPECT_TRUE(complainsOf(verdict, "hardening-no-bindnow")) << verdict.output;
    // Exactly three, one for each tag above: the rebuilding itself must add no complaint.
    EXPECT_EQ(verdict.complaints.size(), 3u) << verdict.output;
}

TEST_F(Package, IsTheSameByteForByteWhenBuiltInAnotherFolder)
{
    const std::string first = readFile(PACKAGE_FILE);
    const std::string second = readFile(SECOND_PACKAGE_FILE);
    // Two empty reads would compare equal and prove nothing.
    ASSERT_FALSE(first.empty());
    // Compared inside EXPECT_TRUE, so a failure names the two files and does not print their
    // binary contents.
    EXPECT_TRUE(first == second) << PACKAGE_FILE " and " SECOND_PACKAGE_FILE " differ";
}

using Install = ScratchTest;

TEST_F(Install, PutsEverythingUnderAnyPrefix)
{
    // The second prefix holds a space, to show that the install copes with one. Neither prefix
    // lies inside the other, so the file sets cannot mix.
    for (const char* prefix : {"usr/local", "opt/with space/skelvane"}) {
        SCOPED_TRACE(prefix);
        const fs::path root = scratch / prefix;
        const CommandResult install = runCommand("cmake --install " + shellQuoted(BUILD_DIR) +
                                                 " --prefix " + shellQuoted(root));
        ASSERT_EQ(install.status, ExitStatus::exitedWith(0)) << install.output;
        EXPECT_EQ(filesUnder(root), installedFiles);
        // The mask singles out the owner's execute bit; the other permissions are left unchecked.
        EXPECT_EQ(fs::status(root / "bin/skelvane").permissions() & fs::perms::owner_exec,
                  fs::perms::owner_exec);
    }
}

}  // namespace
