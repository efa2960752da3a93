#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "harness/launcher.h"
#include "harness/temporary_folder.h"
#include "web/engines.h"
#include "web/page_driver.h"
#include "web/page_server.h"

// CSS size of the viewport and its density, as a phone, a zoom or another screen gives.
struct Screen {
    int width = 0;
    int height = 0;
    double devicePixelRatio = 1.0;
    bool mobile = false;  // a phone's viewport, with touch
};

// The screen a page is opened on unless told otherwise: a desktop browser's 800 x 600 window.
constexpr Screen desktopScreen{800, 600, 1.0, false};

// A moment before the program runs at which the probe takes the page's WebGL context away, as a
// GPU may: as soon as the page has it, before skelvane.js has run; or when the script asks for
// the program's WebAssembly, before the program has started.
enum class ContextLoss : std::uint8_t { never, beforeTheScript, beforeTheProgram };

// Such a moment in one load of the page: the first, or one that a given back context starts anew.
struct ContextLossAt {
    ContextLoss moment = ContextLoss::never;
    int load = 1;
};

// How the page is opened, beyond what every launcher is told.
struct PageOptions {
    // Animation frames run only when the test steps them, exactly as many as it asks for.
    bool steppedFrames = false;
    std::string folder;            // the page's files, if not pageFolder()'s
    std::optional<Screen> screen;  // the screen the page is opened on, if not desktopScreen
    bool webgl = true;             // false: a browser without WebGL
    // Opened from its file:// address instead of served: started() once it has loaded.
    bool fromFileAddress = false;
    // The visitor's system asks for reduced motion (prefers-reduced-motion: reduce).
    bool reducedMotion = false;
    // The CPUs Chromium sees online (where a mount namespace can be had), 0 for the machine's: a
    // test beside others has one core's share; the benchmark gives it those it may run on, as a
    // visitor's machine of that many cores would.
    int cpusOnline = 1;
    // The CPU and the network slowed as Lighthouse's mobile preset slows them (PageNeed::slowPhone).
    bool slowPhone = false;
    // Read by a screen reader through AT-SPI (web/screen_reader.h): the browser shown on the X
    // display, not headless, its accessibility on, with the reader's environment; empty for none.
    std::vector<std::string> screenReaderEnvironment;
    // The context taken away before the program runs; a page that then shows its alert opens
    // without having started.
    ContextLossAt loseContext;
};

// A frame read back from the page's drawing buffer, with the count of frames it shows.
struct PageFrame {
    int frames = -1;  // animation frames run before it was read; -1 if nothing could be read
    Frame frame;
};

class BrowserLauncher;

// The web page in a browser of its own, served on 127.0.0.1 by the serve command, driven by a page
// driver of its own: all end, however the test ends, when the run goes.
class PageRun : public ProgramRun {
public:
    PageRun(const BrowserLauncher& engine, const PageOptions& options);
    ~PageRun() override;

    [[nodiscard]] bool started() const override { return failure_.empty(); }
    [[nodiscard]] std::string failure() const override { return failure_; }
    bool waitForWindow() override { return started(); }
    bool anyWindowExists() override;
    bool waitUntilBlockedWritingOutput(double timeoutSeconds) override;
    // The console's log lines, each with the line end the program wrote.
    std::string standardOutput() override;
    [[nodiscard]] std::string outputAtFirstSight() const override { return outputAtFirstSight_; }
    // The console's warnings and errors, every error the page raised and every failed load, a
    // line each.
    std::string standardError() override;
    std::string title() override;
    WindowIdentity identity() override { return {}; }
    Size size() override;  // of the canvas's drawing buffer
    [[nodiscard]] Position positionAtFirstSight() const override { return {}; }
    [[nodiscard]] int waitForNewFrames(int frames, double timeoutSeconds) override;
    Frame capture() override { return captureWithCount().frame; }
    void typeCharacter(char character) override;
    void typeKey(Key key, Modifiers held) override;
    bool resize(Size size) override;
    bool isRunning() override;
    // Closes the tab: a page has no exit status, so one that closes when asked, without having
    // raised an error, counts as status 0; a crashed or vanished one as killed.
    ExitStatus close() override;
    ExitStatus waitForExit() override;

    // Runs this many animation frames (stepped pages only); the frames run since the start. A page
    // that cannot fails the test, and gives -1.
    int step(int frames);
    // Animation frames run since the start.
    int frameCount();
    PageFrame captureWithCount();
    // The value of a JavaScript expression in the page (promises awaited), or null with
    // lastError() set if it raised or the browser failed.
    Json evaluate(const std::string& expression);
    [[nodiscard]] const std::string& lastError() const { return lastError_; }
    // Presses a key and lets it go, as a keyboard in the page's window would.
    void press(const std::string& key, const std::string& code, int keyCode,
               const std::string& text, Modifiers held);
    // Changes the viewport's size and density now; true once the page sees it.
    bool setScreen(const Screen& screen);
    // One touch (down and up) at the centre of the first element matching the selector.
    bool tap(const std::string& selector);

    // What the browser finds of the page as an app to install, as {"errors": [its installability
    // errors], "manifestErrors": [...], "manifestAddress", "manifest": its text}; null if it
    // cannot say.
    Json installability();
    // Cuts the network for the page and its service worker, or gives it back; whether it could.
    bool setOffline(bool offline);
    // Stops serving the page, or serves this folder again at the same address; whether it could.
    bool stopServing();
    bool serveAgain(const std::string& folder);

    // The JavaScript heap's bytes in use after a garbage collection, where the engine tells it.
    std::optional<double> javaScriptHeap();
    // Whether the element the selector finds is, in the browser's accessibility tree, the one of
    // that role and name, as {"matches": bool, "states": {"pressed", "description",
    // "keyShortcuts"} or null where the engine's driver tells no states}; null if it cannot say.
    Json accessible(const std::string& selector, const std::string& role, const std::string& name);
    [[nodiscard]] const PageServer& server() const { return *server_; }
    // The folder the page comes from, served or as a file: the page's own, or for an engine that
    // needs the probe in the page, a copy of it in the run's folder.
    [[nodiscard]] const std::string& servedFolder() const { return servedFolder_; }
    // The browser's name and version, as it gives them.
    [[nodiscard]] const std::string& browserVersion() const { return version_; }
    // The run's own folder, named by every process of the run; those still running.
    [[nodiscard]] const std::string& runFolder() const { return folder_.path(); }
    [[nodiscard]] std::vector<pid_t> processesLeft() const
    {
        return processesNaming(folder_.path());
    }

private:
    bool open(const PageOptions& options);
    // A copy of the page's folder whose index.html runs the probe before its own scripts.
    std::string copyWithTheProbeFirst(const std::string& folder, const PageOptions& options);
    // What the page answers true once the program runs in it.
    [[nodiscard]] std::string drawingNow() const;
    std::vector<std::pair<std::string, std::string>> consoleMessages();

    const BrowserLauncher& engine_;
    TemporaryFolder folder_;
    std::unique_ptr<PageServer> server_;
    std::unique_ptr<PageDriver> driver_;
    bool stepped_ = false;
    bool closed_ = false;
    std::string version_;
    std::string servedFolder_;
    int servedPort_ = 0;
    std::string failure_;
    std::string lastError_;
    std::string outputAtFirstSight_;
};

// The page in one browser engine, a row of the engine table, as one more way of running the
// program, for the shared behaviour suites and the page's own.
class BrowserLauncher : public Launcher {
public:
    explicit BrowserLauncher(const EngineRow& row) : row_(row) {}
    [[nodiscard]] std::string name() const override;
    // What no page can do: the table's, for every engine alike.
    [[nodiscard]] std::string cannot(Need need) const override;
    [[nodiscard]] std::unique_ptr<ProgramRun> start(const Options& options) const override;
    [[nodiscard]] double slowness() const override { return row_.slowness; }

    // Opens the page in this engine; what every new page test starts with.
    [[nodiscard]] std::unique_ptr<PageRun> open(const PageOptions& options) const;
    // Why this engine cannot meet a page test's need, as its row says ("" if it can), for
    // SKIP_UNLESS_ON_PAGE; every question is noted for the check of the run's skips.
    [[nodiscard]] std::string cannotOnPage(PageNeed need) const;
    [[nodiscard]] const EngineRow& row() const { return row_; }

private:
    const EngineRow& row_;
};

// A launcher for every row of the engine table; page tests are TEST_P over these:
//   INSTANTIATE_TEST_SUITE_P(Browsers, PageLayout, testing::ValuesIn(browsers()), browserName);
std::vector<const BrowserLauncher*> browsers();
std::string browserName(const testing::TestParamInfo<const BrowserLauncher*>& info);
// NOLINTNEXTLINE(readability-identifier-naming): the name GoogleTest looks for.
inline void PrintTo(const BrowserLauncher* launcher, std::ostream* out)
{
    *out << launcher->name();
}

// What every page suite is: a TEST_P over the engines, each case reading its own.
class PageSuite : public testing::TestWithParam<const BrowserLauncher*> {
protected:
    static const BrowserLauncher& engine() { return *GetParam(); }
    // The page opened in this engine, stepped (frames only as the test asks for them) by default.
    static std::unique_ptr<PageRun> openPage(const PageOptions& options = stepped())
    {
        return engine().open(options);
    }
    static PageOptions stepped()
    {
        PageOptions options;
        options.steppedFrames = true;
        return options;
    }
};

// Skips the test, with the engine's reason, when the engine cannot meet a page test's need.
#define SKIP_UNLESS_ON_PAGE(launcher, need)                                       \
    do {                                                                          \
        const std::string whyNot = (launcher).cannotOnPage(need);                 \
        if (!whyNot.empty()) GTEST_SKIP() << (launcher).name() << ": " << whyNot; \
    } while (false)

// The page's folder: SKELVANE_WEB_PAGE_DIR from the environment, or the one configured.
std::string pageFolder();

// A file of page_scripts/, where what the tests run in a page is kept for ESLint to read: a
// script's expression without the comment lines at its head, or a page whole.
std::string pageScript(std::string_view file);

// How a run is ended: its tab closed first, or the run simply let go, as a failing test does.
enum class Ending : std::uint8_t { closedFirst, letGo };

// Ends the page's run as told and expects nothing of it left: no process naming its folder (the
// driver, the browser, its helpers), and no server answering at its address.
void expectTheRunEndsEveryProcess(std::unique_ptr<PageRun> page, Ending ending);
