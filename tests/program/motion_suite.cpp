#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <utility>
#include <vector>

#include "facts/program_facts.h"
#include "facts/tolerances.h"
#include "harness/launcher.h"
#include "harness/observation.h"
#include "program/suites.h"

namespace {

// The change of bearing from one to the other, the short way round: -180 to 180 degrees.
double turnBetween(const Bearing& from, const Bearing& to)
{
    return std::remainder(to.degrees - from.degrees, 360.0);
}

TEST_P(ProgramMotion, TheRingTurnsOnScreenTheWayItsAngleAdvances)
{
    // Flat in the screen's plane, the ring's turn about the eye's axis is the turn seen on screen.
    run->typeCharacter('c');
    ASSERT_EQ(waitForNewFrames(*run, 5), 5);
    // Pairs of captures a few frames apart, each taken at once and looked at afterwards, so that
    // far fewer than half a turn's frames pass between the two.
    constexpr int framesApart = 4;
    std::vector<std::pair<Frame, Frame>> pairs;
    for (int pair = 0; pair < 5; ++pair) {
        ASSERT_EQ(waitForNewFrames(*run, 10), 10);
        Frame earlier = run->capture();
        ASSERT_EQ(waitForNewFrames(*run, framesApart), framesApart);
        pairs.emplace_back(std::move(earlier), run->capture());
    }
    EXPECT_EQ(run->close(), ExitStatus::exitedWith(0));

    // A viewer on the positive z axis sees a positive turn about it anticlockwise, as bearings go.
    const double perFrame = facts::ringTurnPerDegree * facts::degreesPerFrame;
    for (const auto& [earlier, later] : pairs) {
        int groupsSeen = 0;
        int groupsTurnedSo = 0;
        std::ostringstream turns;
        for (const facts::Rgb& colour : facts::groupColours) {
            const Bearing from = ringBearingOf(earlier, colour);
            const Bearing to = ringBearingOf(later, colour);
            if (from.pixels < tolerance::groupPixels || to.pixels < tolerance::groupPixels)
                continue;
            ++groupsSeen;
            const double turned = turnBetween(from, to);
            turns << ' ' << turned;
            // At least the frames waited for went by.
            if (turned / perFrame >= framesApart * tolerance::turnShare) ++groupsTurnedSo;
        }
        EXPECT_GE(groupsSeen, 8) << "too few of the ring's colours to be told apart";
        EXPECT_EQ(groupsTurnedSo, groupsSeen)
            << "in " << framesApart << " frames or more, at " << perFrame
            << " degrees a frame, the groups' colours turned (degrees anticlockwise)"
            << turns.str();
    }
}

}  // namespace
