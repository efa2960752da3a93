// skelvane.exe under Wine draws through the same Mesa as the Linux build: its frames held against
// the Linux build's at the angle that fits best, as a frame count cannot be shared across Wine.

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <vector>

#include "frames/native_frames.h"
#include "harness/observation.h"
#include "windows/wine_launcher.h"

namespace {

// Measured (see the README's table): three captures were the Linux frames pixel for pixel; the
// bounds leave room for a few edge pixels should a Mesa ever round one triangle differently.
constexpr double leastIdentical = 0.99;
constexpr double mostOffByMoreThan8 = 0.001;

TEST(WineFrames, AreTheLinuxBuildsFramesAtTheAngleThatFitsBest)
{
    std::vector<Frame> shown;
    {
        const std::unique_ptr<ProgramRun> run = wine().start({});
        ASSERT_TRUE(run->started()) << run->failure();
        for (int i = 0; i < 3; ++i) {
            ASSERT_EQ(waitForNewFrames(*run, 37), 37);
            shown.push_back(run->capture());
        }
        EXPECT_EQ(run->close(), ExitStatus::exitedWith(0));
    }
    // Every pose of the scene comes back after a full turn, a degree a frame.
    const NativeRecording native(360);
    ASSERT_EQ(native.failure(), "");
    for (std::size_t i = 0; i < shown.size(); ++i) {
        Likeness best;
        best.identical = -1.0;
        int bestFrame = 0;
        for (int number = 1; number <= native.count(); ++number) {
            const Likeness likeness = compare(shown[i], native.frame(number));
            if (likeness.identical > best.identical) {
                best = likeness;
                bestFrame = number;
            }
        }
        std::ostringstream figures;
        figures.precision(2);
        figures << std::fixed << 100.0 * best.identical << "% identical, "
                << 100.0 * best.offByMoreThan8 << "% off by more than 8 levels, largest difference "
                << best.largestDifference << " (angle " << bestFrame - 1 << ")";
        std::cout << "Wine, capture " << i + 1
                  << " against the Linux build's best fit: " << figures.str() << "\n";
        RecordProperty("Wine_capture_" + std::to_string(i + 1), figures.str());
        EXPECT_GE(best.identical, leastIdentical) << figures.str();
        EXPECT_LE(best.offByMoreThan8, mostOffByMoreThan8) << figures.str();
    }
}

}  // namespace
