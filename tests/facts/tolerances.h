#pragma once

// How far what a test sees may stray from what the facts say, each bound named with its reason,
// for every suite that reads frames: the program's code in the test process (gl), the program run
// by any launcher (harness/observation.h, the shared suites), and the builds' frames held against
// the Linux build's (frames/frame_likeness.h).

namespace tolerance {

// Levels (of 255) a probed pixel may be off the shade the model predicts: llvmpipe's rounding of
// lighting, far less than the 40 or more between any two of the scene's colours.
constexpr int shadeLevels = 4;

// Scene units at the core's depth within which the core lies: its cube's corners reach 3.46,
// some 4 once nearer the eye.
constexpr double coreReach = 4.6;
// Within which no orbiter of a ring flat in the screen's plane comes: its swing brings it to 8,
// less its tori's 1.2.
constexpr double ringInnerReach = 6.4;
// The core's extent across and down, in units at its depth: the cube's corners stand about 3 out
// in the poses it turns through, and a capture catches only some of them.
constexpr double coreExtent = 3.0;
constexpr double coreExtentShare = 0.35;
// Width over height of the core's extent off 1: a stretched view is 2 (800 × 400) or 0.5.
constexpr double coreRoundness = 0.08;
// Pixels the core's centre may be off the window's: its poses even out over two dozen captures.
constexpr double coreCentringPixels = 3.0;

// Lit pixels of a 400 × 400 frame that shows the scene: measured 13,000 to 34,000 as the ring
// swings.
constexpr int litPixelsOfTheScene = 5000;
// Pixels that differ between two frames a frame or more apart, depth cleared: measured 24,000 to
// 35,000, trails or none.
constexpr int changeOfTheScene = 5000;
// The least change of a program that animates at all, whatever it draws.
constexpr int changeOfAnAnimation = 1000;
// At most, with neither buffer cleared once every pose has come round: measured 0, room left for
// surfaces of equal depth that rasterise a little differently.
constexpr int changeWithOnlyNearerSurfaces = 200;
// Lit area of trails kept over 30 frames against a cleared frame's largest: measured 65,000 and
// more against 34,000.
constexpr double trailsGrowth = 1.5;
// The largest lit area over a second of cleared frames against another second's: measured 31,000
// to 34,000.
constexpr double clearedAreaSpread = 1.3;

// A colour's shade, told by its channels' proportions: within this of the colour's, beside a
// difference of 0.3 or more between any two of the ring's colours; and lit at least this much.
constexpr double hueProportion = 0.15;
constexpr int hueLeastLevel = 40;
// Pixels of a group's colour in a frame for its bearing to count: measured 1,700 to 2,700.
constexpr int groupPixels = 150;
// The share of the frames waited for that a group's bearing must turn: its mean wobbles by less
// than a degree as its orbiters swing and tumble.
constexpr double turnShare = 0.5;

// What the page's layout may shift by as it loads on a slow phone: measured 0, and 0.007 with the
// switches' line of words coming only when the program starts (0.1 is a good page's bound).
constexpr double pageLoadLayoutShift = 0.001;

// How alike a build's frames must be to the Linux build's.
struct FrameLikeness {
    double leastIdentical;      // share of pixels equal in every channel
    double mostFarOff;          // share of pixels far off (farOffLevels, harness/frame.h)
};
// Wine draws through the same Mesa as Linux: measured pixel for pixel, with room for a few edge
// pixels should a Mesa ever round one triangle differently.
constexpr FrameLikeness wineFrames{0.99, 0.001};
// Each browser engine's is its row's (tests/web/engines.txt), with what it was measured against.

}  // namespace tolerance
