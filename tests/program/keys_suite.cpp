/*
 * Types keys into a running program and judges their effect by measuring the frames it draws
 * afterwards. The lower-case letter switches a behaviour off and its capital switches it on again;
 * the tests go both ways. Waiting for new frames after a key lets the earlier state leave the
 * screen before the measurement. Each test ends by closing the program, which must exit with
 * status 0.
 */
#include <gtest/gtest.h>

#include "facts/program_facts.h"
#include "facts/tolerances.h"
#include "harness/launcher.h"
#include "harness/observation.h"
#include "program/suites.h"

namespace {

TEST_P(ProgramKeys, ChaosKeysTiltAndFlattenTheRing)
{
    EXPECT_TRUE(ringTiltsOutOfTheScreenPlane(*run)) << "chaos mode is on at start";
    run->typeCharacter('c');
    ASSERT_EQ(waitForNewFrames(*run, 5), 5);
    EXPECT_EQ(watch(*run).mostLitBetween, 0) << "the ring should stay in the screen plane";
    run->typeCharacter('C');
    EXPECT_TRUE(ringTiltsOutOfTheScreenPlane(*run)) << "the ring should tumble again";
    EXPECT_EQ(run->close(), ExitStatus::exitedWith(0));
}

TEST_P(ProgramKeys, ColourClearingKeysLeaveAndWipeTrails)
{
    const Observation cleared = watch(*run);
    run->typeCharacter('a');
    ASSERT_EQ(waitForNewFrames(*run, 30), 30);
    // The extremes are compared the hard way round: the smallest lit area with trails must beat
    // the largest without them, so one lucky frame cannot pass the test.
    const Observation trails = watch(*run);
    EXPECT_GT(trails.leastLitArea, cleared.mostLitArea * tolerance::trailsGrowth)
        << "old frames should stay visible";
    run->typeCharacter('A');
    ASSERT_EQ(waitForNewFrames(*run, 5), 5);
    EXPECT_LT(watch(*run).mostLitArea, trails.leastLitArea) << "clearing should wipe the trails";
    EXPECT_EQ(run->close(), ExitStatus::exitedWith(0));
}

TEST_P(ProgramKeys, DepthClearingKeysFreezeAndReleaseTrails)
{
    // Colour clearing goes off first, so that old pixels stay and the depth buffer alone decides
    // whether a new frame can draw over them.
    run->typeCharacter('a');
    ASSERT_EQ(waitForNewFrames(*run, 10), 10);
    EXPECT_GT(watch(*run).leastChange, tolerance::changeOfTheScene)
        << "with depth cleared each frame draws over the trails";
    run->typeCharacter('d');
    // Every pose comes back after a full turn, a degree a frame, and can then draw nothing nearer.
    ASSERT_EQ(waitForNewFrames(*run, 360, 60.0), 360);
    EXPECT_LT(watch(*run).leastChange, tolerance::changeWithOnlyNearerSurfaces)
        << "with neither cleared only nearer surfaces show";
    // Colour clearing is still off here, so renewed change can come only from the depth buffer
    // being cleared again.
    run->typeCharacter('D');
    ASSERT_EQ(waitForNewFrames(*run, 10), 10);
    EXPECT_GT(watch(*run).leastChange, tolerance::changeOfTheScene);
    EXPECT_EQ(run->close(), ExitStatus::exitedWith(0));
}

TEST_P(ProgramKeys, OtherKeysChangeNothing)
{
    // Chaos off and trails on, so that chaos or either clearing flipping would show.
    run->typeCharacter('c');
    // Let cleared frames with a flat ring replace the tumbling one before trails keep it.
    ASSERT_EQ(waitForNewFrames(*run, 10), 10);
    run->typeCharacter('a');
    ASSERT_EQ(waitForNewFrames(*run, 30), 30);
    // Taken after both switches, so the two observations differ only by the inert keys and the
    // frames between.
    const Observation before = watch(*run);
    for (const char key : facts::inertCharacters) run->typeCharacter(key);
    for (const Key key : facts::inertKeys) run->typeKey(key, {});
    ASSERT_EQ(waitForNewFrames(*run, 10), 10);
    const Observation after = watch(*run);
    EXPECT_TRUE(run->isRunning()) << "no key ends the program";
    EXPECT_EQ(after.mostLitBetween, 0) << "chaos mode stayed off";
    // While nothing wipes the colour buffer, trails pile up and the lit area does not shrink.
    EXPECT_GE(after.leastLitArea, before.leastLitArea) << "the colour buffer is still not cleared";
    EXPECT_GT(after.leastChange, tolerance::changeOfTheScene)
        << "the depth buffer is still cleared";
    EXPECT_EQ(run->close(), ExitStatus::exitedWith(0));
}

}  // namespace
