#pragma once

// The browser engines the page is tested in, one row each, read from the one table of them
// (engines.txt) with what the build found of each: every fact of an engine that a test, the page
// driver, the build or a script needs is in its block there, and nowhere else. Adding an engine is
// adding a block (docs/adding-an-engine.md), and where it speaks a protocol no row speaks yet, a
// driver file in driver/.

#include <array>
#include <cstdint>
#include <optional>
#include <set>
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
    std::string because;
};

// What a browser's argument or preference may be given only with or without: the run's options,
// and whether the tests run as root.
enum class RunOption : std::uint8_t { webgl, reducedMotion, screenReader, asRoot };

inline constexpr std::array<RunOption, 4> runOptions{RunOption::webgl, RunOption::reducedMotion,
                                                     RunOption::screenReader, RunOption::asRoot};

// The option's name, as the table writes it: its enumerator's.
std::string_view nameOf(RunOption option);

// One of a browser's arguments; or its preferences, which have a value; or a line of a settings
// file in its configuration folder, named by the file.
struct BrowserOption {
    std::string name;
    std::string value;  // a preference's or a setting's, as the table writes it; "" for an argument
    std::optional<RunOption> condition;  // none: given to every run
    bool with;  // given only with the condition ("when"), or only without it ("unless")
};

// The options given to a run that has the run options in has: those of no condition, those "when"
// one it has, and those "unless" one it has not.
std::vector<BrowserOption> givenTo(const std::vector<BrowserOption>& options,
                                   const std::set<RunOption>& has);

struct EngineRow {
    std::string name;  // also the instantiations' suffix: letters only
    std::vector<std::string> packages;  // Debian's, which scripts/lib/common.sh installs
    std::string driver;    // the page driver's file in driver/ that speaks its protocol
    std::string protocol;  // which of that driver's protocols: "devtools", "bidi", "webdriver"
    std::string browser;   // what the driver starts: "chrome", "firefox", "webkitgtk"
    std::string executable;  // as the build found it
    std::string webDriver;   // the WebDriver server that starts it, where the protocol has one
    // What the browser must say it is (the start of its version), read from the browser itself.
    std::string says;
    // How it is probed: WebDriver cannot add a script before the page's own, so that engine is
    // served a copy of the page with the probe first in its head.
    bool probeInThePage;
    // A profile the browser has started in once, copied for each run, where a new profile's first
    // start is dear; "" for a new profile each run.
    std::string profileTemplate;
    // Shown as many CPUs online as the run asks (PageOptions::cpusOnline).
    bool countsCpusOnline;
    // How many times the built binary's time it takes over a run's steps, measured.
    double slowness;
    // How alike its frames must be to the Linux build's.
    tolerance::FrameLikeness fidelity;
    std::vector<BrowserOption> arguments;
    std::vector<BrowserOption> preferences;
    std::vector<BrowserOption> settings;  // each file's lines in the table's order
    std::vector<PageInability> cannot;
};

// The rows of an engine table's text, with what the build found of each (the text of its
// engines_found.txt: each engine's found-executable, found-web-driver and profile-template), and
// every fault of either, each naming its line or its engine.
struct EngineRows {
    std::vector<EngineRow> rows;
    std::vector<std::string> faults;
};
EngineRows rowsOf(const std::string& table, const std::string& found);

// Every engine this build tests, in the order their suites run: the table's rows, read once; a
// table with a fault ends the process, naming it, as no suite can run on a row half read.
const std::vector<EngineRow>& engines();

// What no page can do, whatever the engine: a page is not a process with a command line.
std::string pageCannot(Need need);
