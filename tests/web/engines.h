#pragma once

// The browser engines the page is tested in, one row each: every fact of an engine that a test,
// the page driver or the benchmark needs is in its row, and nowhere else. Adding an engine is
// adding a row, and where it speaks a protocol no row speaks yet, a driver file in driver/.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "facts/tolerances.h"
#include "harness/launcher.h"

// What a page test may need that not every engine can give.
enum class PageNeed : std::uint8_t {
    touch,             // a tap that arrives as a touch, not a mouse's click
    densityChange,     // a screen of another density than 1, or a change of it while the page runs
    mobile,            // a phone's viewport, with touch
    javaScriptHeap,    // the JavaScript heap's size, after a garbage collection
    accessibleStates,  // an element's states and description read from the accessibility tree
    reducedMotion,     // a visitor's system asking for reduced motion
    contextLoss,       // WebGL's context lost and given back (WEBGL_lose_context)
    // A phone's slow CPU and network, and the layout shifts the page makes as it loads on one.
    slowPhone,
    screenReader,  // the page read by Orca through AT-SPI, keys typed as a keyboard types them
    // The browser's own check of the page as an app to install, and the network cut for it.
    installing,
};

// Every page need, for the tables that go through them all.
inline constexpr std::array<PageNeed, 10> pageNeeds{
    PageNeed::touch,          PageNeed::densityChange,    PageNeed::mobile,
    PageNeed::javaScriptHeap, PageNeed::accessibleStates, PageNeed::reducedMotion,
    PageNeed::contextLoss,    PageNeed::slowPhone,        PageNeed::screenReader,
    PageNeed::installing};

// Every need of a launcher's (harness/launcher.h), for the same tables.
inline constexpr std::array<Need, 6> launcherNeeds{
    Need::toolkitArguments, Need::failingStandardOutput, Need::blockingStandardOutput,
    Need::windowPosition,   Need::resizing,             Need::desktopIdentity};

// The need's name, as the page driver and the records of a run give it: its enumerator's.
std::string_view nameOf(PageNeed need);
std::string_view nameOf(Need need);

// A need an engine cannot meet, and why, in a few words.
struct PageInability {
    PageNeed need;
    std::string_view because;
};

struct EngineRow {
    std::string_view name;      // also the instantiations' suffix: letters only
    std::string_view driver;    // the page driver's file in driver/ that speaks its protocol
    std::string_view protocol;  // which of that driver's protocols: "devtools", "bidi", "webdriver"
    std::string_view browser;   // what the driver starts: "chrome", "firefox", "webkitgtk"
    const char* executable;     // as the build found it
    const char* webDriver;      // the WebDriver server that starts it, where the protocol has one
    // What the browser must say it is (the start of its version), read from the browser itself.
    std::string_view says;
    // How it is probed: WebDriver cannot add a script before the page's own, so that engine is
    // served a copy of the page with the probe first in its head.
    bool probeInThePage;
    // A profile the browser has started in once, copied for each run, where a new profile's first
    // start is dear (Firefox's: some two seconds); "" for a new profile each run.
    const char* profileTemplate;
    // SwiftShader starts a worker for every CPU it sees online, and each spins between frames:
    // such an engine is shown as many CPUs as the run asks (PageOptions::cpusOnline).
    bool countsCpusOnline;
    // How many times the built binary's time it takes over a run's steps, measured.
    double slowness;
    // How alike its frames must be to the Linux build's.
    tolerance::FrameLikeness fidelity;
    std::vector<PageInability> cannot;
};

// Every engine this build tests, in the order their suites run.
const std::vector<EngineRow>& engines();

// What no page can do, whatever the engine: a page is not a process with a command line.
std::string pageCannot(Need need);
