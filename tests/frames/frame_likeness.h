#pragma once

// How alike another build's frame is to the Linux build's, and the best fit among its frames: the
// one measure the web page's and the Windows exe's frames are held to.

#include <string>

#include "facts/tolerances.h"
#include "frames/native_frames.h"
#include "harness/frame.h"

// The figures, as a failure message and the test's record give them.
std::string describe(const Likeness& likeness);

// The native frame, by number from 1, most like this one among those numbered first to last
// (most pixels equal), and how alike they are.
struct BestFit {
    int number = 0;
    Likeness likeness;
};

BestFit bestFit(const Frame& frame, const NativeFrames& native, int first, int last);
BestFit bestFit(const Frame& frame, const NativeRecording& native, int first, int last);

// Expects the likeness within the bounds, and prints and records its figures, with the note,
// under `what` (a property name: letters, digits and _).
void expectAlike(const Likeness& likeness, tolerance::FrameLikeness bounds, const std::string& what,
                 const std::string& note = "");
