#pragma once

// The plain words of the launcher-neutral interface (launcher.h), free of GoogleTest and of X.

#include <array>
#include <cstdint>

#include <string>
#include <vector>

#include "facts/keyboard.h"
#include "harness/frame.h"

// Where the program's standard output goes for a run.
enum class OutputTo : std::uint8_t {
    file,        // a file the test reads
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
inline constexpr std::array<FailingOutput, 3> failingOutputs{{
    {"stdout closed", OutputTo::closed},
    {"stdout a pipe with no reader", OutputTo::brokenPipe},
    {"stdout a full device", OutputTo::fullDevice},
}};


// Keys held down around a press: Shift for capitals, Alt for Alt+F4.
struct Modifiers {
    bool shift = false;
    bool alt = false;
};

struct Size {
    int width = 0, height = 0;
};

struct Position {
    int x = 0, y = 0;
};

// An icon a window hands the desktop, and whether every pixel of it is opaque.
struct WindowIcon {
    Frame picture;
    bool opaque = false;
};

// What the desktop knows a window by beside its title: its class as instance and class (X's
// WM_CLASS), whether it names the program's own process (_NET_WM_PID) and its icons.
struct WindowIdentity {
    std::string instance;
    std::string className;
    bool namesItsProcess = false;
    std::vector<WindowIcon> icons;
};
