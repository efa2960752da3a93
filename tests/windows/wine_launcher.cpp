#include "windows/wine_launcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "facts/program_facts.h"
#include "harness/child_process.h"
#include "harness/x_run.h"

#if !defined(WINDOWS_EXE) || !defined(WINE_PREFIX) || !defined(WINE_DEBUG) || \
    !defined(WINE_DLL_OVERRIDES)
#error "WINDOWS_EXE, WINE_PREFIX, WINE_DEBUG and WINE_DLL_OVERRIDES must be given"
#endif

namespace {

// For wine, and for wineserver should a run need ending.
const std::vector<std::string> wineEnvironment = {
    "WINEPREFIX=" WINE_PREFIX,
    "WINEDEBUG=" WINE_DEBUG,
    "WINEDLLOVERRIDES=" WINE_DLL_OVERRIDES,
};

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
            EXPECT_EQ(runToExit({{"wineserver", "-k"}, wineEnvironment}, 30.0).status,
                      ExitStatus::exitedWith(0));
        }
    }
    // Wine puts helper windows of its own on the display before the program runs, 1 x 1 and
    // never mapped (its IME's among them); any other new window is the program's.
    bool anyWindowExists() override
    {
        const std::vector<Window> windows = x().newTopLevelWindows();
        return std::any_of(windows.begin(), windows.end(), [this](Window window) {
            const Size size = x().sizeOf(window);
            return x().isViewable(window) || size.width > 1 || size.height > 1 ||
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
    launch.environment = wineEnvironment;
    launch.output = options.output;
    launch.waitForWindow = options.waitForWindow;
    launch.windowTimeoutSeconds = 30.0;
    // With no window manager Wine takes about two seconds over a close; more under load.
    launch.closeTimeoutSeconds = 30.0;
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
