/*
 * Calls the key and idle handlers directly, with no window, and checks what they leave in the
 * global animationState. Each test starts from a default state set by the fixture, and the key
 * test resets it again for each key. Expected values come from keys written out in the tests or
 * from plain arithmetic on the angle.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "shell/animation_state.h"
#include "shell/handlers.h"

namespace {

struct Switches {
    bool redrawColor, clearDepth, chaos;
};

Switches switchesOf(const AnimationState& state)
{
    return {state.redrawColor, state.clearDepth, state.chaos};
}

// Which switch a key is meant to flip, written out here rather than read from the handler.
Switches expectedAfterOnePress(unsigned char key)
{
    // A key outside the six leaves all three true, the same as the defaults the test starts from.
    Switches s{true, true, true};
    if (key == 'a' || key == 'A') s.redrawColor = false;
    if (key == 'd' || key == 'D') s.clearDepth = false;
    if (key == 'c' || key == 'C') s.chaos = false;
    return s;
}

class HandlersTest : public testing::Test {
protected:
    void SetUp() override { animationState = AnimationState{}; }
};

TEST_F(HandlersTest, StartsWithEverySwitchSetAndAngleZero)
{
    EXPECT_EQ(animationState.angle, 0.0f);
    EXPECT_TRUE(animationState.redrawColor);
    EXPECT_TRUE(animationState.clearDepth);
    EXPECT_TRUE(animationState.chaos);
}

TEST_F(HandlersTest, OnlyTheSixSwitchKeysActAndEachFlipsOneSwitch)
{
    for (int value = 0; value < 256; ++value) {
        const auto key = static_cast<unsigned char>(value);
        animationState = AnimationState{};
        // Not the default, so that a key that resets the angle is noticed as well as one that
        // advances it.
        animationState.angle = 42.0f;
        handleKey(key, 17, 23);

        const Switches expected = expectedAfterOnePress(key);
        const Switches actual = switchesOf(animationState);
        EXPECT_EQ(actual.redrawColor, expected.redrawColor) << "key " << value;
        EXPECT_EQ(actual.clearDepth, expected.clearDepth) << "key " << value;
        EXPECT_EQ(actual.chaos, expected.chaos) << "key " << value;
        EXPECT_EQ(animationState.angle, 42.0f) << "key " << value;
    }
}

TEST_F(HandlersTest, LowerThenUpperCaseRestoresEachSwitch)
{
    const struct {
        unsigned char lower, upper;
        // A pointer to member lets one loop check three fields.
        bool AnimationState::*field;
    } pairs[] = {
        {'a', 'A', &AnimationState::redrawColor},
        {'d', 'D', &AnimationState::clearDepth},
        {'c', 'C', &AnimationState::chaos},
    };
    for (const auto& pair : pairs) {
        animationState = AnimationState{};
        handleKey(pair.lower, 0, 0);
        EXPECT_FALSE(animationState.*pair.field) << pair.lower;
        handleKey(pair.upper, 0, 0);
        EXPECT_TRUE(animationState.*pair.field) << pair.upper;
        // An odd number of presses, as key repeat delivers them, leaves it flipped.
        for (int press = 0; press < 7; ++press) handleKey(pair.upper, 0, 0);
        EXPECT_FALSE(animationState.*pair.field) << pair.upper;
    }
}

TEST_F(HandlersTest, EachIdleCallAdvancesOneDegreeAndLeavesTheSwitches)
{
    // Away from its default, so that a call that resets the state would be caught.
    animationState.chaos = false;
    // Stops at 359 because the next call wraps to 0. Whole numbers this small are exact in a
    // float, so equality is fair.
    for (int step = 1; step <= 359; ++step) {
        advanceAngle();
        ASSERT_EQ(animationState.angle, static_cast<float>(step));
    }
    EXPECT_TRUE(animationState.redrawColor);
    EXPECT_TRUE(animationState.clearDepth);
    EXPECT_FALSE(animationState.chaos);
}

TEST_F(HandlersTest, AngleWrapsAtAFullTurn)
{
    animationState.angle = 358.0f;
    advanceAngle();
    EXPECT_EQ(animationState.angle, 359.0f);
    advanceAngle();
    EXPECT_EQ(animationState.angle, 0.0f);
    advanceAngle();
    EXPECT_EQ(animationState.angle, 1.0f);
}

TEST_F(HandlersTest, AngleKeepsMovingPastWhereAFloatWouldStop)
{
    // 2^24 is where adding 1 to an unwrapped float stops changing it.
    constexpr long steps = (1L << 24) + 5;
    for (long step = 0; step < steps; ++step) {
        advanceAngle();
        // Checked at each step, so the first value out of range ends the test.
        ASSERT_GE(animationState.angle, 0.0f);
        ASSERT_LT(animationState.angle, 360.0f);
    }
    // The loop runs 16777221 times, and 16777221 - 46603 * 360 = 141, so the angle must be 141.
    EXPECT_EQ(animationState.angle, static_cast<float>(steps % 360));
    const float before = animationState.angle;
    advanceAngle();
    EXPECT_NE(animationState.angle, before);
}

}  // namespace
