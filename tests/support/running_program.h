#pragma once

#include <X11/Xlib.h>
#include <sys/types.h>

#include <set>
#include <string>
#include <vector>

#include "support/frame.h"

// Where the program's standard output goes for a run.
enum class OutputTo {
    file,        // a file the test reads
    pipe,        // a pipe the test reads
    fullPipe,    // a pipe already full when the program starts, so that its first write blocks
    closed,      // descriptor 1 closed, as `>&-` leaves it
    brokenPipe,  // a pipe whose reader is already gone
    fullDevice,  // /dev/full, where every write fails
};

// The ways standard output can fail the program, each named for a test's trace.
struct FailingOutput {
    const char* name;
    OutputTo output;
};
extern const FailingOutput failingOutputs[3];

// The four texts the program prints before its window opens.
extern const char* const expectedInstructions;

// A folder of the test's own under $TMPDIR (or /tmp), removed with everything in it when the
// owner goes, on every way out of the test.
class TemporaryFolder {
public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(TemporaryFolder&& other) noexcept;
    TemporaryFolder& operator=(TemporaryFolder&& other) noexcept;
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::string& path() const { return path_; }
    // The path of a file of this name in the folder.
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

struct Launch {
    std::string executable;              // empty: the program built here
    std::vector<std::string> arguments;  // handed to the program, such as {"-geometry", "+9+9"}
    OutputTo output = OutputTo::file;
    std::vector<std::string> wrapper;      // a command to run it under, such as valgrind
    std::vector<std::string> environment;  // NAME=value pairs added to the test's own
    double windowTimeoutSeconds = 15.0;    // also how long the first frame may take
    bool waitForWindow = true;             // false: return as soon as it is started
};

struct Position {
    int x = 0, y = 0;
    bool operator==(const Position& other) const { return x == other.x && y == other.y; }
};

// The real executable (or the wrapper that runs it), started under the test's X display in a
// process group of its own and driven from outside. It owns everything the run made: whatever
// path the test leaves by, the group is killed and reaped, the display connection and the output
// descriptor closed, and the run's folder removed.
struct RunningProgram {
    pid_t pid = -1;  // leader of the run's process group
    bool ended = false;
    int exitStatus = -1;  // once ended: the exit status, or 128 + the signal
    Display* display = nullptr;
    Window window = 0;
    int outputFd = -1;               // read end of the file or the pipe, if the test reads one
    std::size_t outputToSkip = 0;    // bytes the test put into a full pipe, not the program's
    std::string output;              // everything read from stdout so far
    std::string outputAtFirstSight;  // what stdout held when the window first appeared
    Position positionAtFirstSight;   // where the toolkit put the window, before the test moves it
    std::string whyNoWindow;         // when window is 0: what was seen instead
    std::set<Window> windowsBefore;  // the display's top-level windows before the start
    double windowTimeoutSeconds = 15.0;
    unsigned long damage = 0;  // the X DAMAGE object that reports each frame drawn in the window
    int damageNotify = 0;      // the type of its events
    std::string folder;        // the run's own: its standard output (as a file) and standard error

    RunningProgram() = default;
    ~RunningProgram();
    RunningProgram(RunningProgram&& other) noexcept;
    RunningProgram& operator=(RunningProgram&& other) noexcept;
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;
};

// Starts the program and, unless told not to, waits until its window is on screen, moved to the
// screen's origin and drawn there; window stays 0 if that does not happen, and whyNoWindow says
// what happened instead. The wait ends at once when the program ends or when a top-level window
// of another title appears, as no one else uses the display during a test.
RunningProgram startProgram(const Launch& launch = {});

// The wait startProgram does: true once the window is shown, moved and drawn.
bool waitForWindow(RunningProgram& program);

// Waits until the program is blocked writing to its standard output (the full pipe of
// OutputTo::fullPipe); false, with whyNoWindow set, if it ends or a window of its is shown first.
bool waitUntilBlockedWritingOutput(RunningProgram& program, double timeoutSeconds = 15.0);

// Top-level windows, mapped or not, that have been created on the display since the start.
std::vector<Window> newTopLevelWindows(const RunningProgram& program);

// Everything the program has written to standard output so far.
std::string readOutput(RunningProgram& program);

// The program's standard error so far.
std::string readStandardError(const RunningProgram& program);

Frame capture(const RunningProgram& program);

// How many times the program has drawn into its window since last asked (through the X DAMAGE
// extension: every buffer swap puts a picture there, whether or not it differs from the last).
// Several swaps between two questions may count as one: it is a lower bound.
int takeDrawnFrames(const RunningProgram& program);

// Types one character into the window through XTest, with Shift for capitals.
void typeCharacter(const RunningProgram& program, char character);
void typeKeysym(const RunningProgram& program, unsigned long keysym, bool shifted = false);

// Asks the X server for a new size and waits until the window has it.
bool resizeWindow(const RunningProgram& program, int width, int height);

// Sends WM_DELETE_WINDOW as a window manager does and returns the exit status
// (128 + signal if killed), or -1 if the process outlives the timeout.
int closeWindow(RunningProgram& program, double timeoutSeconds = 10.0);

// Whether the program (or its wrapper) is still running; notes its status once it has ended.
bool isRunning(RunningProgram& program);

// Kills whatever is left of the run, reaps it and closes the display connection; the destructor
// does the same. Prints the program's standard error if the test has failed.
void cleanUp(RunningProgram& program);

// A run with no window expected: how it ended and what it wrote.
struct Finished {
    bool exitedInTime = false;
    bool signalled = false;
    int status = -1;  // exit status, or the signal's number if signalled
    std::string standardOutput;
    std::string standardError;
};

// Runs the program with these environment changes (NAME=value sets, NAME alone unsets) to its end.
Finished runToExit(const std::vector<std::string>& environmentChanges, double timeoutSeconds);

// Sleeps; for spacing samples taken over time, never to wait for something to happen.
void pause(double seconds);

// Holds the keys down in this order and lets them go in reverse, as for Alt+F4.
void typeChord(const RunningProgram& program, const std::vector<unsigned long>& keysyms);

// Waits for the program to end of itself and returns its exit status as closeWindow does
// (128 + signal if killed), or -1 if it is still running after the timeout.
int waitForExit(RunningProgram& program, double timeoutSeconds = 10.0);
