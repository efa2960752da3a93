#pragma once

#include <string>
#include <vector>

#include "harness/frame.h"

// The Linux build's own frames, read back just before each buffer swap by the frame recorder
// (tools/frame_dump.cpp) preloaded into it, on the tests' X display: frames[n - 1] is the n-th
// frame it showed. `scale` multiplies the window's size, as a screen of that density would.
struct NativeFrames {
    std::vector<Frame> frames;
    std::string failure;  // empty if all were recorded
};

NativeFrames recordNativeFrames(int count, int scale = 1);

// How alike two frames of the same size are.
struct Likeness {
    double identical = 0.0;          // share of pixels equal in every channel
    double offByMoreThan8 = 1.0;     // share of pixels off by more than 8 levels in some channel
    int largestDifference = 255;     // in any channel of any pixel
};

Likeness compare(const Frame& a, const Frame& b);

// The index of the frame among candidates[first..last] most like this one (most pixels equal).
int mostAlike(const Frame& frame, const std::vector<Frame>& candidates, int first, int last);
