#include <gtest/gtest.h>

#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <random>
#include <vector>

#include "facts/program_facts.h"
#include "facts/tolerances.h"
#include "harness/native_launcher.h"
#include "harness/observation.h"
#include "harness/wait_until.h"

namespace {

// The program built here, its X side in reach: storms and held keys speak to the X server
// themselves. Ended after the test, however it ends.
class StormTest : public testing::Test {
protected:
    void SetUp() override
    {
        run = builtProgram().startX({});
        ASSERT_TRUE(run->started()) << run->failure();
        ASSERT_EQ(waitForNewFrames(*run, 2), 2) << "the program draws no new frames";
    }
    void TearDown() override { run.reset(); }

    [[nodiscard]] XClient& x() const { return run->x(); }

    std::unique_ptr<XRun> run;
};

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
std::map<KeyCode, int> deliveredPresses(const XClient& x)
{
    std::map<KeyCode, int> presses;
    XSync(x.display(), False);
    XEvent event;
    while (XCheckWindowEvent(x.display(), x.window(), KeyPressMask, &event) != 0) {
        ++presses[static_cast<KeyCode>(event.xkey.keycode)];
    }
    return presses;
}

KeyCode codeOf(const XClient& x, unsigned long keysym)
{
    return XKeysymToKeycode(x.display(), keysym);
}

// Types 300 presses of each switch key in each case, one more capital of `oddKey`, and 50 of each
// key that acts on nothing, all shuffled: afterwards only `oddKey`'s switch should have flipped.
void typeStorm(const XClient& x, unsigned long oddKey, unsigned seed)
{
    std::vector<Press> table;
    for (const char key : facts::inertCharacters) {
        const auto c = static_cast<unsigned char>(key);
        const std::array<char, 2> name{static_cast<char>(std::tolower(c)), '\0'};
        table.push_back({XStringToKeysym(name.data()), std::isupper(c) != 0, 50});
    }
    for (const Key key : facts::inertKeys) table.push_back({keysymOf(key), false, 50});
    for (const unsigned long key : {XK_a, XK_d, XK_c}) {
        table.push_back({key, false, 300});
        table.push_back({key, true, key == oddKey ? 301 : 300});
    }
    for (const Press& press : shuffledStorm(table, seed)) {
        Modifiers held;
        held.shift = press.shifted;
        x.typeKeysym(press.keysym, held);
    }
}

TEST_F(StormTest, AKeyStormFlipsEachSwitchOncePerPress)
{
    XSelectInput(x().display(), x().window(), KeyPressMask);
    const Observation calm = watch(*run);

    typeStorm(x(), XK_c, 1);
    ASSERT_EQ(waitForNewFrames(*run, 10), 10);
    std::map<KeyCode, int> delivered = deliveredPresses(x());
    EXPECT_EQ(delivered[codeOf(x(), XK_a)], 600);
    EXPECT_EQ(delivered[codeOf(x(), XK_d)], 600);
    EXPECT_EQ(delivered[codeOf(x(), XK_c)], 601);
    const Observation chaosOff = watch(*run);
    EXPECT_EQ(chaosOff.mostLitBetween, 0) << "chaos mode should be off";
    EXPECT_LT(chaosOff.mostLitArea, calm.mostLitArea * tolerance::clearedAreaSpread)
        << "colour clearing should be on";
    EXPECT_GT(chaosOff.leastChange, tolerance::changeOfAnAnimation) << "it should still animate";

    typeStorm(x(), XK_a, 2);
    ASSERT_EQ(waitForNewFrames(*run, 30), 30);
    delivered = deliveredPresses(x());
    EXPECT_EQ(delivered[codeOf(x(), XK_a)], 601);
    const Observation trails = watch(*run);
    EXPECT_GT(trails.leastLitArea, chaosOff.mostLitArea * tolerance::trailsGrowth)
        << "colour clearing should be off";
    EXPECT_GT(trails.leastChange, tolerance::changeOfTheScene) << "depth clearing should be on";

    // The trails hold the storm's tumbling frames; once cleared, the ring must lie flat again.
    run->typeCharacter('a');
    ASSERT_EQ(waitForNewFrames(*run, 5), 5);
    const Observation cleared = watch(*run);
    EXPECT_EQ(cleared.mostLitBetween, 0) << "chaos mode should still be off";
    EXPECT_LT(cleared.mostLitArea, calm.mostLitArea * tolerance::clearedAreaSpread)
        << "colour clearing should be back";
    EXPECT_TRUE(run->isRunning());
    EXPECT_EQ(run->close(), ExitStatus::exitedWith(0));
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
bool takeKeyEvents(const XClient& x, KeyCode key, int& presses)
{
    bool released = false;
    XEvent event;
    while (XCheckWindowEvent(x.display(), x.window(), KeyPressMask | KeyReleaseMask, &event) != 0) {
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
int holdForAnEvenNumberOfPresses(const XClient& x, unsigned long keysym)
{
    Display* display = x.display();
    // With detectable auto-repeat the test's connection sees a release only at the real one.
    Bool detectable = False;
    XkbSetDetectableAutoRepeat(display, True, &detectable);
    XSelectInput(display, x.window(), KeyPressMask | KeyReleaseMask);
    XSetInputFocus(display, x.window(), RevertToParent, CurrentTime);
    const KeyCode key = codeOf(x, keysym);
    int presses = 0;
    for (int hold = 0; hold < 5; ++hold) {
        XTestFakeKeyEvent(display, key, True, CurrentTime);
        XSync(display, False);
        const int before = presses;
        int framesSinceAPress = 0;
        const bool repeated = waitUntil(
            [&] {
                const int pressesSeen = presses;
                takeKeyEvents(x, key, presses);
                const int frames = x.takeDrawnFrames();
                // A frame begun before the program read the press may end after: count from the
                // press on, and want two.
                framesSinceAPress = presses != pressesSeen ? 0 : framesSinceAPress + frames;
                return presses - before >= 2 && presses % 2 == 0 && framesSinceAPress >= 2;
            },
            10.0 * machinePatience());
        if (!repeated) return -1;
        XTestFakeKeyEvent(display, key, False, CurrentTime);
        XSync(display, False);
        if (!waitUntil([&] { return takeKeyEvents(x, key, presses); }, 5.0 * machinePatience())) {
            return -1;
        }
        if (presses % 2 == 0) return presses;
    }
    return -1;
}

TEST_F(StormTest, AHeldKeyFlipsItsSwitchOnEveryRepeat)
{
    // Chaos off, so that the ring's area stays the same while colour clearing is on.
    run->typeCharacter('c');
    ASSERT_EQ(waitForNewFrames(*run, 10), 10);
    const Observation cleared = watch(*run);
    int presses = 0;
    {
        // Slow enough to let go between two repeats: a hold takes about 300 ms for two presses.
        const SlowAutoRepeat slow(x().display(), 300, 400);
        presses = holdForAnEvenNumberOfPresses(x(), XK_a);
    }
    ASSERT_GE(presses, 2) << "the key should have auto-repeated";
    // An even number of flips leaves colour clearing on: no trails build up.
    ASSERT_EQ(waitForNewFrames(*run, 30), 30);
    EXPECT_LT(watch(*run).mostLitArea, cleared.mostLitArea * tolerance::clearedAreaSpread)
        << presses << " presses of 'a', the repeats included, should leave colour clearing on";
    EXPECT_EQ(run->close(), ExitStatus::exitedWith(0));
}

TEST_F(StormTest, AResizeStormEndsDrawnAtTheLastSize)
{
    run->typeCharacter('c');
    std::mt19937 random(3);
    std::uniform_int_distribution<int> width(1, 2000);
    std::uniform_int_distribution<int> height(1, 1500);
    for (int i = 0; i < 300; ++i) {
        const int w = i % 50 == 0 ? 1 : width(random);
        const int h = i % 50 == 25 ? 1 : height(random);
        XResizeWindow(x().display(), x().window(), static_cast<unsigned>(w),
                      static_cast<unsigned>(h));
        XSync(x().display(), False);
        if (i % 10 == 0) pause(0.005);
    }
    ASSERT_TRUE(run->resize({640, 480}));
    EXPECT_EQ(waitForNewFrames(*run, 5), 5) << "it should still animate";
    EXPECT_TRUE(run->isRunning());
    // A missed last reshape would leave the core off centre, squeezed or of another size.
    ASSERT_NO_FATAL_FAILURE(expectCoreRoundAndCentred(*run, 640, 480));
    EXPECT_EQ(run->close(), ExitStatus::exitedWith(0));
}

}  // namespace
