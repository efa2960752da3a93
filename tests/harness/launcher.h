#pragma once

// "Run the program", whichever way it runs: the Linux binary, the installed package, the exe
// under Wine, a page in a browser. A behaviour suite is written once against Launcher and
// ProgramRun, as a TEST_P over `const Launcher*`, and every room instantiates it for its own
// launchers. To add a launcher:
//  1. Derive from Launcher. name() becomes the instantiation's suffix (letters, digits, _ only);
//     cannot(need) says in a few words why it cannot meet a need, or returns "" if it can.
//  2. start(options) returns a ProgramRun: on screen and drawing, or with failure() saying what
//     happened instead. It never throws and never ends the test; the suites assert on started().
//  3. Derive from ProgramRun. Suites guard every call a launcher may lack with SKIP_UNLESS_ABLE,
//     which reports GTEST_SKIP with the launcher's reason, so such a member may simply fail.
//  4. A ProgramRun owns all it started: its destructor ends the program and removes its files.
//  5. Run the shared suites for it with one line in the room's own test,
//     INSTANTIATE_SHARED_SUITES(Name, &launcher()) (tests/program/suites.h).
//  6. slowness() says how many times the built binary's time it takes over anything a test
//     waits for. Every timeout given to a ProgramRun is in the built binary's seconds, and the run
//     multiplies it by its patience(): slowness times SKELVANE_TEST_PATIENCE (machinePatience).
// Nothing here is X's: a launcher that drives a browser implements the same two classes.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "harness/exit_status.h"
#include "harness/frame.h"
#include "harness/run_types.h"
#include "harness/wait_until.h"

// What a suite may ask that not every launcher can give.
enum class Need : std::uint8_t {
    toolkitArguments,        // a command line handed to the toolkit, such as -geometry
    failingStandardOutput,   // standard output closed, broken or full
    blockingStandardOutput,  // a full pipe as standard output, and seeing the program block on it
    windowPosition,          // where the toolkit placed the window on the screen
    resizing,                // a window made larger or smaller from outside
    desktopIdentity,         // the window's class, process and icons, the program's own
};

struct Options {
    std::vector<std::string> arguments;  // handed to the program, such as {"-geometry", "+9+9"}
    OutputTo output = OutputTo::file;
    bool waitForWindow =
        true;  // false: return as soon as it is started (ProgramRun::waitForWindow)
};

// One run of the program. Waits end at once when the program ends, and say so in failure().
class ProgramRun {
public:
    explicit ProgramRun(double patience) : patience_(patience) {}
    virtual ~ProgramRun() = default;
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;
    ProgramRun(ProgramRun&&) = delete;
    ProgramRun& operator=(ProgramRun&&) = delete;

    // Whether its window is on screen and has drawn a frame; if not, what happened instead.
    [[nodiscard]] virtual bool started() const = 0;
    [[nodiscard]] virtual std::string failure() const = 0;
    // For a run started with waitForWindow false: waits until started() (or it cannot be).
    virtual bool waitForWindow() = 0;
    // Whether a window of the program's exists yet, shown or not.
    virtual bool anyWindowExists() = 0;
    // Waits until the program is blocked writing to a full standard output, before any window
    // is shown; false, with failure() set, if it is not. Timeouts, here and below, are the built
    // binary's seconds, multiplied by patience().
    virtual bool waitUntilBlockedWritingOutput(double timeoutSeconds) = 0;

    // Everything written to standard output (or the console) so far, and what it held when the
    // window first appeared; for a full pipe, reading makes room.
    virtual std::string standardOutput() = 0;
    [[nodiscard]] virtual std::string outputAtFirstSight() const = 0;
    virtual std::string standardError() = 0;

    virtual std::string title() = 0;
    virtual WindowIdentity identity() = 0;
    virtual Size size() = 0;  // of the area the program draws in
    [[nodiscard]] virtual Position positionAtFirstSight() const = 0;

    // Waits until the program has drawn `frames` new frames or the timeout passes; how many.
    [[nodiscard]] virtual int waitForNewFrames(int frames, double timeoutSeconds) = 0;
    virtual Frame capture() = 0;

    virtual void typeCharacter(char character) = 0;  // Shift held for a capital
    virtual void typeKey(Key key, Modifiers held) = 0;
    // Asks for a new size and waits until the window has it.
    virtual bool resize(Size size) = 0;

    virtual bool isRunning() = 0;
    // Closes the window as a window manager does and waits, as long as this launcher needs, for
    // the program to end.
    virtual ExitStatus close() = 0;
    virtual ExitStatus waitForExit() = 0;

    // Its launcher's patience(): what the timeouts given to this run are multiplied by.
    [[nodiscard]] double patience() const { return patience_; }

private:
    double patience_;
};

class Launcher {
public:
    Launcher() = default;
    virtual ~Launcher() = default;
    Launcher(const Launcher&) = delete;
    Launcher& operator=(const Launcher&) = delete;
    Launcher(Launcher&&) = delete;
    Launcher& operator=(Launcher&&) = delete;

    [[nodiscard]] virtual std::string name() const = 0;
    [[nodiscard]] virtual std::string cannot(Need need) const = 0;
    [[nodiscard]] virtual std::unique_ptr<ProgramRun> start(const Options& options) const = 0;
    // What the program writes, as this way of running it carries it to the test (CRLF line ends
    // from Windows' text mode, say).
    [[nodiscard]] virtual std::string asCarried(std::string_view written) const
    {
        return std::string(written);
    }

    // How many times the built binary's time this way of running the program takes over anything
    // a test waits for (its window, a frame, a close): 1 for the built binary.
    [[nodiscard]] virtual double slowness() const { return 1.0; }
    // What every wait for its runs is multiplied by: its slowness, times SKELVANE_TEST_PATIENCE.
    [[nodiscard]] double patience() const { return slowness() * machinePatience(); }
};

// Names each instantiation after its launcher, and shows the launcher by name in messages.
std::string launcherName(const testing::TestParamInfo<const Launcher*>& info);
// NOLINTNEXTLINE(readability-identifier-naming): the name GoogleTest looks for.
inline void PrintTo(const Launcher* launcher, std::ostream* out)
{
    *out << launcher->name();
}

// Skips the test, with the launcher's reason, when the launcher cannot meet the need.
#define SKIP_UNLESS_ABLE(launcher, need)                                          \
    do {                                                                          \
        const std::string whyNot = (launcher).cannot(need);                       \
        if (!whyNot.empty()) GTEST_SKIP() << (launcher).name() << ": " << whyNot; \
    } while (false)

// A suite run for each launcher it is instantiated over.
class LauncherTest : public testing::TestWithParam<const Launcher*> {
protected:
    // NOLINTNEXTLINE(readability-convert-member-functions-to-static): GetParam is per test.
    [[nodiscard]] const Launcher& launcher() const { return *GetParam(); }
};

// One run started before each test and ended after it, however the test ends. A run that shows
// its window but stops drawing would make every wait run out: SetUp fails it at once.
class StartedRunTest : public LauncherTest {
protected:
    void SetUp() override;
    void TearDown() override { run.reset(); }

    std::unique_ptr<ProgramRun> run;
};
