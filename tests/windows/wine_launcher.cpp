#include "windows/wine_launcher.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "facts/program_facts.h"
#include "harness/child_process.h"
#include "harness/file_descriptor.h"
#include "harness/files.h"
#include "harness/processes.h"
#include "harness/temporary_folder.h"
#include "harness/wait_until.h"
#include "harness/x_run.h"
#include "harness/x_server.h"

#if !defined(WINDOWS_EXE) || !defined(WINE_PREFIX) || !defined(WINE_DEBUG) || \
    !defined(WINE_DLL_OVERRIDES)
#error "WINDOWS_EXE, WINE_PREFIX, WINE_DEBUG and WINE_DLL_OVERRIDES must be given"
#endif

namespace {

namespace fs = std::filesystem;

// The folder holding this process's own prefix, made by OwnWinePrefixEnvironment.
std::unique_ptr<TemporaryFolder>& ownPrefixFolder()
{
    static std::unique_ptr<TemporaryFolder> folder;
    return folder;
}


}  // namespace

std::string ownPrefix()
{
    return ownPrefixFolder() ? ownPrefixFolder()->file("wine-prefix") : std::string();
}

namespace {

// For wine, and for wineserver should a run need ending. Wine finds its server's socket under
// TMPDIR, so every process of the prefix needs the same one, not each run's own: none, for /tmp,
// where each prefix has a server folder of its own. (Debian 13's Wine 10 aborts with "free():
// invalid pointer" in every wine and wineserver whenever TMPDIR is set at all.)
std::vector<std::string> wineEnvironment()
{
    return {"WINEPREFIX=" + ownPrefix(), "TMPDIR", "WINEDEBUG=" WINE_DEBUG,
            "WINEDLLOVERRIDES=" WINE_DLL_OVERRIDES};
}

// A server that stays until ended: one that ends by itself, seconds after its last client, can be
// found ending by the next run's wine ("wine client error:0: recvmsg: Connection reset by peer").
void startPrefixServer(double timeoutSeconds)
{
    // It leaves for a session of its own; with its output nowhere, nothing waits on it.
    const FileDescriptor nowhere(open("/dev/null", O_WRONLY | O_CLOEXEC));
    ChildProcess server({{"wineserver", "--persistent"}, wineEnvironment()}, nowhere.get(),
                        nowhere.get());
    EXPECT_EQ(server.waitForExit(timeoutSeconds), ExitStatus::exitedWith(0))
        << "wineserver --persistent for " << ownPrefix();
}

// Ends the prefix's server and everything it serves, once it is gone; how -k ended.
ExitStatus endPrefixServer(double timeoutSeconds)
{
    const ExitStatus killed =
        runToExit({{"wineserver", "-k"}, wineEnvironment()}, timeoutSeconds).status;
    runToExit({{"wineserver", "-w"}, wineEnvironment()}, timeoutSeconds);
    return killed;
}

// Wine maps its PE files and never writes them; everything else may change, the registry above all.
bool isPeFile(const fs::path& path)
{
    const std::string extension = path.extension().string();
    return extension == ".dll" || extension == ".exe";
}

// The booted prefix made anew at `to`; what went wrong, or "".
std::string copyPrefix(const fs::path& from, const fs::path& to)
{
    std::error_code error;
    fs::create_directory(to, error);
    for (auto entry = fs::recursive_directory_iterator(from, error);
         !error && entry != fs::recursive_directory_iterator(); entry.increment(error)) {
        const fs::path target = to / entry->path().lexically_relative(from);
        if (entry->is_symlink()) {
            fs::copy_symlink(entry->path(), target, error);
        } else if (entry->is_directory()) {
            fs::create_directory(target, entry->path(), error);
        } else if (isPeFile(entry->path())) {
            fs::create_hard_link(entry->path(), target, error);
            // Another file system: a copy does as well, only slower.
            if (error) fs::copy_file(entry->path(), target, error);
        } else {
            fs::copy_file(entry->path(), target, error);
        }
        if (error) return target.string() + ": " + error.message();
    }
    return error ? from.string() + ": " + error.message() : std::string();
}

// The processes that belong to the prefix (WINEPREFIX in their environment), as "pid command".
std::vector<std::string> processesOfPrefix(const std::string& prefix)
{
    std::vector<std::string> found;
    for (const RunningProcess& process : runningProcesses()) {
        const std::string& environment = process.environment;
        if (environment.find("WINEPREFIX=" + prefix + '\0') == std::string::npos) continue;
        // A zombie has no command line and holds nothing.
        if (process.commandLine.empty()) continue;
        std::string line = std::to_string(process.pid) + ' ';
        std::replace_copy(process.commandLine.begin(), process.commandLine.end(),
                          std::back_inserter(line), '\0', ' ');
        found.push_back(line);
    }
    return found;
}

std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// Windows' file names are the same in any case.
bool sameIgnoringCase(const std::string& a, const std::string& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](unsigned char x, unsigned char y) {
        return std::tolower(x) == std::tolower(y);
    });
}

// Wine sees the whole file system as drive Z:.
std::string windowsPath(const std::string& unixPath)
{
    std::string path = "Z:";
    for (const char c : unixPath) path += c == '/' ? '\\' : c;
    return path;
}

// Killing wine's own process would leave skelvane.exe behind, so a run still going when the test
// is over ends everything in the prefix.
class WineRun : public XRun {
public:
    using XRun::XRun;
    ~WineRun() override
    {
        const bool ended = !isRunning();
        process().end();
        if (!ended) {
            EXPECT_EQ(endPrefixServer(10.0 * patience()), ExitStatus::exitedWith(0));
            startPrefixServer(10.0 * patience());
        }
    }
    // Wine's own processes put windows of theirs on the display before the program runs, never
    // mapped: its IMEs' and others 1 x 1, and with Wine 10 explorer.exe's hidden tray window
    // (Shell_TrayWnd, 160 x 20). Wine names every X window after the exe of the process that
    // made it (WM_CLASS), so the program's own windows are those named after skelvane.exe.
    bool anyWindowExists() override
    {
        const std::string exe = fs::path(WINDOWS_EXE).filename().string();
        const std::vector<Window> windows = x().newTopLevelWindows();
        return std::any_of(windows.begin(), windows.end(), [&](Window window) {
            return sameIgnoringCase(x().instanceNameOf(window), exe) ||
                   x().nameOf(window) == facts::windowTitle;
        });
    }

    WineRun(const WineRun&) = delete;
    WineRun& operator=(const WineRun&) = delete;
    WineRun(WineRun&&) = delete;
    WineRun& operator=(WineRun&&) = delete;
};

}  // namespace

std::string WineLauncher::cannot(Need need) const
{
    switch (need) {
    case Need::windowPosition:
        return "the X window is Wine's client area, and -geometry places the Windows frame "
               "around it, its border and title bar further out";
    case Need::desktopIdentity:
        return "Wine names the window's class and process after its own; its icon, the exe's "
               "resource, is the Windows room's to hold";
    case Need::toolkitArguments:
    case Need::failingStandardOutput:
    case Need::blockingStandardOutput:
    case Need::resizing:
        break;
    }
    return {};
}

std::unique_ptr<ProgramRun> WineLauncher::start(const Options& options) const
{
    XLaunch launch;
    // freeglut's Windows code reads DISPLAY, which Wine passes on, and complains on stderr, so
    // cmd clears it for the program alone; cmd's exit status is then the program's.
    launch.command = {"wine", "cmd", "/c", "set", "DISPLAY=&&", windowsPath(WINDOWS_EXE)};
    launch.command.insert(launch.command.end(), options.arguments.begin(), options.arguments.end());
    if (ownPrefix().empty()) {
        ADD_FAILURE() << "no Wine prefix of the test process's own: its main must add "
                         "OwnWinePrefixEnvironment";
    }
    launch.environment = wineEnvironment();
    launch.output = options.output;
    launch.waitForWindow = options.waitForWindow;
    launch.patience = patience();
    return std::make_unique<WineRun>(launch);
}

std::string WineLauncher::asCarried(std::string_view written) const
{
    std::string converted;
    for (const char c : written) {
        if (c == '\n') converted += '\r';
        converted += c;
    }
    return converted;
}

const WineLauncher& wine()
{
    static const WineLauncher launcher;
    return launcher;
}

void OwnWinePrefixEnvironment::SetUp()
{
    ownPrefixFolder() = std::make_unique<TemporaryFolder>();
    if (ownPrefixFolder()->path().empty())
        failBeforeTheTests("no temporary folder for a Wine prefix");
    if (!fs::exists(fs::path(WINE_PREFIX) / "system.reg")) {
        failBeforeTheTests(WINE_PREFIX " is not booted: the fixture windows.wine_start boots it");
    }
    const std::string failure = copyPrefix(WINE_PREFIX, ownPrefix());
    if (!failure.empty()) failBeforeTheTests("copying the Wine prefix " WINE_PREFIX ": " + failure);
    startPrefixServer(30.0 * machinePatience());
}

void OwnWinePrefixEnvironment::TearDown()
{
    if (ownPrefix().empty()) return;
    std::vector<std::string> strays;
    for (const std::string& process : processesOfPrefix(ownPrefix())) {
        std::string lower = process;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (lower.find("skelvane.exe") != std::string::npos) strays.push_back(process);
    }
    EXPECT_EQ(joined(strays), "") << "skelvane.exe was still running after the tests";
    // Past a failed start the server may be gone already; -k then has nothing to end.
    endPrefixServer(30.0 * machinePatience());
    // wineserver -k ends its clients; give them a moment to be gone from the process table.
    std::vector<std::string> left;
    waitUntil(
        [&] {
            left = processesOfPrefix(ownPrefix());
            return left.empty();
        },
        5.0 * machinePatience(), 0.1);
    EXPECT_EQ(joined(left), "") << "Wine processes outlived wineserver -k";
    ownPrefixFolder().reset();
}
