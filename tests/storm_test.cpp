#include <gtest/gtest.h>

#include <X11/XKBlib.h>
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
    XEvent event;
    while (XCheckWindowEvent(program.display, program.window, KeyPressMask, &event)) {
        ++presses[static_cast<KeyCode>(event.xkey.keycode)];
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

    // The trails hold the storm's tumbling frames; once cleared, the ring must lie flat again.
    typeCharacter(program, 'a');
    waitForNewFrames(program, 5);
    const Observation cleared = watch(program);
    EXPECT_EQ(cleared.mostLitBetween, 0) << "chaos mode should still be off";
    EXPECT_LT(cleared.mostLitArea, calm.mostLitArea * 13 / 10) << "colour clearing should be back";
    EXPECT_TRUE(isRunning(program));
    EXPECT_EQ(closeWindow(program), 0);
}

// Slows the X server's auto-repeat for as long as it lives, then puts back the rate it found.
class SlowAutoRepeat {
public:
    SlowAutoRepeat(Display* display, unsigned delayMs, unsigned intervalMs) : display_(display)
    {
        saved_ = XkbGetAutoRepeatRate(display_, XkbUseCoreKbd, &delay_, &interval_) != 0;
        XkbSetAutoRepeatRate(display_, XkbUseCoreKbd, delayMs, intervalMs);
        XSync(display_, False);
    }
    ~SlowAutoRepeat()
    {
        if (saved_) XkbSetAutoRepeatRate(display_, XkbUseCoreKbd, delay_, interval_);
        XSync(display_, False);
    }
    SlowAutoRepeat(const SlowAutoRepeat&) = delete;
    SlowAutoRepeat& operator=(const SlowAutoRepeat&) = delete;

private:
    Display* display_;
    bool saved_ = false;
    unsigned delay_ = 0, interval_ = 0;
};

// Key presses and releases of this key that the server has delivered to the test's connection
// since last asked, the presses counted into `presses`; whether the key's release was among them.
bool takeKeyEvents(const RunningProgram& program, KeyCode key, int& presses)
{
    bool released = false;
    XEvent event;
    while (
        XCheckWindowEvent(program.display, program.window, KeyPressMask | KeyReleaseMask, &event)) {
        if (event.xkey.keycode != key) continue;
        if (event.type == KeyPress) ++presses;
        if (event.type == KeyRelease) released = true;
    }
    return released;
}

// Holds the key down until the server has delivered an even number of presses, at least two, and
// the program has drawn two frames since the last of them, so that it has taken every repeat while
// the key was still down (the toolkit tells a repeat from a press by asking the server whether the
// key is down). Then lets go, and holds again should a repeat have slipped in before the release.
// Returns the presses delivered, or -1 if the server stopped delivering them.
int holdForAnEvenNumberOfPresses(const RunningProgram& program, unsigned long keysym)
{
    // With detectable auto-repeat the test's connection sees a release only at the real one.
    Bool detectable = False;
    XkbSetDetectableAutoRepeat(program.display, True, &detectable);
    XSelectInput(program.display, program.window, KeyPressMask | KeyReleaseMask);
    XSetInputFocus(program.display, program.window, RevertToParent, CurrentTime);
    const KeyCode key = codeOf(program, keysym);
    int presses = 0;
    for (int hold = 0; hold < 5; ++hold) {
        XTestFakeKeyEvent(program.display, key, True, CurrentTime);
        XSync(program.display, False);
        const int before = presses;
        int framesSinceAPress = 0;
        for (int polls = 0; presses - before < 2 || presses % 2 == 1 || framesSinceAPress < 2;
             ++polls) {
            if (polls > 5000) return -1;
            pause(0.002);
            const int pressesSeen = presses;
            takeKeyEvents(program, key, presses);
            const int frames = takeDrawnFrames(program);
            // A frame begun before the program read the press may end after: count from the
            // press on, and want two.
            framesSinceAPress = presses != pressesSeen ? 0 : framesSinceAPress + frames;
        }
        XTestFakeKeyEvent(program.display, key, False, CurrentTime);
        XSync(program.display, False);
        for (int polls = 0; !takeKeyEvents(program, key, presses); ++polls) {
            if (polls > 2500) return -1;
            pause(0.002);
        }
        if (presses % 2 == 0) return presses;
    }
    return -1;
}

TEST_F(ProgramTest, AHeldKeyFlipsItsSwitchOnEveryRepeat)
{
    // Chaos off, so that the ring's area stays the same while colour clearing is on.
    typeCharacter(program, 'c');
    ASSERT_EQ(waitForNewFrames(program, 10), 10);
    const Observation cleared = watch(program);
    int presses = 0;
    {
        // Slow enough to let go between two repeats: a hold takes about 300 ms for two presses.
        const SlowAutoRepeat slow(program.display, 300, 400);
        presses = holdForAnEvenNumberOfPresses(program, XK_a);
    }
    ASSERT_GE(presses, 2) << "the key should have auto-repeated";
    // An even number of flips leaves colour clearing on: no trails build up.
    ASSERT_EQ(waitForNewFrames(program, 30), 30);
    EXPECT_LT(watch(program).mostLitArea, cleared.mostLitArea * 13 / 10)
        << presses << " presses of 'a', the repeats included, should leave colour clearing on";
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
