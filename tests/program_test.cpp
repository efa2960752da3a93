/*
 * Drives the real program on an X display and judges it by its output, its windows, its exit
 * status and the frames it draws. A test types keys or resizes the window, lets new frames be
 * drawn where the change needs time to show, then watches and compares. The first two tests start
 * the program themselves because they need launch settings of their own; the rest take `program`
 * from the fixture. Closing the window comes last, since nothing can be observed after it.
 */
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "support/frame.h"
#include "support/observation.h"
#include "support/program_fixture.h"
#include "support/running_program.h"

namespace {

TEST(ProgramOutput, TheTextsGoOutBeforeAnyWindowExistsAndNothingFollows)
{
    // Standard output is a pipe already full: the program's first write blocks, and it can do
    // nothing further until the test reads. No window may exist while it waits there.
    Launch launch;
    launch.output = OutputTo::fullPipe;
    // The program is held at its first write and can open no window yet, so the wait for one comes
    // after the read that makes room.
    launch.waitForWindow = false;
    RunningProgram program = startProgram(launch);
    ASSERT_TRUE(waitUntilBlockedWritingOutput(program)) << program.whyNoWindow;
    EXPECT_EQ(newTopLevelWindows(program).size(), 0u) << "a window exists before the texts";
    readOutput(program);  // makes room, which lets the program go on

    ASSERT_TRUE(waitForWindow(program)) << program.whyNoWindow;
    EXPECT_EQ(program.outputAtFirstSight, expectedInstructions);
    ASSERT_EQ(waitForNewFrames(program, 3), 3);
    EXPECT_EQ(closeWindow(program), 0);
    // The whole text is compared, so a single byte more, written at any time up to the exit, would
    // fail here.
    EXPECT_EQ(readOutput(program), expectedInstructions);
}

TEST(ProgramPlacement, GeometryOnTheCommandLinePlacesTheWindow)
{
    Launch launch;
    launch.arguments = {"-geometry", "+130+70"};
    RunningProgram program = startProgram(launch);
    ASSERT_NE(program.window, 0u) << program.whyNoWindow;
    EXPECT_EQ(program.positionAtFirstSight.x, 130);
    EXPECT_EQ(program.positionAtFirstSight.y, 70);
    EXPECT_EQ(capture(program).width, 400) << "a position alone keeps the program's size";
    EXPECT_EQ(closeWindow(program), 0);
}

TEST_F(ProgramTest, OpensATitledWindowOf400By400)
{
    expectTitledWindowOf400By400(program);
}

TEST_F(ProgramTest, ClosingTheWindowEndsTheProgramWithStatusZero)
{
    EXPECT_EQ(closeWindow(program), 0);
}

TEST_F(ProgramTest, ChaosKeysTiltAndFlattenTheRing)
{
    EXPECT_TRUE(ringTiltsOutOfTheScreenPlane(program)) << "chaos mode is on at start";
    typeCharacter(program, 'c');
    EXPECT_EQ(watch(program).mostLitBetween, 0) << "the ring should stay in the screen plane";
    typeCharacter(program, 'C');
    EXPECT_TRUE(ringTiltsOutOfTheScreenPlane(program)) << "the ring should tumble again";
    EXPECT_EQ(closeWindow(program), 0);
}

TEST_F(ProgramTest, ColourClearingKeysLeaveAndWipeTrails)
{
    // Taken before any key, while each frame is still wiped, as the yardstick for the trails.
    const Observation cleared = watch(program);
    typeCharacter(program, 'a');
    ASSERT_EQ(waitForNewFrames(program, 30), 30);
    const Observation trails = watch(program);
    // The smallest area with trails is held against the largest without, so the two ranges cannot
    // overlap: if cleared frames light at most 10000, trails must light more than 15000.
    EXPECT_GT(trails.leastLitArea, cleared.mostLitArea * 3 / 2) << "old frames should stay visible";
    typeCharacter(program, 'A');
    waitForNewFrames(program, 5);
    EXPECT_LT(watch(program).mostLitArea, trails.leastLitArea) << "clearing should wipe the trails";
    EXPECT_EQ(closeWindow(program), 0);
}

TEST_F(ProgramTest, DepthClearingKeysFreezeAndReleaseTrails)
{
    // Colour clearing goes off first, so what is drawn stays on the screen and the change between
    // frames comes from newly drawn surfaces.
    typeCharacter(program, 'a');
    waitForNewFrames(program, 10);
    EXPECT_GT(watch(program).leastChange, 5000)
        << "with depth cleared each frame draws over the trails";
    typeCharacter(program, 'd');
    // Every pose comes back after a full turn, a degree a frame, and can then draw nothing nearer.
    ASSERT_EQ(waitForNewFrames(program, 360, 60.0), 360);
    // A frozen picture may still change a little, so the bound is 200 and not 0; the moving one
    // must pass 5000, which keeps the two states well apart.
    EXPECT_LT(watch(program).leastChange, 200) << "with neither cleared only nearer surfaces show";
    typeCharacter(program, 'D');
    waitForNewFrames(program, 10);
    EXPECT_GT(watch(program).leastChange, 5000);
    EXPECT_EQ(closeWindow(program), 0);
}

TEST_F(ProgramTest, OtherKeysChangeNothing)
{
    // Chaos off and trails on, so that any of the three switches flipping would show.
    typeCharacter(program, 'c');
    // Let cleared frames with a flat ring replace the tumbling one before trails keep it.
    ASSERT_EQ(waitForNewFrames(program, 10), 10);
    typeCharacter(program, 'a');
    ASSERT_EQ(waitForNewFrames(program, 30), 30);
    const Observation before = watch(program);
    // None of these is a, c or d in either case, the letters that work the switches.
    for (const char key : {'b', 'B', 'x', 'Z', '1', 'e', 'f'}) typeCharacter(program, key);
    for (const unsigned long keysym :
         {XK_space, XK_Escape, XK_Return, XK_Tab, XK_BackSpace, XK_F1}) {
        typeKeysym(program, keysym);
    }
    waitForNewFrames(program, 10);
    const Observation after = watch(program);
    EXPECT_TRUE(isRunning(program)) << "no key ends the program";
    EXPECT_EQ(after.mostLitBetween, 0) << "chaos mode stayed off";
    // With nothing wiped the lit area stays or grows, so an equal area passes and a smaller one
    // would betray a clear.
    EXPECT_GE(after.leastLitArea, before.leastLitArea) << "the colour buffer is still not cleared";
    EXPECT_GT(after.leastChange, 5000) << "the depth buffer is still cleared";
    EXPECT_EQ(closeWindow(program), 0);
}

TEST_F(ProgramTest, AWideWindowShowsTheCoreRoundAndCentred)
{
    typeCharacter(program, 'c');
    ASSERT_TRUE(resizeWindow(program, 800, 400));
    waitForNewFrames(program, 5);
    expectCoreRoundAndCentred(program, 800, 400);
    EXPECT_EQ(closeWindow(program), 0);
}

}  // namespace
