// skelvane.exe under Wine draws through the same Mesa as the Linux build: its frames held against
// the Linux build's at the angle that fits best, as a frame count cannot be shared across Wine.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frames/frame_likeness.h"
#include "frames/native_frames.h"
#include "harness/observation.h"
#include "windows/wine_launcher.h"

namespace {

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
        const BestFit best = bestFit(shown[i], native, 1, native.count());
        expectAlike(best.likeness, tolerance::wineFrames, "Wine_capture_" + std::to_string(i + 1),
                    " (angle " + std::to_string(best.number - 1) + ")");
    }
}

}  // namespace
