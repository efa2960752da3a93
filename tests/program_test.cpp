#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "support/frame.h"
#include "support/running_program.h"

namespace {

constexpr const char* instructions =
    "\n\nInstructions for QMV612 A3 Ostrel Animation:\n"
    "\n\nUse 'a' or 'A' to toggle the color buffer redrawing\n"
    "\n\nUse 'd' or 'D' to togle the depth buffer\n\n"
    "'c' or 'C' toggles chaos mode\n\n";

// One scene unit at the core's depth, in pixels, for a window this high (60 degrees, eye at 25).
double pixelsPerUnit(int height)
{
    return height / (2.0 * 25.0 * std::tan(30.0 * M_PI / 180.0));
}

// Between the core and the ring: dark for good while the ring stays in the screen plane.
int litBetweenCoreAndRing(const Frame& frame)
{
    const double scale = pixelsPerUnit(frame.height);
    const double cx = frame.width / 2.0;
    const double cy = frame.height / 2.0;
    int lit = 0;
    for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x) {
            const double r = std::hypot(x + 0.5 - cx, y + 0.5 - cy) / scale;
            if (r > 4.6 && r < 6.4 && !frame.at(x, y).isBlack()) ++lit;
        }
    }
    return lit;
}

int countDifferences(const Frame& a, const Frame& b)
{
    int differences = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i) {
        if (!(a.pixels[i] == b.pixels[i])) ++differences;
    }
    return differences;
}

struct Observation {
    int mostLitBetween = 0;  // most lit pixels seen between core and ring in one frame
    int leastLitArea = 1 << 30;
    int mostLitArea = 0;
    int leastChange = 1 << 30;  // fewest pixels changed between two successive captures
};

Observation watch(const RunningProgram& program, int captures = 24)
{
    Observation seen;
    Frame previous = capture(program);
    for (int i = 0; i < captures; ++i) {
        pause(0.04);
        const Frame frame = capture(program);
        seen.mostLitBetween = std::max(seen.mostLitBetween, litBetweenCoreAndRing(frame));
        seen.leastLitArea = std::min(seen.leastLitArea, frame.countLit());
        seen.mostLitArea = std::max(seen.mostLitArea, frame.countLit());
        seen.leastChange = std::min(seen.leastChange, countDifferences(previous, frame));
        previous = frame;
    }
    return seen;
}

class ProgramTest : public testing::Test {
protected:
    void SetUp() override
    {
        program = startProgram();
        ASSERT_NE(program.window, 0u) << "the window never appeared";
    }
    void TearDown() override { cleanUp(program); }

    RunningProgram program;
};

TEST(ProgramOutput, FourTextsAreThereBeforeTheWindowAndNothingFollows)
{
    for (const OutputTo output : {OutputTo::file, OutputTo::pipe}) {
        SCOPED_TRACE(output == OutputTo::file ? "stdout to a file" : "stdout to a pipe");
        RunningProgram program = startProgram(output);
        ASSERT_NE(program.window, 0u) << "the window never appeared";
        EXPECT_EQ(program.outputAtFirstSight, instructions);
        pause(0.3);
        EXPECT_EQ(closeWindow(program), 0);
        EXPECT_EQ(readOutput(program), instructions);
        cleanUp(program);
    }
}

TEST_F(ProgramTest, OpensATitledWindowOf400By400)
{
    XWindowAttributes attributes{};
    XGetWindowAttributes(program.display, program.window, &attributes);
    EXPECT_EQ(attributes.width, 400);
    EXPECT_EQ(attributes.height, 400);
    char* name = nullptr;
    ASSERT_NE(XFetchName(program.display, program.window, &name), 0);
    EXPECT_STREQ(name, "QMV612 - Skelvane");
    XFree(name);
    EXPECT_GT(capture(program).countLit(), 5000) << "the scene should be drawn";
}

TEST_F(ProgramTest, ClosingTheWindowEndsTheProgramWithStatusZero)
{
    pause(0.2);
    EXPECT_EQ(closeWindow(program), 0);
}

TEST_F(ProgramTest, ChaosKeysTiltAndFlattenTheRing)
{
    EXPECT_GT(watch(program).mostLitBetween, 0) << "chaos mode is on at start";
    typeCharacter(program, 'c');
    EXPECT_EQ(watch(program).mostLitBetween, 0) << "the ring should stay in the screen plane";
    typeCharacter(program, 'C');
    EXPECT_GT(watch(program).mostLitBetween, 0) << "the ring should tumble again";
    EXPECT_EQ(closeWindow(program), 0);
}

TEST_F(ProgramTest, ColourClearingKeysLeaveAndWipeTrails)
{
    const Observation cleared = watch(program);
    typeCharacter(program, 'a');
    pause(0.5);
    const Observation trails = watch(program);
    EXPECT_GT(trails.leastLitArea, cleared.mostLitArea * 3 / 2) << "old frames should stay visible";
    typeCharacter(program, 'A');
    pause(0.2);
    EXPECT_LT(watch(program).mostLitArea, trails.leastLitArea) << "clearing should wipe the trails";
    EXPECT_EQ(closeWindow(program), 0);
}

TEST_F(ProgramTest, DepthClearingKeysFreezeAndReleaseTrails)
{
    typeCharacter(program, 'a');
    pause(0.3);
    EXPECT_GT(watch(program).leastChange, 5000)
        << "with depth cleared each frame draws over the trails";
    typeCharacter(program, 'd');
    pause(0.3);
    EXPECT_LT(watch(program).leastChange, 200) << "with neither cleared only nearer surfaces show";
    typeCharacter(program, 'D');
    pause(0.3);
    EXPECT_GT(watch(program).leastChange, 5000);
    EXPECT_EQ(closeWindow(program), 0);
}

TEST_F(ProgramTest, OtherKeysChangeNothing)
{
    // Chaos off and trails on, so that any of the three switches flipping would show.
    typeCharacter(program, 'c');
    // Let cleared frames with a flat ring replace the tumbling one before trails keep it.
    pause(0.2);
    typeCharacter(program, 'a');
    pause(0.5);
    const Observation before = watch(program);
    for (const char key : {'b', 'B', 'x', 'Z', '1', 'e', 'f'}) typeCharacter(program, key);
    for (const unsigned long keysym :
         {XK_space, XK_Escape, XK_Return, XK_Tab, XK_BackSpace, XK_F1}) {
        typeKeysym(program, keysym);
    }
    pause(0.2);
    const Observation after = watch(program);
    EXPECT_TRUE(isRunning(program)) << "no key ends the program";
    EXPECT_EQ(after.mostLitBetween, 0) << "chaos mode stayed off";
    EXPECT_GE(after.leastLitArea, before.leastLitArea) << "the colour buffer is still not cleared";
    EXPECT_GT(after.leastChange, 5000) << "the depth buffer is still cleared";
    EXPECT_EQ(closeWindow(program), 0);
}

TEST_F(ProgramTest, AWideWindowShowsTheCoreRoundAndCentred)
{
    typeCharacter(program, 'c');
    ASSERT_TRUE(resizeWindow(program, 800, 400));
    pause(0.3);
    // Over many frames the core turns through every pose, whose widest extents match across and up.
    int left = 800, right = 0, top = 400, bottom = 0;
    for (int i = 0; i < 24; ++i) {
        const Frame frame = capture(program);
        ASSERT_EQ(frame.width, 800);
        ASSERT_EQ(frame.height, 400);
        const double reach = 4.6 * pixelsPerUnit(frame.height);
        for (int y = 0; y < frame.height; ++y) {
            for (int x = 0; x < frame.width; ++x) {
                if (frame.at(x, y).isBlack() || std::hypot(x + 0.5 - 400, y + 0.5 - 200) > reach)
                    continue;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
        pause(0.03);
    }
    const double width = right - left + 1;
    const double height = bottom - top + 1;
    EXPECT_NEAR(width / height, 1.0, 0.08) << width << " x " << height;
    EXPECT_NEAR((left + right) / 2.0, 399.5, 3.0);
    EXPECT_NEAR((top + bottom) / 2.0, 199.5, 3.0);
    EXPECT_EQ(closeWindow(program), 0);
}

}  // namespace
