#include <gtest/gtest.h>

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <map>
#include <random>
#include <vector>

#include "support/observation.h"
#include "support/program_fixture.h"
#include "support/running_program.h"

namespace {

struct Press {
    unsigned long keysym;
    bool shifted;
    int times;
};

// Every press of the table, in an order shuffled with a fixed seed.
std::vector<Press> shuffledStorm(const std::vector<Press>& table, unsigned seed)
{
    std::vector<Press> storm;
    for (const Press& press : table)
        storm.insert(storm.end(), press.times, {press.keysym, press.shifted, 1});
    std::shuffle(storm.begin(), storm.end(), std::mt19937(seed));
    return storm;
}

// Key presses the X server delivered to the program's window, by key code, since last asked.
std::map<KeyCode, int> deliveredPresses(const RunningProgram& program)
{
    std::map<KeyCode, int> presses;
    XSync(program.display, False);
    while (XPending(program.display) > 0) {
        XEvent event;
        XNextEvent(program.display, &event);
        if (event.type == KeyPress) ++presses[static_cast<KeyCode>(event.xkey.keycode)];
    }
    return presses;
}

KeyCode codeOf(const RunningProgram& program, unsigned long keysym)
{
    return XKeysymToKeycode(program.display, keysym);
}

// Types 300 presses of each switch key in each case, one more capital of `oddKey`, and 700 presses
// of keys that act on nothing, all shuffled: afterwards only `oddKey`'s switch should have flipped.
void typeStorm(const RunningProgram& program, unsigned long oddKey, unsigned seed)
{
    std::vector<Press> table = {
        {XK_b, false, 100},      {XK_b, true, 100},      {XK_x, false, 100},
        {XK_1, false, 100},      {XK_space, false, 100}, {XK_Escape, false, 100},
        {XK_Return, false, 100},
    };
    for (const unsigned long key : {XK_a, XK_d, XK_c}) {
        table.push_back({key, false, 300});
        table.push_back({key, true, key == oddKey ? 301 : 300});
    }
    for (const Press& press : shuffledStorm(table, seed)) {
        typeKeysym(program, press.keysym, press.shifted);
    }
}

TEST_F(ProgramTest, AKeyStormFlipsEachSwitchOncePerPress)
{
    XSelectInput(program.display, program.window, KeyPressMask);
    const Observation calm = watch(program);

    typeStorm(program, XK_c, 1);
    waitForNewFrames(program, 10);
    std::map<KeyCode, int> delivered = deliveredPresses(program);
    EXPECT_EQ(delivered[codeOf(program, XK_a)], 600);
    EXPECT_EQ(delivered[codeOf(program, XK_d)], 600);
    EXPECT_EQ(delivered[codeOf(program, XK_c)], 601);
    const Observation chaosOff = watch(program);
    EXPECT_EQ(chaosOff.mostLitBetween, 0) << "chaos mode should be off";
    EXPECT_LT(chaosOff.mostLitArea, calm.mostLitArea * 13 / 10) << "colour clearing should be on";
    EXPECT_GT(chaosOff.leastChange, 1000) << "it should still animate";

    typeStorm(program, XK_a, 2);
    waitForNewFrames(program, 30);
    delivered = deliveredPresses(program);
    EXPECT_EQ(delivered[codeOf(program, XK_a)], 601);
    const Observation trails = watch(program);
    EXPECT_GT(trails.leastLitArea, chaosOff.mostLitArea * 3 / 2) << "colour clearing should be off";
    EXPECT_GT(trails.leastChange, 5000) << "depth clearing should be on";

    // Held down, 'd' repeats; every repeat is one more press.
    const KeyCode d = codeOf(program, XK_d);
    XTestFakeKeyEvent(program.display, d, True, CurrentTime);
    XSync(program.display, False);
    pause(1.5);
    XTestFakeKeyEvent(program.display, d, False, CurrentTime);
    pause(0.3);  // depth clearing may now be off and the picture still: no frames to wait for
    const int repeats = deliveredPresses(program)[d];
    ASSERT_GT(repeats, 1) << "the key should have auto-repeated";
    const Observation held = watch(program);
    if (repeats % 2 == 1) {
        EXPECT_LT(held.leastChange, 200) << repeats << " presses should leave depth clearing off";
    } else {
        EXPECT_GT(held.leastChange, 5000) << repeats << " presses should leave depth clearing on";
    }

    // The trails hold the storm's tumbling frames; once cleared, the ring must lie flat again.
    typeCharacter(program, 'a');
    waitForNewFrames(program, 5);
    const Observation cleared = watch(program);
    EXPECT_EQ(cleared.mostLitBetween, 0) << "chaos mode should still be off";
    EXPECT_LT(cleared.mostLitArea, calm.mostLitArea * 13 / 10) << "colour clearing should be back";
    EXPECT_TRUE(isRunning(program));
    EXPECT_EQ(closeWindow(program), 0);
}

TEST_F(ProgramTest, AResizeStormEndsDrawnAtTheLastSize)
{
    typeCharacter(program, 'c');
    std::mt19937 random(3);
    std::uniform_int_distribution<int> width(1, 2000);
    std::uniform_int_distribution<int> height(1, 1500);
    for (int i = 0; i < 300; ++i) {
        const int w = i % 50 == 0 ? 1 : width(random);
        const int h = i % 50 == 25 ? 1 : height(random);
        XResizeWindow(program.display, program.window, static_cast<unsigned>(w),
                      static_cast<unsigned>(h));
        XSync(program.display, False);
        if (i % 10 == 0) pause(0.005);
    }
    ASSERT_TRUE(resizeWindow(program, 640, 480));
    EXPECT_EQ(waitForNewFrames(program, 5), 5) << "it should still animate";
    EXPECT_TRUE(isRunning(program));
    // A missed last reshape would leave the core off centre, squeezed or of another size.
    expectCoreRoundAndCentred(program, 640, 480);
    EXPECT_EQ(closeWindow(program), 0);
}

}  // namespace
