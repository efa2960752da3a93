/*
 * Checks the built Debian package and the CMake install by running the system's own tools on them
 * through a shell and comparing what they print and leave on disk. Each test gets a fresh scratch
 * folder, unpacks or installs into it, and looks at the file list, the control fields, the manual
 * page, the menu entry or the running program. Unpacking needs no root rights and leaves the
 * machine's installed packages alone.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "support/running_program.h"

#if !defined(PACKAGE_FILE) || !defined(PROJECT_VERSION) || !defined(BUILD_DIR)
#error "PACKAGE_FILE, PROJECT_VERSION and BUILD_DIR must be given"
#endif

namespace {

namespace fs = std::filesystem;

struct CommandResult {
    int status;
    std::string output;  // standard output and standard error together
};

// The status is the command's exit code, so 2 stays 2; it is -1 if the shell could not be started
// or was ended by a signal. A command the shell cannot find gives 127.
CommandResult runCommand(const std::string& command)
{
    CommandResult result{-1, {}};
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return result;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) result.output += buffer;
    // pclose waits for the command and returns a wait status, not an exit code, hence the macros
    // below.
    const int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// Keeps a path with spaces one shell word, as "opt/with space/skelvane" needs. The path itself
// must not contain a single quote.
std::string quoted(const fs::path& path)
{
    return "'" + path.string() + "'";
}

std::string readFile(const fs::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// What the package and an install must hold, relative to the prefix.
const std::set<std::string> installedFiles = {
    "bin/skelvane",
    "share/applications/skelvane.desktop",
    "share/icons/hicolor/128x128/apps/skelvane.png",
    "share/icons/hicolor/256x256/apps/skelvane.png",
    "share/icons/hicolor/48x48/apps/skelvane.png",
    "share/man/man6/skelvane.6",
};

// A sorted set of paths relative to root, so neither the order of the walk nor the scratch
// folder's random name affects a comparison. Directories are left out, so an empty one goes
// unnoticed.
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
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the X's, so it needs an array it can change, not a
        // literal.
        char pattern[] = "/tmp/skelvane-package-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        // Set only once the folder exists: if mkdtemp fails, TearDown has an empty path and
        // removes nothing.
        scratch = pattern;
    }
    void TearDown() override { fs::remove_all(scratch); }

    // Unpacks the package into the scratch folder as dpkg would install it, and returns /usr there.
    fs::path unpack()
    {
        const CommandResult unpacked =
            runCommand("dpkg-deb -x " + quoted(PACKAGE_FILE) + " " + quoted(scratch));
        // EXPECT, as GoogleTest's ASSERT macros cannot be used in a function that returns a value.
        EXPECT_EQ(unpacked.status, 0) << unpacked.output;
        return scratch / "usr";
    }

    fs::path scratch;
};

using Package = ScratchTest;

TEST_F(Package, HoldsTheProgramItsManualPageItsMenuEntryAndItsIcons)
{
    EXPECT_EQ(filesUnder(unpack()), installedFiles);
    // Counts from the scratch folder itself, so a file packed outside /usr, in /etc for example,
    // makes the two sizes differ.
    EXPECT_EQ(filesUnder(scratch).size(), installedFiles.size()) << "everything lives under /usr";
    const CommandResult listing = runCommand("dpkg-deb -c " + quoted(PACKAGE_FILE));
    EXPECT_EQ(listing.status, 0);
    EXPECT_NE(listing.output.find("-rwxr-xr-x root/root"), std::string::npos) << listing.output;
}

TEST_F(Package, ControlFieldsComeFromTheProjectAndTheLinkedLibraries)
{
    const auto field = [](const std::string& name) {
        const CommandResult result = runCommand("dpkg-deb -f " + quoted(PACKAGE_FILE) + " " + name);
        EXPECT_EQ(result.status, 0) << result.output;
        return result.output;
    };
    // dpkg-deb ends the value with a newline, which the expected text therefore includes.
    EXPECT_EQ(field("Package"), "skelvane\n");
    EXPECT_EQ(field("Version"), PROJECT_VERSION "\n");
    EXPECT_EQ(field("Architecture"), runCommand("dpkg --print-architecture").output);
    EXPECT_NE(field("Maintainer").find('@'), std::string::npos);
    // rfind with position 0 looks at the start only, so this is a prefix test; the description may
    // go on after it.
    EXPECT_EQ(field("Description").rfind("lit core spinning inside a ring of 32 orbiters", 0), 0u);
    // Versioned entries come from the libraries' symbol files, which only dpkg-shlibdeps reads.
    const std::string depends = field("Depends");
    for (const char* library :
         {"libc6 (>= ", "libglut3.12 (>= ", "libglu1-mesa", "libglx0", "libopengl0"}) {
        EXPECT_NE(depends.find(library), std::string::npos) << library << " in " << depends;
    }
}

TEST_F(Package, InstalledProgramOpensItsWindowAndPrintsItsTexts)
{
    Launch launch;
    launch.executable = (unpack() / "bin" / "skelvane").string();
    RunningProgram program = startProgram(launch);
    // Not an ASSERT, which would return from the test before cleanUp() is reached.
    EXPECT_NE(program.window, 0u) << "the installed program: " << program.whyNoWindow;
    EXPECT_EQ(program.outputAtFirstSight, expectedInstructions);
    if (program.window != 0) {
        EXPECT_EQ(closeWindow(program), 0);
    }
    cleanUp(program);
}

TEST_F(Package, ManualPageFormatsWithoutWarnings)
{
    const fs::path page = unpack() / "share/man/man6/skelvane.6";
    // With -z groff formats the page but prints nothing, so whatever is in the output is a warning
    // or an error.
    const CommandResult check = runCommand("groff -man -ww -z " + quoted(page));
    EXPECT_EQ(check.status, 0);
    EXPECT_EQ(check.output, "");
    // The -P options keep bold, underline and colour codes out of the text, which would otherwise
    // split the words searched for.
    const CommandResult text = runCommand("groff -man -Tutf8 -P-cbou " + quoted(page));
    for (const char* part : {"SKELVANE(6)", "SYNOPSIS", "KEYS", "-geometry", "EXIT STATUS",
                             "DISPLAY", "one degree", "skelvane " PROJECT_VERSION}) {
        EXPECT_NE(text.output.find(part), std::string::npos) << part;
    }
}

TEST_F(Package, MenuEntryValidatesAndRunsTheProgramInATerminal)
{
    const fs::path entry = unpack() / "share/applications/skelvane.desktop";
    const CommandResult check = runCommand("desktop-file-validate " + quoted(entry));
    EXPECT_EQ(check.status, 0);
    EXPECT_EQ(check.output, "");
    const std::string text = readFile(entry);
    // The newlines on both sides make each a whole line: "Exec=skelvane --help" would not match.
    for (const char* line : {"\nExec=skelvane\n", "\nTerminal=true\n", "\nIcon=skelvane\n"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line;
    }
}

using Install = ScratchTest;

TEST_F(Install, PutsEverythingUnderAnyPrefix)
{
    // The second prefix has a space in it, to catch a path that is not quoted somewhere in the
    // install.
    for (const char* prefix : {"usr/local", "opt/with space/skelvane"}) {
        SCOPED_TRACE(prefix);
        const fs::path root = scratch / prefix;
        const CommandResult install =
            runCommand("cmake --install " + quoted(BUILD_DIR) + " --prefix " + quoted(root));
        ASSERT_EQ(install.status, 0) << install.output;
        EXPECT_EQ(filesUnder(root), installedFiles);
        EXPECT_EQ(fs::status(root / "bin/skelvane").permissions() & fs::perms::owner_exec,
                  fs::perms::owner_exec);
    }
}

}  // namespace
