#pragma once

#include "facts/program_facts.h"
#include "harness/frame.h"
#include "harness/launcher.h"

// One scene unit at the core's depth, in pixels, for a window this high.
double pixelsPerUnit(int height);

// Lit pixels in the band between the core and the ring: none for good while the ring stays flat.
int litBetweenCoreAndRing(const Frame& frame);

// Every timeout here is in the built binary's seconds, multiplied by the run's patience().

// What a series of captures of the running program showed.
struct Observation {
    int mostLitBetween = 0;  // most lit pixels seen between core and ring in one capture
    int leastLitArea = 1 << 30;
    int mostLitArea = 0;
    int leastChange = 1 << 30;  // fewest pixels changed between two captures, a frame or more apart
};

Observation watch(ProgramRun& run, int captures = 24);

// Waits, as long as a frame may take on a busy machine, for this many new frames; how many came.
[[nodiscard]] int waitForNewFrames(ProgramRun& run, int frames, double timeoutSeconds = 20.0);

// How many pixels two frames differ in; frames that cannot be compared (compare's mismatch) fail
// the test with both sizes, and count as -1.
int differingPixels(const Frame& a, const Frame& b);

// Waits until two captures a frame apart differ in at least this many pixels; whether they did.
bool waitForChangeOfAtLeast(ProgramRun& run, int pixels, double timeoutSeconds);

// Whether the ring, tumbling in chaos mode, crosses the band between core and ring before the
// timeout; it does so for about 80 degrees of every turn.
bool ringTiltsOutOfTheScreenPlane(ProgramRun& run, double timeoutSeconds = 20.0);

// Where the pixels of a colour lie around the centre, as a viewer sees the screen: the bearing of
// their mean, in degrees anticlockwise from the right, and how many there are.
struct Bearing {
    double degrees = 0.0;
    int pixels = 0;
};

// The bearing of the pixels beyond the core's reach lit in shades of this colour: with chaos mode
// off, those of the orbiters that wear it.
Bearing ringBearingOf(const Frame& frame, facts::Rgb colour);

// The box around the core's pixels, gathered over captures so that the turning cube's poses
// even out; chaos mode must be off so the ring stays clear of it.
struct Box {
    int left, right, top, bottom;
    [[nodiscard]] double width() const { return right - left + 1; }
    [[nodiscard]] double height() const { return bottom - top + 1; }
    [[nodiscard]] double centreX() const { return (left + right + 1) / 2.0; }
    [[nodiscard]] double centreY() const { return (top + bottom + 1) / 2.0; }
};

Box coreExtent(ProgramRun& run, int captures = 24);

// Expects the window titled and sized as the program's, with the scene drawn in it.
void expectTitledWindowOfTheProgramsSize(ProgramRun& run);

// Expects the core round, centred and of its size in a window of this size: what a missed or
// wrong reshape would spoil. Chaos mode must be off. A capture of another size ends it with a
// fatal failure: call it inside ASSERT_NO_FATAL_FAILURE.
void expectCoreRoundAndCentred(ProgramRun& run, int width, int height);
