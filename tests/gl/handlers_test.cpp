/*
 * Calls handleKey and advanceAngle directly and checks what they leave in the global
 * animationState, which handlers and tests share. Expected switch values come from the facts, and
 * stateWith and switchesOf carry them to and from the program's fields, matched by lower-case key.
 * Tests on the fixture start from a reset record, while the start-up test reads a copy taken
 * before main runs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "facts/program_facts.h"
#include "gl/program_state.h"
#include "shell/animation_state.h"
#include "shell/handlers.h"

namespace {

// The record as the process starts, before any test has touched it: it is constant-initialised.
const AnimationState stateAtStart = animationState;

class HandlersTest : public testing::Test {
protected:
    // The handlers change a global, so without this reset a test would start from whatever the
    // previous one left.
    void SetUp() override { animationState = stateWith(facts::Switches{}); }
};

TEST(HandlersStart, StartsWithEverySwitchSetAndAngleZero)
{
    EXPECT_EQ(stateAtStart.angle, 0.0f);
    EXPECT_EQ(switchesOf(stateAtStart), facts::Switches{});
}

TEST(ProgramSwitches, AreTheFactsSwitchesKeyForKeyEachOnAtStartAsTheFactsSay)
{
    EXPECT_EQ(switchKeys.size(), facts::switchKeys.size()) << "switches the facts do not know";
    // Fields already claimed by earlier rows, as member pointers, so two keys sharing one field
    // are caught.
    std::vector<bool AnimationState::*> fields;
    for (const SwitchKey& row : switchKeys) {
        SCOPED_TRACE(std::string(1, static_cast<char>(row.lower)));
        const auto* const fact = std::find_if(
            facts::switchKeys.begin(), facts::switchKeys.end(),
            [&](const facts::SwitchKey& k) { return static_cast<unsigned char>(k.lower) == row.lower; });
        // Has to be an ASSERT: the lines below dereference the row found.
        ASSERT_NE(fact, facts::switchKeys.end()) << "the program switches on a key the facts do not";
        EXPECT_EQ(row.upper, static_cast<unsigned char>(fact->upper));
        EXPECT_EQ(row.onAtStart, facts::Switches{}[fact->flips]);
        EXPECT_EQ(std::count(fields.begin(), fields.end(), row.flag), 0) << "a field two keys flip";
        fields.push_back(row.flag);
    }
}

TEST_F(HandlersTest, OnlyTheSwitchKeysActAndEachFlipsItsOwnSwitch)
{
    // Counts in an int, since an unsigned char would wrap from 255 to 0 and the loop would never
    // end.
    for (int value = 0; value < 256; ++value) {
        const auto key = static_cast<unsigned char>(value);
        // An angle other than zero, so that a key resetting it would show.
        const AnimationState before = stateWith(facts::Switches{}, 42.0f);
        animationState = before;
        handleKey(key, 17, 23);

        const facts::Switches expected = facts::afterKey(facts::Switches{}, key);
        const facts::Switches actual = switchesOf(animationState);
        for (const facts::SwitchKey& k : facts::switchKeys) {
            EXPECT_EQ(actual[k.flips], expected[k.flips]) << "key " << value << ", " << k.name;
        }
        // A key the facts give no switch changes nothing of the program's, whatever its table.
        if (expected == facts::Switches{}) {
            // Goes through the program's own table because switchesOf reads only the fields the
            // facts name.
            for (const SwitchKey& row : switchKeys) {
                EXPECT_EQ(animationState.*row.flag, before.*row.flag) << "key " << value;
            }
        }
        EXPECT_EQ(animationState.angle, 42.0f) << "key " << value;
    }
}

TEST_F(HandlersTest, LowerThenUpperCaseRestoresEachSwitch)
{
    for (const facts::SwitchKey& pair : facts::switchKeys) {
        const auto lower = static_cast<unsigned char>(pair.lower);
        const auto upper = static_cast<unsigned char>(pair.upper);
        bool AnimationState::*const field = fieldOf(pair.flips);
        const bool atStart = facts::Switches{}[pair.flips];
        animationState = stateWith(facts::Switches{});
        handleKey(lower, 0, 0);
        EXPECT_EQ(animationState.*field, !atStart) << pair.lower;
        handleKey(upper, 0, 0);
        EXPECT_EQ(animationState.*field, atStart) << pair.upper;
        // An odd number of presses, as key repeat delivers them, leaves it flipped.
        for (int press = 0; press < 7; ++press) handleKey(upper, 0, 0);
        EXPECT_EQ(animationState.*field, !atStart) << pair.upper;
    }
}

TEST_F(HandlersTest, EachIdleCallAdvancesTheAngleAStepAndLeavesTheSwitches)
{
    facts::Switches mixed;
    mixed[facts::Switch::chaos] = !mixed[facts::Switch::chaos];
    animationState = stateWith(mixed);
    // Stops at 359, the last step before the wrap; whole degrees this small are exact in a float,
    // so equality is fair.
    for (int step = 1; step <= 359; ++step) {
        advanceAngle();
        ASSERT_EQ(animationState.angle, static_cast<float>(step * facts::degreesPerFrame));
    }
    EXPECT_EQ(switchesOf(animationState), mixed);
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
    // ASSERT ends the test at the first bad step instead of reporting millions.
    for (long step = 0; step < steps; ++step) {
        advanceAngle();
        ASSERT_GE(animationState.angle, 0.0f);
        ASSERT_LT(animationState.angle, 360.0f);
    }
    // The steps are 16,777,221, which is 46,603 full turns and 141 over, so the angle ends at 141.
    EXPECT_EQ(animationState.angle, static_cast<float>(steps % 360));
    const float before = animationState.angle;
    advanceAngle();
    EXPECT_NE(animationState.angle, before);
}

}  // namespace
