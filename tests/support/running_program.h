#pragma once

#include <X11/Xlib.h>
#include <sys/types.h>

#include <string>
#include <vector>

#include "support/frame.h"

// Where the program's standard output goes for a run.
enum class OutputTo {
    file,        // a file the test reads
    pipe,        // a pipe the test reads
    closed,      // descriptor 1 closed, as `>&-` leaves it
    brokenPipe,  // a pipe whose reader is already gone
    fullDevice,  // /dev/full, where every write fails
};

// The four texts the program prints before its window opens.
extern const char* const expectedInstructions;

struct Launch {
    std::string executable;  // empty: the program built here
    OutputTo output = OutputTo::file;
    std::vector<std::string> wrapper;      // a command to run it under, such as valgrind
    std::vector<std::string> environment;  // NAME=value pairs added to the test's own
    double windowTimeoutSeconds = 15.0;
};

// The real executable, started under the test's X display and driven from outside.
struct RunningProgram {
    pid_t pid = -1;
    Display* display = nullptr;
    Window window = 0;
    int outputFd = -1;               // read end of the file or the pipe, if the test reads one
    std::string output;              // everything read from stdout so far
    std::string outputAtFirstSight;  // what stdout held when the window first appeared
};

// Starts the program and waits until its window is on screen; window stays 0 if it never shows.
RunningProgram startProgram(const Launch& launch = {});

// Everything the program has written to standard output so far.
std::string readOutput(RunningProgram& program);

Frame capture(const RunningProgram& program);

// Types one character into the window through XTest, with Shift for capitals.
void typeCharacter(const RunningProgram& program, char character);
void typeKeysym(const RunningProgram& program, unsigned long keysym, bool shifted = false);

// Asks the X server for a new size and waits until the window has it.
bool resizeWindow(const RunningProgram& program, int width, int height);

// Sends WM_DELETE_WINDOW as a window manager does and returns the exit status
// (128 + signal if killed), or -1 if the process outlives the timeout.
int closeWindow(RunningProgram& program, double timeoutSeconds = 10.0);

bool isRunning(const RunningProgram& program);

// Kills whatever is left of the run and closes the display connection.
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

void pause(double seconds);

// Holds the keys down in this order and lets them go in reverse, as for Alt+F4.
void typeChord(const RunningProgram& program, const std::vector<unsigned long>& keysyms);

// Waits for the program to end of itself and returns its exit status as closeWindow does
// (128 + signal if killed), or -1 if it is still running after the timeout.
int waitForExit(RunningProgram& program, double timeoutSeconds = 10.0);
