#pragma once

#include <X11/Xlib.h>
#include <sys/types.h>

#include <string>
#include <vector>

#include "support/frame.h"

// How the program's standard output is wired for a run.
enum class OutputTo { file, pipe };

// The real executable, started under the test's X display and driven from outside.
struct RunningProgram {
    pid_t pid = -1;
    Display* display = nullptr;
    Window window = 0;
    int outputFd = -1;               // read end: the file, or the pipe
    std::string output;              // everything read from stdout so far
    std::string outputAtFirstSight;  // what stdout held when the window first appeared
};

// Starts the program and waits until its window is on screen; window stays 0 if it never shows.
RunningProgram startProgram(OutputTo output = OutputTo::file);

// Everything the program has written to standard output so far.
std::string readOutput(RunningProgram& program);

Frame capture(const RunningProgram& program);

// Types one character into the window through XTest, with Shift for capitals.
void typeCharacter(const RunningProgram& program, char character);
void typeKeysym(const RunningProgram& program, unsigned long keysym, bool shifted = false);

// Asks the X server for a new size and waits until the window has it.
bool resizeWindow(const RunningProgram& program, int width, int height);

// Sends WM_DELETE_WINDOW as a window manager does and returns the exit status, or -1.
int closeWindow(RunningProgram& program);

// Whether the process is still running.
bool isRunning(const RunningProgram& program);

// Kills whatever is left of the run and closes the display connection.
void cleanUp(RunningProgram& program);

void pause(double seconds);
