// The Windows zip and its skelvane.exe as built, looked at with mingw-w64's binutils: what it
// holds, what the exe imports, and how the link reaches the toolkit.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "harness/child_process.h"
#include "harness/files.h"
#include "harness/temporary_folder.h"

#if !defined(UNPACKED_DIR) || !defined(PACKAGE_FOLDER) || !defined(SOURCE_DIR) ||              \
    !defined(WINDOWS_BUILD_EXE) || !defined(WINDOWS_OBJECT_LIST) || !defined(MINGW_OBJDUMP) || \
    !defined(MINGW_NM) || !defined(MINGW_OBJCOPY)
#error "the zip's and the Windows build's paths and mingw-w64's binutils must be given"
#endif

namespace {

namespace fs = std::filesystem;

const fs::path folder = fs::path(UNPACKED_DIR) / PACKAGE_FOLDER;
const fs::path exe = folder / "skelvane.exe";

std::string lowercase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The DLLs a PE file imports, lower-cased, from objdump's private headers.
std::set<std::string> importedDlls(const fs::path& file)
{
    const CommandResult dump = runCommand(MINGW_OBJDUMP " -p " + shellQuoted(file));
    EXPECT_EQ(dump.status, ExitStatus::exitedWith(0)) << dump.output;
    std::set<std::string> dlls;
    std::istringstream lines(dump.output);
    const std::string marker = "DLL Name: ";
    for (std::string line; std::getline(lines, line);) {
        const std::size_t at = line.find(marker);
        if (at != std::string::npos) dlls.insert(lowercase(line.substr(at + marker.size())));
    }
    return dlls;
}

// Symbol name to nm's type letter (U undefined, T code, ...).
std::map<std::string, char> symbols(const fs::path& file)
{
    // The portable format: name, type, then value and size.
    const CommandResult listing = runCommand(MINGW_NM " --format=posix " + shellQuoted(file));
    EXPECT_EQ(listing.status, ExitStatus::exitedWith(0)) << listing.output;
    std::map<std::string, char> found;
    std::istringstream lines(listing.output);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string name;
        char type = 0;
        if (fields >> name >> type) found[name] = type;
    }
    return found;
}

// One call in a function's disassembly: what it calls, and the symbols the instructions since
// the call before refer to (where its arguments come from).
struct Call {
    std::string target;
    std::vector<std::string> references;
};

// The object of the Windows build that was compiled from this source file.
fs::path objectOf(const std::string& source)
{
    std::istringstream objects(readFile(WINDOWS_OBJECT_LIST));
    for (std::string object; std::getline(objects, object);) {
        const std::string ending = "/" + source + ".obj";
        if (object.size() > ending.size() &&
            object.compare(object.size() - ending.size(), ending.size(), ending) == 0) {
            return object;
        }
    }
    ADD_FAILURE() << "no object of " << source << " in " << WINDOWS_OBJECT_LIST;
    return {};
}

// Symbols demangled, so that a C++ function shows by its name and parameters, as "f()".
std::vector<Call> callsIn(const fs::path& object, const std::string& function)
{
    const CommandResult dump = runCommand(
        MINGW_OBJDUMP " -dr --demangle --disassemble=" + function + " " + shellQuoted(object));
    EXPECT_EQ(dump.status, ExitStatus::exitedWith(0)) << dump.output;
    std::vector<Call> calls;
    std::vector<std::string> references;
    bool afterCall = false;
    std::istringstream lines(dump.output);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("IMAGE_REL_AMD64") != std::string::npos) {
            const std::string symbol = line.substr(line.find_last_of(" \t") + 1);
            if (afterCall) {
                calls.push_back({symbol, references});
                references.clear();
            } else {
                references.push_back(symbol);
            }
        } else if (line.find(":\t") != std::string::npos) {
            afterCall = line.find("\tcall ") != std::string::npos;
        }
    }
    return calls;
}

std::string join(const std::vector<std::string>& words)
{
    std::string text;
    for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
    return text;
}

TEST(WindowsZip, HoldsTheExeAndTheTextsOfTheDownload)
{
    std::set<std::string> expected = {"skelvane.exe", "README.txt", "LICENSE-freeglut.txt",
                                      "LICENSE-mingw-w64.txt"};
    if (fs::exists(fs::path(SOURCE_DIR) / "LICENSE")) expected.insert("LICENSE.txt");
    std::set<std::string> entries;
    for (const auto& entry : fs::directory_iterator(UNPACKED_DIR)) {
        entries.insert(entry.path().filename().string());
    }
    ASSERT_EQ(entries, std::set<std::string>{PACKAGE_FOLDER}) << "one folder, named after the zip";
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        files.insert(fs::relative(entry.path(), folder).string());
    }
    EXPECT_EQ(files, expected);
}

TEST(WindowsZip, TextsHaveWindowsLineEnds)
{
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() != ".txt") continue;
        SCOPED_TRACE(entry.path().filename().string());
        const std::string text = readFile(entry.path());
        EXPECT_FALSE(text.empty());
        std::size_t bareLineFeeds = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) ++bareLineFeeds;
        }
        EXPECT_EQ(bareLineFeeds, 0u);
    }
    EXPECT_NE(readFile(folder / "README.txt").find("Skelvane " PROJECT_VERSION " for"),
              std::string::npos);
}

TEST(WindowsExe, IsAStrippedConsoleProgramImportingOnlyWindowsOwnDlls)
{
    // Windows' own, all of them; no glut, libstdc++, libgcc or winpthread DLL.
    const std::set<std::string> windowsOwn = {
        "advapi32.dll", "gdi32.dll",    "glu32.dll",  "kernel32.dll",
        "msvcrt.dll",   "opengl32.dll", "user32.dll", "winmm.dll",
    };
    EXPECT_EQ(importedDlls(exe), windowsOwn);
    const CommandResult headers = runCommand(MINGW_OBJDUMP " -p " + shellQuoted(exe));
    EXPECT_NE(headers.output.find("(Windows CUI)"), std::string::npos)
        << "a console program, so that a double-click opens a console for the instructions";
    EXPECT_NE(runCommand(MINGW_NM " " + shellQuoted(exe)).output.find("no symbols"),
              std::string::npos);
}

TEST(WindowsExe, IsTheStrippedExeOfTheWindowsBuild)
{
    // Stripping changes the headers' time stamp, not the code, the data or the resources.
    for (const char* section : {".text", ".rdata", ".data", ".idata", ".rsrc"}) {
        SCOPED_TRACE(section);
        const TemporaryFolder scratch;
        std::array<std::string, 2> dumps;
        int i = 0;
        for (const fs::path& file : {exe, fs::path(WINDOWS_BUILD_EXE)}) {
            const fs::path out = scratch.file(std::to_string(i) + section);
            const CommandResult copy = runCommand(
                MINGW_OBJCOPY " --dump-section " + std::string(section) + "=" + shellQuoted(out) +
                " " + shellQuoted(file) + " " + shellQuoted(out.string() + ".exe"));
            EXPECT_EQ(copy.status, ExitStatus::exitedWith(0)) << copy.output;
            dumps[i++] = readFile(out);
        }
        EXPECT_FALSE(dumps[0].empty());
        EXPECT_TRUE(dumps[0] == dumps[1]) << "the zip's exe differs from " WINDOWS_BUILD_EXE;
    }
}

TEST(WindowsExe, StartUpHandsTheToolkitTheStandardExit)
{
    // freeglut's Windows header turns glutInit and glutCreateWindow into calls of its
    // __glut*WithExit entries that hand over the C library's exit: in the object of main, the
    // argument set up for each of those calls refers to exit.
    const std::vector<Call> calls = callsIn(objectOf("main.cpp"), "main");
    std::vector<std::string> order;
    for (const Call& call : calls) {
        order.push_back(call.target);
        if (call.target.find("WithExit") == std::string::npos) continue;
        SCOPED_TRACE(call.target);
        const bool handsExit =
            std::count(call.references.begin(), call.references.end(), "exit") +
                std::count(call.references.begin(), call.references.end(), ".refptr.exit") ==
            1;
        EXPECT_TRUE(handsExit) << "references since the call before: " << join(call.references);
    }
    const std::vector<std::string> startUp = {"__glutInitWithExit", "printInstructions()",
                                              "__glutCreateWindowWithExit"};
    std::vector<std::string> seen;
    for (const std::string& target : order) {
        if (std::find(startUp.begin(), startUp.end(), target) != startUp.end()) {
            seen.push_back(target);
        }
    }
    EXPECT_EQ(seen, startUp) << "calls in main: " << join(order);
    for (const char* plain : {"glutInit", "glutCreateWindow"}) {
        EXPECT_EQ(std::count(order.begin(), order.end(), plain), 0) << plain;
    }
    // And the link took both entries from the static freeglut into the exe.
    const auto linked = symbols(WINDOWS_BUILD_EXE);
    for (const char* entry : {"__glutInitWithExit", "__glutCreateWindowWithExit"}) {
        EXPECT_EQ(linked.count(entry) == 1 ? linked.at(entry) : '-', 'T') << entry;
    }
}

}  // namespace
