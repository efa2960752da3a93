// Every inability an engine's row declares, tried through its driver all the same: the attempt
// must be refused by the protocol, or be made with the page showing that it did not take effect.
// A row that says its engine cannot do what it can would otherwise only skip the cases that show
// it can, and the run would pass; here it fails.

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "facts/program_facts.h"
#include "harness/temporary_folder.h"
#include "harness/wait_until.h"
#include "web/browser_launcher.h"
#include "web/screen_reader.h"

namespace {

// What a need's attempt came to: whether the engine met it, and what the page or the protocol
// showed either way.
struct Tried {
    bool met = false;
    std::string shown;
};

// Desktop screens of two densities other than 1.
constexpr Screen denseScreen{640, 480, 2.0, false};
constexpr Screen lessDenseScreen{640, 480, 1.5, false};
// A phone's viewport at density 1, so that only the phone is tried, not the density; turned, as
// MiniBrowser's window could not be given the upright one (390 x 844).
constexpr Screen phoneScreen{844, 390, 1.0, true};
// A round trip of the network slowed as a phone's is at least this long: the driver asks for
// 562.5 ms (Lighthouse's mobile preset), a page served on 127.0.0.1 takes a few.
constexpr double slowedRoundTripMilliseconds = 400.0;
// How long Orca must say nothing for a step to count as heard whole, and how long a step may
// take, each times the machine's patience.
constexpr double quietSeconds = 2.0;
constexpr double stepSeconds = 20.0;

std::string shown(const Json& value)
{
    return value.is_null() ? "nothing" : value.dump();
}

// What the driver said of a refusal, if it said anything.
std::string said(const std::string& error)
{
    return error.empty() ? "" : " (" + error + ")";
}

// The harness's tiny page (page_scripts/tiny_page.html) in the folder, opened stepped.
std::unique_ptr<PageRun> openTiny(const BrowserLauncher& engine, const std::string& folder,
                                  PageOptions options = {})
{
    options.steppedFrames = true;
    options.folder = folder;
    return engine.open(options);
}

// A tap on an element arrives as a touch's pointer events, not a mouse's.
void tryTouch(const BrowserLauncher& engine, const std::string& tiny, Tried& tried)
{
    const auto page = openTiny(engine, tiny);
    ASSERT_TRUE(page->started()) << page->failure();
    if (!page->tap("#target")) {
        tried = {false, "the tap was refused: " + page->lastError()};
        return;
    }
    const Json touches = page->evaluate("touches");
    tried = {touches == Json::array({{"pointerdown", "touch"}, {"pointerup", "touch"}}),
             "the page saw " + shown(touches)};
}

// Opened on a screen of density 2, then moved to one of 1.5: the page sees each.
void tryDensityChange(const BrowserLauncher& engine, const std::string& tiny, Tried& tried)
{
    PageOptions options;
    options.screen = denseScreen;
    const auto page = openTiny(engine, tiny, options);
    ASSERT_TRUE(page->started()) << page->failure();
    const Json opened = page->evaluate("devicePixelRatio");
    const bool changed = page->setScreen(lessDenseScreen);
    const std::string refused = said(page->lastError());
    const Json now = page->evaluate("devicePixelRatio");
    tried = {opened == denseScreen.devicePixelRatio && changed &&
                 now == lessDenseScreen.devicePixelRatio,
             "opened at 2, the page saw " + shown(opened) + "; moved to 1.5" + refused +
                 ", it saw " + shown(now)};
}

// Opened as a phone: the phone's viewport, with touch points.
void tryMobile(const BrowserLauncher& engine, const std::string& tiny, Tried& tried)
{
    PageOptions options;
    options.screen = phoneScreen;
    const auto page = openTiny(engine, tiny, options);
    if (!page->started()) {
        tried = {false, "no page opened as a phone: " + page->failure()};
        return;
    }
    const Json seen = page->evaluate("[innerWidth, innerHeight, navigator.maxTouchPoints > 0]");
    tried = {seen == Json::array({phoneScreen.width, phoneScreen.height, true}),
             "the page saw [innerWidth, innerHeight, touch points] " + shown(seen)};
}

// The heap's size told, after a collection.
void tryJavaScriptHeap(const BrowserLauncher& engine, const std::string& tiny, Tried& tried)
{
    const auto page = openTiny(engine, tiny);
    ASSERT_TRUE(page->started()) << page->failure();
    const std::optional<double> heap = page->javaScriptHeap();
    tried = {heap.has_value() && *heap > 0,
             heap ? "the heap holds " + std::to_string(*heap) + " bytes"
                  : "no heap's size came back" + said(page->lastError())};
}

// An element's states read from the accessibility tree.
void tryAccessibleStates(const BrowserLauncher& engine, const std::string& tiny, Tried& tried)
{
    const auto page = openTiny(engine, tiny);
    ASSERT_TRUE(page->started()) << page->failure();
    const Json found = page->accessible("#tiny", "img", "");
    tried = {found.is_object() && found["states"].is_object(),
             found.is_object() ? "the tree told " + found.dump()
                               : "the tree told nothing: " + page->lastError()};
}

// Opened for a visitor whose system asks for reduced motion: the page's media query matches.
void tryReducedMotion(const BrowserLauncher& engine, const std::string& tiny, Tried& tried)
{
    PageOptions options;
    options.reducedMotion = true;
    const auto page = openTiny(engine, tiny, options);
    ASSERT_TRUE(page->started()) << page->failure();
    const Json reduced = page->evaluate("matchMedia('(prefers-reduced-motion: reduce)').matches");
    tried = {reduced == true, "prefers-reduced-motion: reduce matched: " + shown(reduced)};
}

// A WebGL context lost through WEBGL_lose_context.
void tryContextLoss(const BrowserLauncher& engine, const std::string& tiny, Tried& tried)
{
    const auto page = openTiny(engine, tiny);
    ASSERT_TRUE(page->started()) << page->failure();
    const Json lost = page->evaluate(
        "(() => { const gl = document.createElement('canvas').getContext('webgl');"
        " const lose = gl && gl.getExtension('WEBGL_lose_context');"
        " if (!lose) return 'no WEBGL_lose_context'; lose.loseContext(); return gl.isContextLost();"
        " })()");
    tried = {lost == true, "the context lost: " + shown(lost)};
}

// The layout shifts a page makes reported, and the page opened with its network slowed as a
// phone's: a fetch from it takes a slowed round trip at least.
void trySlowPhone(const BrowserLauncher& engine, const std::string& tiny, Tried& tried)
{
    const auto plain = openTiny(engine, tiny);
    ASSERT_TRUE(plain->started()) << plain->failure();
    const Json shifts =
        plain->evaluate("PerformanceObserver.supportedEntryTypes.includes('layout-shift')");
    PageOptions options;
    options.slowPhone = true;
    const auto slowed = openTiny(engine, tiny, options);
    Json roundTrip;
    if (slowed->started()) {
        roundTrip = slowed->evaluate(
            "(async () => { const start = performance.now();"
            " await fetch(location.href + '?again', {cache: 'no-store'});"
            " return performance.now() - start; })()");
    }
    tried = {shifts == true && roundTrip.is_number() &&
                 roundTrip.get<double>() >= slowedRoundTripMilliseconds,
             "layout shifts reported: " + shown(shifts) + "; slowed, " +
                 (slowed->started() ? "a fetch took " + shown(roundTrip) + " ms"
                                    : "no page opened: " + slowed->failure())};
}

// Orca, reading the page through AT-SPI, says the canvas's name once the keyboard reaches it, and
// a switch's letter typed there works the program and is said.
void tryScreenReader(const BrowserLauncher& engine, const std::string& /*tiny*/, Tried& tried)
{
    DisplayKeyboard keyboard;  // first, so that it sees every window the browser shows
    const ScreenReader reader;
    ASSERT_TRUE(reader.ready()) << reader.failure();
    ASSERT_TRUE(keyboard.connected());
    PageOptions options;
    options.screenReaderEnvironment = reader.browserEnvironment();
    const auto page = engine.open(options);
    ASSERT_TRUE(page->started()) << page->failure();
    ASSERT_TRUE(keyboard.takeTheShownWindow()) << "no browser window shown";
    const double patience = machinePatience();
    const auto heardWhole = [&] {
        reader.waitForQuiet(quietSeconds * patience, stepSeconds * patience);
    };
    heardWhole();
    const std::size_t before = reader.said().size();
    // Away to the first switch and back to the canvas, as page_heard_test.cpp hears it.
    std::string focused;
    for (const bool shift : {false, true}) {
        keyboard.type("Tab", shift);
        heardWhole();
        focused +=
            " " +
            shown(page->evaluate("document.activeElement.id || document.activeElement.tagName"));
    }
    const Json name =
        page->evaluate("document.getElementById('canvas').getAttribute('aria-label')");
    ASSERT_TRUE(name.is_string() && !name.get<std::string>().empty()) << page->lastError();
    // Then a switch's letter on the canvas: met only if it works the program and is said.
    keyboard.type(std::string(1, facts::switchKeys.front().lower), false);
    heardWhole();
    const Json change = page->evaluate("document.querySelector('[role=status]').textContent");
    const std::string changed = change.is_string() ? change.get<std::string>() : "";
    const std::vector<std::string> said = reader.said();
    std::string heard;
    bool named = false;
    bool changeSaid = false;
    for (std::size_t i = before; i < said.size(); ++i) {
        heard += "\n  '" + said[i] + "'";
        named = named || said[i].find(name.get<std::string>()) != std::string::npos;
        changeSaid = changeSaid || (!changed.empty() && said[i].find(changed) != std::string::npos);
    }
    tried = {named && changeSaid, "the keys took the page's focus to" + focused +
                                      "; the status says " + change.dump() + "; Orca said, of " +
                                      name.dump() +
                                      " and the change:" + (heard.empty() ? " nothing" : heard)};
}

// The browser's own answer on the page as an app to install, and the network cut for the page.
void tryInstalling(const BrowserLauncher& engine, const std::string& tiny, Tried& tried)
{
    const auto page = engine.open(PageOptions{});
    ASSERT_TRUE(page->started()) << page->failure();
    const Json found = page->installability();
    tried.shown = found.is_object() ? "the browser answered " + found.dump()
                                    : "no answer on installing: " + page->lastError();
    // A page without a service worker, so that only the network can answer its fetch.
    const auto cut = openTiny(engine, tiny);
    ASSERT_TRUE(cut->started()) << cut->failure();
    const bool asked = cut->setOffline(true);
    const std::string refused = said(cut->lastError());
    const Json fetched = cut->evaluate(
        "fetch(location.href + '?again', {cache: 'no-store'}).then(() => 'fetched', () => 'cut')");
    tried.shown += asked ? "; the network cut, a fetch was " + shown(fetched)
                         : "; the network not cut" + refused;
    tried.met = found.is_object() && asked && fetched == "cut";
}

// How each need is tried, in pageNeeds' order.
struct Trial {
    PageNeed need;
    void (*attempt)(const BrowserLauncher& engine, const std::string& tiny, Tried& tried);
};

constexpr std::array<Trial, pageNeeds.size()> trials{{
    {PageNeed::touch, tryTouch},
    {PageNeed::densityChange, tryDensityChange},
    {PageNeed::mobile, tryMobile},
    {PageNeed::javaScriptHeap, tryJavaScriptHeap},
    {PageNeed::accessibleStates, tryAccessibleStates},
    {PageNeed::reducedMotion, tryReducedMotion},
    {PageNeed::contextLoss, tryContextLoss},
    {PageNeed::slowPhone, trySlowPhone},
    {PageNeed::screenReader, tryScreenReader},
    {PageNeed::installing, tryInstalling},
}};

constexpr bool triesEveryNeed()
{
    for (std::size_t i = 0; i < pageNeeds.size(); ++i) {
        if (trials[i].need != pageNeeds[i]) return false;
    }
    return true;
}
static_assert(triesEveryNeed(), "a trial for every page need, in pageNeeds' order");

// One inability of one engine's row.
struct Declared {
    const BrowserLauncher* engine;
    ::PageInability inability;
};

// NOLINTNEXTLINE(readability-identifier-naming): the name GoogleTest looks for.
void PrintTo(const Declared& declared, std::ostream* out)
{
    *out << declared.engine->name() << " " << nameOf(declared.inability.need);
}

std::vector<Declared> everyDeclaredInability()
{
    std::vector<Declared> all;
    for (const BrowserLauncher* engine : browsers()) {
        for (const ::PageInability& inability : engine->row().cannot)
            all.push_back({engine, inability});
    }
    return all;
}

// Named for what it holds to the table: each of its inabilities.
class PageInability : public testing::TestWithParam<Declared> {};

TEST_P(PageInability, IsReal)
{
    const Declared& declared = GetParam();
    const Trial* trial = nullptr;
    for (const Trial& each : trials) {
        if (each.need == declared.inability.need) trial = &each;
    }
    ASSERT_NE(trial, nullptr);
    const TemporaryFolder tiny;
    ASSERT_FALSE(tiny.path().empty());
    std::ofstream(tiny.file("index.html"), std::ios::binary) << pageScript("tiny_page.html");
    Tried tried;
    ASSERT_NO_FATAL_FAILURE(trial->attempt(*declared.engine, tiny.path(), tried));
    EXPECT_FALSE(tried.met) << declared.engine->name() << "'s row says \""
                            << declared.inability.because << "\", but it can: " << tried.shown;
    if (!tried.met) std::cout << "Not met: " << tried.shown << "\n";
}

INSTANTIATE_TEST_SUITE_P(Browsers, PageInability, testing::ValuesIn(everyDeclaredInability()),
                         [](const testing::TestParamInfo<Declared>& info) {
                             return info.param.engine->name() + "_" +
                                    std::string(nameOf(info.param.inability.need));
                         });

}  // namespace
