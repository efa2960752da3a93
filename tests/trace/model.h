#pragma once

// The test's own model of the program: what it is meant to call at start-up, in each handler run
// and in each frame, replayed run by run so that the angle and the switches are known throughout.

#include <string>
#include <utility>
#include <vector>

#include "facts/program_facts.h"
#include "trace/calls.h"

// What main calls, for a program started as `executable` with one argument the toolkit ignores.
std::vector<Call> expectedStartUp(const std::string& executable, const std::string& argument);
std::vector<Call> expectedReshape(int width, int height);
std::vector<Call> expectedFrame(float angle, facts::Switches on);

// One run of a handler: its name and arguments, and the calls the program made in it.
struct HandlerRun {
    Call handler;
    std::vector<Call> calls;
};

struct Model {
    float angle = 0.0f;
    facts::Switches on;
    bool reshaped = false;
    int idles = 0;
    int frames = 0;
    std::vector<unsigned> keys;
    std::vector<std::pair<int, int>> sizes;  // each new size the reshape handler was given

    // Empty if the run is the modelled one, else where and how it differs.
    std::string check(const HandlerRun& run);
};
