// What every visitor of the page meets, on any screen from a small phone to a large monitor: the
// canvas whole and square, the texts reachable, the drawing buffer following size and density,
// and the switches worked by touch, mouse and keyboard through the toolkit's keyboard.
// Engine-neutral: pages are opened and driven through browsers(), state read with evaluate.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <string>
#include <tuple>
#include <vector>

#include "facts/program_facts.h"
#include "facts/tolerances.h"
#include "harness/frame.h"
#include "harness/temporary_folder.h"
#include "harness/wait_until.h"
#include "web/browser_launcher.h"
#include "web/page_switches.h"

namespace {

// The switches' least size, in CSS pixels, for a finger.
constexpr double leastTarget = 44.0;
// The canvas's largest side, in CSS pixels: the program's window.
constexpr double largestSide = facts::windowWidth;
// How long a page may take to see a new screen and reshape, times the run's patience.
constexpr double followSeconds = 15.0;

class PageTest : public PageSuite {
protected:
    static std::unique_ptr<PageRun> open(std::optional<Screen> screen)
    {
        PageOptions options = stepped();
        options.screen = screen;
        return openPage(options);
    }
};

struct ScreenCase {
    const char* name;
    Screen screen;
    double side;  // of the canvas, in CSS pixels
    bool beside;  // the texts beside the canvas, else below it
};

// By its name in GoogleTest's and CTest's lists, not its bytes.
// NOLINTNEXTLINE(readability-identifier-naming): the name GoogleTest looks for.
void PrintTo(const ScreenCase& c, std::ostream* out)
{
    *out << c.name;
}

// Every screen a visitor may come with, portrait and landscape: where a 400 x 400 window does
// not fit, the largest square that does; the texts beside it where some 15em are left.
const std::vector<ScreenCase> screenCases{
    {"small_phone_portrait", {320, 568, 2.0, true}, 304, false},
    {"small_phone_landscape", {568, 320, 2.0, true}, 304, true},
    {"phone_portrait", {360, 740, 3.0, true}, 344, false},
    {"phone_landscape", {740, 360, 3.0, true}, 344, true},
    {"tablet_portrait", {768, 1024, 2.0, true}, 400, true},
    {"desktop_small_portrait", {600, 800, 1.0, false}, 400, false},
    {"desktop_small", {800, 600, 1.0, false}, 400, true},
    {"desktop", {1280, 1024, 1.0, false}, 400, true},
    {"laptop_dense", {1280, 800, 2.0, false}, 400, true},
    {"desktop_dense", {1280, 1024, 1.5, false}, 400, true},
    {"monitor_4k", {3840, 2160, 1.0, false}, 400, true},
    {"monitor_4k_portrait", {2160, 3840, 1.0, false}, 400, true},
};

// Holds one measured layout to what the screen case asks.
void expectLaidOutFor(const Json& shown, const ScreenCase& c)
{
    ASSERT_TRUE(shown.is_object());
    const double width = shown["viewport"][0].get<double>();
    const double height = shown["viewport"][1].get<double>();
    const Json& canvas = shown["canvas"];
    EXPECT_NEAR(canvas["width"].get<double>(), canvas["height"].get<double>(), 0.5) << "square";
    EXPECT_NEAR(canvas["width"].get<double>(), c.side, 0.5) << "as large as fits, up to 400";
    EXPECT_LE(canvas["width"].get<double>(), largestSide);
    EXPECT_GE(canvas["left"].get<double>(), 0.0) << "cut at the left";
    EXPECT_LE(canvas["right"].get<double>(), width) << "cut at the right";
    EXPECT_GE(canvas["top"].get<double>(), 0.0) << "cut at the top";
    EXPECT_LE(canvas["bottom"].get<double>(), height) << "cut at the bottom";
    EXPECT_LE(shown["scrollWidth"].get<double>(), width) << "the page is wider than the screen";

    // The drawing buffer has the screen's pixels, and the program's reshape handler has had them.
    const double density = shown["density"].get<double>();
    EXPECT_EQ(density, c.screen.devicePixelRatio);
    const int pixels = static_cast<int>(std::lround(c.side * density));
    EXPECT_EQ(shown["buffer"], Json::array({pixels, pixels})) << "at " << density << " dppx";
    EXPECT_EQ(shown["glViewport"], Json::array({0, 0, pixels, pixels}));

    ASSERT_EQ(shown["texts"].size(), 1u);
    const Json& texts = shown["texts"][0];
    EXPECT_EQ(texts["text"], std::string(facts::instructions));
    EXPECT_EQ(texts["shownText"], std::string(facts::instructions)) << "shown as written";
    EXPECT_EQ(texts["clipped"], false) << "a line runs out of its box";
    const Json& words = texts["box"];
    EXPECT_GE(words["left"].get<double>(), 0.0);
    EXPECT_LE(words["right"].get<double>(), width) << "the texts are cut at the right";
    EXPECT_LE(shown["textsEndAtTheBottom"].get<double>(), height)
        << "the end of the texts cannot be scrolled to";
    EXPECT_NE(shown["viewportOverflow"], "hidden") << "the page cannot be scrolled";
    EXPECT_NE(shown["viewportOverflow"], "clip") << "the page cannot be scrolled";
    if (c.beside) {
        EXPECT_GE(words["left"].get<double>(), canvas["right"].get<double>()) << "beside";
        EXPECT_LT(words["top"].get<double>(), canvas["bottom"].get<double>()) << "beside";
    } else {
        EXPECT_GE(words["top"].get<double>(), canvas["bottom"].get<double>()) << "below";
    }

    // A switch for each of the program's, and the pause.
    ASSERT_EQ(shown["controls"].size(), facts::switchKeys.size() + 1);
    for (const Json& button : shown["controls"]) {
        EXPECT_GE(button["width"].get<double>(), leastTarget) << button.dump();
        EXPECT_GE(button["height"].get<double>(), leastTarget) << button.dump();
        EXPECT_GE(button["left"].get<double>(), 0.0) << button.dump();
        EXPECT_LE(button["right"].get<double>(), width) << button.dump();
        EXPECT_EQ(button["clipped"], false) << "a word runs out of its button " << button.dump();
    }
}

// Every screen in every engine, a case each: a pair the engine cannot show is skipped, saying why.
class PageOnEveryScreen
    : public testing::TestWithParam<std::tuple<const BrowserLauncher*, ScreenCase>> {};

TEST_P(PageOnEveryScreen, ShowsTheWholeCanvasTheTextsAndTheSwitches)
{
    const BrowserLauncher& browser = *std::get<0>(GetParam());
    const ScreenCase& c = std::get<1>(GetParam());
    if (c.screen.mobile) SKIP_UNLESS_ON_PAGE(browser, PageNeed::mobile);
    if (c.screen.devicePixelRatio != 1.0) SKIP_UNLESS_ON_PAGE(browser, PageNeed::densityChange);
    PageOptions options;
    options.steppedFrames = true;
    options.screen = c.screen;
    const std::unique_ptr<PageRun> page = browser.open(options);
    ASSERT_TRUE(page->started()) << page->failure();
    page->step(1);
    const Json shown = page->evaluate(pageScript("measure_layout.js"));
    ASSERT_TRUE(shown.is_object()) << page->lastError();
    ASSERT_NO_FATAL_FAILURE(expectLaidOutFor(shown, c));
    EXPECT_EQ(page->standardError(), "");
}

INSTANTIATE_TEST_SUITE_P(Browsers, PageOnEveryScreen,
                         testing::Combine(testing::ValuesIn(browsers()),
                                          testing::ValuesIn(screenCases)),
                         [](const testing::TestParamInfo<PageOnEveryScreen::ParamType>& info) {
                             return std::string(std::get<1>(info.param).name) + "_" +
                                    std::get<0>(info.param)->name();
                         });

class PageLayout : public PageTest {};

// Waits until the page has laid itself out for this screen case: the buffer then follows.
Json laidOutFor(PageRun& page, const ScreenCase& c)
{
    Json shown;
    const int pixels = static_cast<int>(std::lround(c.side * c.screen.devicePixelRatio));
    waitUntil(
        [&] {
            page.step(1);
            shown = page.evaluate(pageScript("measure_layout.js"));
            return shown.is_object() && shown["buffer"] == Json::array({pixels, pixels}) &&
                   shown["glViewport"] == Json::array({0, 0, pixels, pixels});
        },
        followSeconds * page.patience(), 0.05);
    return shown;
}

TEST_P(PageLayout, TheBufferAndTheReshapeHandlerFollowEveryChangeOfDensity)
{
    // A zoom or a move to another screen after load: only the density changes, not the CSS box.
    SKIP_UNLESS_ON_PAGE(engine(), PageNeed::densityChange);
    const std::unique_ptr<PageRun> page = open(Screen{1280, 1024, 1.0, false});
    ASSERT_TRUE(page->started()) << page->failure();
    for (const double density : {2.0, 1.5, 3.0, 1.25, 1.0}) {
        SCOPED_TRACE("at " + std::to_string(density) + " dppx");
        const ScreenCase c{"", {1280, 1024, density, false}, 400, true};
        ASSERT_TRUE(page->setScreen(c.screen));
        ASSERT_NO_FATAL_FAILURE(expectLaidOutFor(laidOutFor(*page, c), c));
        // The next density would only wait as long again for what did not follow this one.
        if (HasFailure()) return;
        // Drawn whole at the new size: the core in the middle of the buffer, as the reshape
        // handler sets the camera for it.
        page->step(1);
        const Frame frame = page->captureWithCount().frame;
        ASSERT_EQ(frame.width(), static_cast<int>(std::lround(400 * density)));
        const Pixel centre = frame.at(frame.width() / 2, frame.height() / 2);
        EXPECT_GT(centre.red, 150) << "the orange core should sit at the centre";
    }
    EXPECT_EQ(page->standardError(), "");
}

TEST_P(PageLayout, TheCanvasAndTheTextsFollowTheWindowsSizeAndRotation)
{
    SKIP_UNLESS_ON_PAGE(engine(), PageNeed::mobile);
    // A window resized on a desktop, then a phone turned from portrait to landscape and back.
    const std::unique_ptr<PageRun> page = open(Screen{1280, 1024, 1.0, false});
    ASSERT_TRUE(page->started()) << page->failure();
    const std::vector<ScreenCase> changes{
        {"narrower", {600, 800, 1.0, false}, 400, false},
        {"lower", {900, 300, 1.0, false}, 284, true},
        {"phone", {360, 740, 2.0, true}, 344, false},
        {"phone turned", {740, 360, 2.0, true}, 344, true},
        {"phone turned back", {360, 740, 2.0, true}, 344, false},
        {"wide again", {1280, 1024, 1.0, false}, 400, true},
    };
    for (const ScreenCase& c : changes) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(page->setScreen(c.screen));
        ASSERT_NO_FATAL_FAILURE(expectLaidOutFor(laidOutFor(*page, c), c));
        if (HasFailure()) return;
    }
    EXPECT_EQ(page->standardError(), "");
}

TEST_P(PageLayout, OnASlowPhoneItPaintsAtOnceAndNothingMovesAsTheProgramStarts)
{
    SKIP_UNLESS_ON_PAGE(engine(), PageNeed::slowPhone);
    // The page as it loads, its frames as the browser runs them, on the phone that Lighthouse's
    // mobile preset emulates.
    PageOptions options;
    options.screen = Screen{412, 823, 1.75, true};
    options.slowPhone = true;
    const std::unique_ptr<PageRun> page = openPage(options);
    ASSERT_TRUE(page->started()) << page->failure();
    // Whatever the start moves, it moves within its first frames.
    ASSERT_GE(page->waitForNewFrames(10, followSeconds * page->patience()), 10);
    const Json shown = page->evaluate(pageScript("page_load.js"));
    ASSERT_TRUE(shown.is_object() && shown["firstPaint"].is_number() &&
                shown["firstFrame"].is_number())
        << page->lastError() << shown;
    // Else the program started before anything showed, and nothing could have moved.
    ASSERT_LT(shown["firstPaint"].get<double>(), shown["firstFrame"].get<double>()) << shown;
    EXPECT_EQ(shown["blocking"], Json::array()) << "held its first paint back";
    double score = 0.0;
    for (const Json& shift : shown["shifts"]) score += shift["score"].get<double>();
    EXPECT_LT(score, tolerance::pageLoadLayoutShift) << shown["shifts"].dump(2);
    EXPECT_EQ(page->standardError(), "");
}

INSTANTIATE_TEST_SUITE_P(Browsers, PageLayout, testing::ValuesIn(browsers()), browserName);

std::string activeElement(PageRun& page)
{
    const Json active = page.evaluate(
        "(() => { const e = document.activeElement;"
        " return e.tagName.toLowerCase() + (e.dataset && e.dataset.key ? ':' + e.dataset.key : '')"
        " + (e.id && e.tagName !== 'CANVAS' ? '#' + e.id : '')"
        " + (e.getAttribute('href') ? ':' + e.getAttribute('href') : ''); })()");
    return active.is_string() ? active.get<std::string>() : page.lastError();
}

class PageSwitches : public PageTest {};

TEST_P(PageSwitches, TappedSwitchesDrawWhatTheirKeysDraw)
{
    SKIP_UNLESS_ON_PAGE(engine(), PageNeed::touch);
    SKIP_UNLESS_ON_PAGE(engine(), PageNeed::mobile);
    const Screen phone{360, 740, 2.0, true};
    const std::unique_ptr<PageRun> tapped = open(phone);
    const std::unique_ptr<PageRun> keyed = open(phone);
    ASSERT_TRUE(tapped->started()) << tapped->failure();
    ASSERT_TRUE(keyed->started()) << keyed->failure();
    tapped->step(30);
    keyed->step(30);
    ASSERT_NO_FATAL_FAILURE(expectSwitchesShown(*tapped, {}));

    // Colour clearing and chaos off: trails pile up and the ring lies flat.
    ASSERT_TRUE(tapped->tap(switchOf('a'))) << tapped->lastError();
    ASSERT_TRUE(tapped->tap(switchOf('c'))) << tapped->lastError();
    keyed->typeCharacter('a');
    keyed->typeCharacter('c');
    ASSERT_NO_FATAL_FAILURE(expectSwitchesShown(*tapped, facts::afterKeys("ac")));
    ASSERT_NO_FATAL_FAILURE(expectSwitchesShown(*keyed, facts::afterKeys("ac")));
    EXPECT_EQ(activeElement(*tapped), "canvas") << "a tapped switch hands the keys back";
    const Frame before = tapped->capture();
    ASSERT_NO_FATAL_FAILURE(expectTheSameFrames(*tapped, *keyed, {1, 10, 40}));
    EXPECT_GT(tapped->capture().countLit(), before.countLit() * tolerance::trailsGrowth) << "no trails";

    // Keys and taps mixed: what each switch shows follows both.
    keyed->typeCharacter('A');
    ASSERT_TRUE(tapped->tap(switchOf('a')));
    tapped->typeCharacter('D');
    ASSERT_TRUE(keyed->tap(switchOf('d')));
    ASSERT_NO_FATAL_FAILURE(expectSwitchesShown(*tapped, facts::afterKeys("dc")));
    ASSERT_NO_FATAL_FAILURE(expectSwitchesShown(*keyed, facts::afterKeys("dc")));
    ASSERT_NO_FATAL_FAILURE(expectTheSameFrames(*tapped, *keyed, {1, 10, 40}));
    EXPECT_EQ(tapped->standardError(), "");
    EXPECT_EQ(tapped->standardOutput(), facts::instructions);
}

TEST_P(PageSwitches, TabReachesEverySwitchAndEnterOrSpaceWorksIt)
{
    const Screen desktop{1280, 1024, 1.0, false};
    const std::unique_ptr<PageRun> switched = open(desktop);
    const std::unique_ptr<PageRun> keyed = open(desktop);
    ASSERT_TRUE(switched->started()) << switched->failure();
    ASSERT_TRUE(keyed->started()) << keyed->failure();
    switched->step(30);
    keyed->step(30);
    ASSERT_EQ(activeElement(*switched), "canvas");

    // From the canvas through every switch and the pause to the page's README, and back.
    std::vector<std::string> order;
    order.reserve(facts::switchKeys.size() + 2);
    for (const facts::SwitchKey& k : facts::switchKeys) order.push_back(std::string("button:") + k.lower);
    order.insert(order.end(), {"button#pause", "a:README.txt"});
    for (const std::string& expected : order) {
        switched->typeKey(Key::tab, {});
        EXPECT_EQ(activeElement(*switched), expected);
    }
    const std::string first(1, facts::switchKeys.front().lower);
    const std::string last(1, facts::switchKeys.back().lower);
    switched->typeKey(Key::tab, {true, false});
    switched->typeKey(Key::tab, {true, false});
    EXPECT_EQ(activeElement(*switched), "button:" + last) << "Shift+Tab goes back";

    // Each press works its switch once, and stays on it; none reaches the program twice.
    switched->typeKey(Key::enter, {});
    ASSERT_NO_FATAL_FAILURE(expectSwitchesShown(*switched, facts::afterKeys(last)));
    switched->typeKey(Key::space, {});
    ASSERT_NO_FATAL_FAILURE(expectSwitchesShown(*switched, facts::afterKeys("")));
    switched->typeKey(Key::space, {});
    EXPECT_EQ(activeElement(*switched), "button:" + last);
    for (std::size_t back = 1; back < facts::switchKeys.size(); ++back) {
        switched->typeKey(Key::tab, {true, false});
    }
    switched->typeKey(Key::enter, {});
    // A key typed with a switch focused is the page's, not the program's.
    switched->typeCharacter(last[0]);
    keyed->typeCharacter(last[0]);
    keyed->typeCharacter(first[0]);
    ASSERT_NO_FATAL_FAILURE(expectSwitchesShown(*switched, facts::afterKeys(first + last)));
    ASSERT_NO_FATAL_FAILURE(expectSwitchesShown(*keyed, facts::afterKeys(first + last)));
    ASSERT_NO_FATAL_FAILURE(expectTheSameFrames(*switched, *keyed, {1, 10, 40}));
    EXPECT_EQ(switched->standardError(), "");
}

TEST_P(PageSwitches, TheSwitchesShowOnlyTheKeysTheProgramGets)
{
    // GLUT hands no key held with Ctrl or Alt to the program: no switch may say it flipped.
    const std::unique_ptr<PageRun> page = open(Screen{1280, 1024, 1.0, false});
    ASSERT_TRUE(page->started()) << page->failure();
    page->step(5);
    for (const char key : {'x', 'b', 'B', '1'}) page->typeCharacter(key);
    page->press("a", "KeyA", 'A', "", {false, true});
    page->press("c", "KeyC", 'C', "", {false, true});
    page->evaluate(
        "document.querySelector('canvas').dispatchEvent(new KeyboardEvent('keydown',"
        " {key: 'd', code: 'KeyD', keyCode: 68, ctrlKey: true, bubbles: true, cancelable: true}))");
    ASSERT_NO_FATAL_FAILURE(expectSwitchesShown(*page, {}));
    page->typeCharacter('A');
    page->typeCharacter('C');
    page->typeCharacter('c');
    ASSERT_NO_FATAL_FAILURE(expectSwitchesShown(*page, facts::afterKeys("a")));
}

INSTANTIATE_TEST_SUITE_P(Browsers, PageSwitches, testing::ValuesIn(browsers()), browserName);

class PageFromAFile : public PageTest {};

TEST_P(PageFromAFile, SaysHowToServeItsFolder)
{
    // The page's own folder, and a copy in one whose name a file address has to escape.
    const TemporaryFolder elsewhere;
    const std::string escaped = elsewhere.file("a folder, with spaces and ünïcödé");
    std::filesystem::copy(pageFolder(), escaped, std::filesystem::copy_options::recursive);
    for (const std::string& from : {pageFolder(), escaped}) {
        SCOPED_TRACE(from);
        PageOptions options;
        options.fromFileAddress = true;
        options.folder = from;
        const std::unique_ptr<PageRun> page = engine().open(options);
        ASSERT_TRUE(page->started()) << page->failure();
        // It either runs, or says in words how to open it.
        const Json shown = page->evaluate(
            "(() => { const c = document.querySelector('canvas');"
            " return [document.body.innerText, c.getClientRects().length > 0]; })()");
        ASSERT_TRUE(shown.is_array()) << page->lastError();
        const std::string words = shown[0].get<std::string>();
        // The folder it was opened from (WebKit's is a copy, with the probe first), as the system
        // writes it: nothing of its address's escapes left.
        const std::string folder = std::filesystem::canonical(page->servedFolder()).string();
        // The README's command, with the folder named so that it works from any directory.
        EXPECT_NE(words.find("python3 -m http.server --bind 127.0.0.1 --directory \"" + folder +
                             "\" 8612"),
                  std::string::npos)
            << words;
        EXPECT_EQ(words.find('%'), std::string::npos) << words;
        EXPECT_NE(words.find("open http://127.0.0.1:8612/"), std::string::npos) << words;
        EXPECT_EQ(shown[1], false) << "no black square that will never draw";
        EXPECT_EQ(page->standardOutput(), "") << "the program did not start";
    }
}

TEST_P(PageFromAFile, TheServedPageLinksToItsReadme)
{
    const std::unique_ptr<PageRun> page = open(std::nullopt);
    ASSERT_TRUE(page->started()) << page->failure();
    const Json link = page->evaluate(
        "(async () => { const a = Array.from(document.links).find(l =>"
        " new URL(l.href).pathname.endsWith('/README.txt'));"
        " if (!a) return null; const r = await fetch(a.href);"
        " const beside = new URL('README.txt', location.href).href;"
        " return [a.href === beside, a.getClientRects().length > 0, r.status]; })()");
    ASSERT_TRUE(link.is_array()) << "no link to README.txt: " << page->lastError();
    EXPECT_EQ(link[0], true) << "beside the page";
    EXPECT_EQ(link[1], true) << "shown";
    EXPECT_EQ(link[2], 200) << "README.txt is not beside the page";
}

INSTANTIATE_TEST_SUITE_P(Browsers, PageFromAFile, testing::ValuesIn(browsers()), browserName);

}  // namespace
