// What the page gives a visitor with a screen reader, a keyboard alone or a setting for reduced
// motion, and one whose GPU takes the context away: the canvas and the switches named in the
// accessibility tree, a scan that finds nothing at WCAG 2.2 A and AA, the keys with the canvas
// alone, each change said once, a pause, and the animation going on when the context comes back.

#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>
#include <tuple>

#include "facts/program_facts.h"
#include "harness/files.h"
#include "harness/wait_until.h"
#include "web/browser_launcher.h"
#include "web/page_switches.h"

namespace {

// How long a page may take to come back after its context is given back, times its patience.
constexpr double comeBackSeconds = 30.0;

class PageAccess : public PageSuite {};

TEST_P(PageAccess, TheCanvasAndTheSwitchesAreNamedInTheAccessibilityTree)
{
    const auto page = openPage();
    ASSERT_TRUE(page->started()) << page->failure();
    page->step(5);
    // A group in a toolbar, where a screen reader hands its letters on (page_heard_test.cpp).
    const Json canvas = page->accessible("canvas", "group", "Skelvane");
    ASSERT_TRUE(canvas.is_object()) << page->lastError();
    EXPECT_EQ(canvas["matches"], true) << "the canvas named Skelvane, a group";
    EXPECT_EQ(page->evaluate("document.getElementById('canvas').parentElement.getAttribute('role')"),
              "toolbar");
    for (const facts::SwitchKey& k : facts::switchKeys) {
        const SwitchShown shown = switchShown(*page, k.lower);
        SCOPED_TRACE(shown.name);
        EXPECT_TRUE(namesWhatItSwitches(shown.name, k));
        EXPECT_EQ(shown.shortcut, std::string(1, k.lower)) << "its key, as a shortcut";
        const Json button = page->accessible(switchOf(k.lower), "button", shown.name);
        ASSERT_TRUE(button.is_object()) << page->lastError();
        EXPECT_EQ(button["matches"], true) << "a button named " << shown.name;
    }
}

TEST_P(PageAccess, TheTreeTellsTheScenesDescriptionAndEachSwitchsState)
{
    SKIP_UNLESS_ON_PAGE(engine(), PageNeed::accessibleStates);
    const auto page = openPage();
    ASSERT_TRUE(page->started()) << page->failure();
    page->step(5);
    page->typeCharacter('c');
    const facts::Switches modes = facts::afterKeys("c");
    const Json canvas = page->accessible("canvas", "group", "Skelvane");
    ASSERT_TRUE(canvas.is_object() && canvas["states"].is_object()) << page->lastError();
    const std::string description = canvas["states"]["description"];
    EXPECT_NE(description.find("A spinning orange sphere pierced by a red cube, inside a ring of " +
                               std::to_string(facts::orbiterCount) + " orbiters"),
              std::string::npos)
        << description;
    for (const facts::SwitchKey& k : facts::switchKeys) {
        const bool on = modes[k.flips];
        const SwitchShown shown = switchShown(*page, k.lower);
        SCOPED_TRACE(shown.name);
        const Json button = page->accessible(switchOf(k.lower), "button", shown.name);
        ASSERT_TRUE(button.is_object() && button["states"].is_object()) << page->lastError();
        EXPECT_EQ(button["states"]["pressed"], on);
        EXPECT_EQ(button["states"]["keyShortcuts"], std::string(1, k.lower));
        // The modes are the switches' to tell: a description that changed with every key would
        // be read again whole after it.
        EXPECT_EQ(description.find(shown.name), std::string::npos) << description;
    }
}

TEST_P(PageAccess, AScanFindsNothingAtWcagLevelsAAndAAOrInBestPractice)
{
    const auto page = openPage();
    ASSERT_TRUE(page->started()) << page->failure();
    page->step(5);
    // Once the program runs: a scan skips disabled controls, as the switches are before.
    ASSERT_EQ(switchShown(*page, 'a').disabled, false);
    const Json loaded = page->evaluate(readFile(WEB_AXE_SCRIPT) + "; typeof axe");
    ASSERT_EQ(loaded, "object") << page->lastError();
    const Json violations = page->evaluate(
        "axe.run(document, {runOnly: {type: 'tag', values: ['wcag2a', 'wcag2aa', 'wcag21a',"
        " 'wcag21aa', 'wcag22aa', 'best-practice']}}).then(r => r.violations.map(v =>"
        " [v.id, v.help, v.nodes.map(n => n.target.join(' '))]))");
    ASSERT_TRUE(violations.is_array()) << page->lastError();
    EXPECT_EQ(violations, Json::array()) << violations.dump(2);
}

TEST_P(PageAccess, TheKeysWorkTheProgramOnlyWhileTheCanvasHasTheKeyboard)
{
    const auto page = openPage();
    ASSERT_TRUE(page->started()) << page->failure();
    page->step(5);
    // Elsewhere on the page, the letters are the page's own: the link, a switch, nothing.
    for (const char* elsewhere :
         {"document.querySelector('#about a').focus()", "document.querySelector('#pause').focus()",
          "document.activeElement.blur()"}) {
        SCOPED_TRACE(elsewhere);
        page->evaluate(elsewhere);
        for (const facts::SwitchKey& k : facts::switchKeys) page->typeCharacter(k.lower);
        ASSERT_NO_FATAL_FAILURE(expectSwitchesShown(*page, {}));
    }
    page->evaluate("document.querySelector('canvas').focus()");
    page->typeCharacter('c');
    ASSERT_NO_FATAL_FAILURE(expectSwitchesShown(*page, facts::afterKeys("c")));
}

// Works a control of the page from the keyboard: focused, then Enter, and the keyboard back
// to the canvas.
void pressControl(PageRun& page, const std::string& selector)
{
    page.evaluate("document.querySelector('" + selector + "').focus()");
    page.typeKey(Key::enter, {});
    page.evaluate("document.querySelector('canvas').focus()");
}

TEST_P(PageAccess, EachChangeOfAModeIsSaidOnceAndPolitely)
{
    const auto page = openPage();
    ASSERT_TRUE(page->started()) << page->failure();
    page->step(5);
    const auto said = [&] {
        const Json text = page->evaluate(
            "(() => { const s = document.querySelector('[role=status]');"
            " return [s.textContent, s.getAttribute('aria-live') || 'polite']; })()");
        return text.is_array() ? text : Json::array({page->lastError(), ""});
    };
    EXPECT_EQ(said()[0], "") << "nothing said before a change";
    EXPECT_EQ(said()[1], "polite");
    for (const facts::SwitchKey& k : facts::switchKeys) {
        const std::string name = switchShown(*page, k.lower).name;
        SCOPED_TRACE(name);
        page->typeCharacter(k.upper);
        EXPECT_EQ(said()[0], name + " off") << "by its key";
        // By its switch worked from the keyboard, the switch's own state says it, as it changes
        // under the keyboard; said again, it would be said twice.
        pressControl(*page, switchOf(k.lower));
        EXPECT_EQ(switchShown(*page, k.lower).pressed, "true");
        EXPECT_EQ(said()[0], name + " off") << "said by the status region too";
        if (HasFailure()) return;
    }
}

TEST_P(PageAccess, ATappedSwitchsChangeIsSaidOnce)
{
    SKIP_UNLESS_ON_PAGE(engine(), PageNeed::touch);
    SKIP_UNLESS_ON_PAGE(engine(), PageNeed::mobile);
    PageOptions options = stepped();
    options.screen = Screen{360, 740, 2.0, true};
    const auto page = openPage(options);
    ASSERT_TRUE(page->started()) << page->failure();
    page->step(5);
    for (const facts::SwitchKey& k : facts::switchKeys) {
        const std::string name = switchShown(*page, k.lower).name;
        SCOPED_TRACE(name);
        ASSERT_TRUE(page->tap(switchOf(k.lower))) << page->lastError();
        EXPECT_EQ(page->evaluate("document.querySelector('[role=status]').textContent"),
                  name + " off");
    }
}

std::string pauseSays(PageRun& page)
{
    const Json said = page.evaluate("document.getElementById('pause').textContent");
    return said.is_string() ? said.get<std::string>() : page.lastError();
}

TEST_P(PageAccess, PauseHoldsTheLoopAndPlayGoesOnWithWhatTheSwitchesChanged)
{
    const auto paused = openPage();
    const auto plain = openPage();
    ASSERT_TRUE(paused->started()) << paused->failure();
    ASSERT_TRUE(plain->started()) << plain->failure();
    paused->step(30);
    plain->step(30);
    EXPECT_EQ(pauseSays(*paused), "Pause");
    pressControl(*paused, "#pause");
    EXPECT_EQ(pauseSays(*paused), "Play");
    const int frames = paused->frameCount();
    const Frame held = paused->capture();
    // Neither the idle handler's step nor a redisplay: no frame asked for at all.
    EXPECT_EQ(paused->step(20), frames) << "the loop ran while paused";
    // A switch still works, and shows in the frames once the animation goes on.
    paused->typeCharacter('c');
    plain->typeCharacter('c');
    ASSERT_NO_FATAL_FAILURE(expectSwitchesShown(*paused, facts::afterKeys("c")));
    EXPECT_EQ(paused->step(5), frames);
    EXPECT_EQ(compare(held, paused->capture()).differing, 0) << "drawn while paused";
    pressControl(*paused, "#pause");
    EXPECT_EQ(pauseSays(*paused), "Pause");
    ASSERT_NO_FATAL_FAILURE(expectTheSameFrames(*paused, *plain, {1, 10}));
    EXPECT_EQ(paused->standardError(), "");
}

TEST_P(PageAccess, UnderReducedMotionItStartsPausedOnItsFirstFrameSayingSo)
{
    SKIP_UNLESS_ON_PAGE(engine(), PageNeed::reducedMotion);
    PageOptions options = stepped();
    options.reducedMotion = true;
    const auto page = openPage(options);
    ASSERT_TRUE(page->started()) << page->failure();
    EXPECT_EQ(page->evaluate("matchMedia('(prefers-reduced-motion: reduce)').matches"), true);
    EXPECT_EQ(page->step(10), 1) << "the first frame, and no other";
    EXPECT_GT(page->capture().countLit(), 0) << "the first frame drawn";
    EXPECT_EQ(pauseSays(*page), "Play");
    const Json motion = page->evaluate(
        "(() => { const m = document.getElementById('motion');"
        " return [m.innerText, m.getClientRects().length > 0]; })()");
    ASSERT_TRUE(motion.is_array()) << page->lastError();
    EXPECT_NE(motion[0].get<std::string>().find("reduced motion"), std::string::npos) << motion;
    EXPECT_EQ(motion[1], true) << "said where it shows";
    // Play, one action away.
    pressControl(*page, "#pause");
    EXPECT_EQ(page->step(10), 11);
    EXPECT_EQ(page->standardError(), "");
}

// What the page says of a lost context, and whether its controls can be worked.
struct Lost {
    bool said = false;
    bool controlsDisabled = false;
};

Lost lostShown(PageRun& page)
{
    const Json shown = page.evaluate(
        "(() => { const l = document.getElementById('lost');"
        " return [!l.hidden && /lost its GPU context/.test(l.innerText),"
        " Array.from(document.querySelectorAll('#controls button')).every(b => b.disabled)];"
        " })()");
    if (!shown.is_array()) return {};
    return {shown[0].get<bool>(), shown[1].get<bool>()};
}

// A moment the GPU takes the context away at: before the program runs (as the probe takes it, in
// the first load of the page, or in the one that a context given back starts anew), or once the
// program runs, after the visitor has changed two modes and paused.
struct LossCase {
    const char* name;
    ContextLossAt beforeItRuns;
    bool whileItRuns;
};

// NOLINTNEXTLINE(readability-identifier-naming): the name GoogleTest looks for.
void PrintTo(const LossCase& c, std::ostream* out)
{
    *out << c.name;
}

constexpr std::array<LossCase, 4> lossCases{{
    {"BeforeTheScript", {ContextLoss::beforeTheScript, 1}, false},
    {"BeforeTheProgram", {ContextLoss::beforeTheProgram, 1}, false},
    {"WhileItRuns", {}, true},
    {"WhileItStartsAgain", {ContextLoss::beforeTheProgram, 2}, true},
}};

// The keys the visitor types before a loss while the program runs.
constexpr const char* keysBeforeTheLoss = "ca";

class PageContextLoss
    : public testing::TestWithParam<std::tuple<const BrowserLauncher*, LossCase>> {};

// Waits until the page says its context is lost, then expects the controls off and nothing run:
// not a pass of the loop, not even one asked for.
void expectTheLossSaidAndNothingRun(PageRun& page)
{
    Lost lost;
    waitUntil(
        [&] {
            lost = lostShown(page);
            return lost.said;
        },
        comeBackSeconds * page.patience(), 0.05);
    EXPECT_TRUE(lost.said) << "the page says nothing of the lost context";
    EXPECT_TRUE(lost.controlsDisabled) << "the controls still look live";
    const int frames = page.frameCount();
    EXPECT_EQ(page.step(20), frames) << "the loop ran on the lost context";
    EXPECT_EQ(page.evaluate("__skelvaneProbe.waiting()"), 0) << "a pass asked for";
    EXPECT_EQ(page.standardError(), "");
}

// Gives the context back, and waits until the page, loaded anew, has the program again: its
// controls live, in a load after this one.
bool giveBackAndWaitForTheProgram(PageRun& page)
{
    const Json load = page.evaluate("__skelvaneProbe.load");
    page.evaluate("__skelvaneProbe.contextLoss.restoreContext(); true");
    return waitUntil(
        [&] {
            const Json running = page.evaluate(
                "typeof __skelvaneProbe !== 'undefined' && __skelvaneProbe.load > " + load.dump() +
                " && document.readyState === 'complete' && (!document.getElementById('lost')"
                ".hidden || !document.querySelector('#switches button').disabled)");
            return running.is_boolean() && running.get<bool>();
        },
        comeBackSeconds * page.patience(), 0.1);
}

TEST_P(PageContextLoss, IsSaidRunsNothingAndTheProgramGoesOnAsItWasWhenItIsBack)
{
    const BrowserLauncher& browser = *std::get<0>(GetParam());
    const LossCase& c = std::get<1>(GetParam());
    SKIP_UNLESS_ON_PAGE(browser, PageNeed::contextLoss);
    PageOptions options;
    options.steppedFrames = true;
    options.loseContext = c.beforeItRuns;
    const auto page = browser.open(options);
    std::string keys;
    bool paused = false;
    if (c.whileItRuns) {
        ASSERT_TRUE(page->started()) << page->failure();
        page->step(10);
        for (const char* k = keysBeforeTheLoss; *k != '\0'; ++k) page->typeCharacter(*k);
        keys = keysBeforeTheLoss;
        pressControl(*page, "#pause");
        paused = true;
        ASSERT_EQ(page->evaluate("__skelvaneProbe.contextLoss.loseContext(); true"), true)
            << page->lastError();
    } else {
        ASSERT_FALSE(page->started()) << "the program drew on a lost context";
    }
    ASSERT_NO_FATAL_FAILURE(expectTheLossSaidAndNothingRun(*page));
    ASSERT_TRUE(giveBackAndWaitForTheProgram(*page)) << "the page did not come again";
    if (c.beforeItRuns.load > 1) {
        // Lost again as the page starts anew: said again, and still nothing run.
        ASSERT_NO_FATAL_FAILURE(expectTheLossSaidAndNothingRun(*page));
        ASSERT_TRUE(giveBackAndWaitForTheProgram(*page)) << "the page did not come again";
    }
    ASSERT_FALSE(lostShown(*page).said);
    ASSERT_NO_FATAL_FAILURE(expectSwitchesShown(*page, facts::afterKeys(keys)));
    EXPECT_EQ(pauseSays(*page), paused ? "Play" : "Pause");
    // Paused, it shows its first frame and goes no further; playing, it goes on.
    EXPECT_EQ(page->step(10), paused ? 1 : 10);
    EXPECT_GT(page->capture().countLit(), facts::windowWidth * facts::windowHeight / 20)
        << "drawn again";
    // Said a moment after the page has loaded again.
    EXPECT_TRUE(waitUntil(
        [&] {
            const Json said =
                page->evaluate("document.querySelector('[role=status]').textContent");
            return said.is_string() && !said.get<std::string>().empty();
        },
        comeBackSeconds * page->patience(), 0.05))
        << "its return unsaid";
    EXPECT_EQ(page->standardError(), "");
}

INSTANTIATE_TEST_SUITE_P(Browsers, PageContextLoss,
                         testing::Combine(testing::ValuesIn(browsers()),
                                          testing::ValuesIn(lossCases)),
                         [](const testing::TestParamInfo<PageContextLoss::ParamType>& info) {
                             return std::string(std::get<1>(info.param).name) + "_" +
                                    std::get<0>(info.param)->name();
                         });

INSTANTIATE_TEST_SUITE_P(Browsers, PageAccess, testing::ValuesIn(browsers()), browserName);

}  // namespace
