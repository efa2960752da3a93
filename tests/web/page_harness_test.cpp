// The web harness itself, in every engine, on a tiny page of a few lines: the page driver, the
// server, the probe and the capture. A fault in any of them shows here in seconds; the page's own
// suites (page_test.cpp) would show it only after minutes, and less plainly.

#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <string>

#include "harness/temporary_folder.h"
#include "web/browser_launcher.h"

namespace {

constexpr const char* tinyTitle = "A tiny page";


// Each test gets a fresh fixture, and with it a folder of its own. A page opened in a test body is
// a local there, so it goes before the folder it was served from.
class PageHarness : public PageSuite {
protected:
    void SetUp() override
    {
        // A fatal failure here makes GoogleTest skip the test body, so no page is opened on an
        // empty path.
        ASSERT_FALSE(folder_.path().empty());
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before a browser asks for it.
        std::ofstream(folder_.file("index.html"), std::ios::binary) << pageScript("tiny_page.html");
    }
    // Stepped frames and the folder are set here whatever the caller passed; the caller's other
    // options, such as the screen or WebGL, stay as given.
    [[nodiscard]] std::unique_ptr<PageRun> openTiny(PageOptions options = {}) const
    {
        options.steppedFrames = true;
        options.folder = folder_.path();
        return engine().open(options);
    }

private:
    TemporaryFolder folder_;
};

TEST_P(PageHarness, ReadsTheTitleTheConsoleAndTheDrawingBufferExactly)
{
    const auto page = openTiny();
    ASSERT_TRUE(page->started()) << page->failure();
    std::cout << "Opened in " << page->browserVersion() << "\n";
    EXPECT_EQ(page->title(), tinyTitle);
    EXPECT_EQ(page->standardOutput(), "tiny page up\n");
    EXPECT_EQ(page->standardError(), "");
    EXPECT_EQ(page->outputAtFirstSight(), "tiny page up\n");

    // step() returns the page's total count, not the number just added. The two agree here because
    // no frame ran before: 0 + 3 = 3.
    EXPECT_EQ(page->step(3), 3) << "stepped frames, exactly as many as asked for";
    EXPECT_EQ(page->frameCount(), 3);
    const PageFrame shown = page->captureWithCount();
    EXPECT_EQ(shown.frames, 3);
    // Fatal, as the loop below reads pixels up to (5, 3).
    ASSERT_EQ(shown.frame.width(), 6);
    ASSERT_EQ(shown.frame.height(), 4);
    const Size size = page->size();
    EXPECT_EQ(size.width, 6);
    EXPECT_EQ(size.height, 4);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 6; ++x) {
            Pixel expected{0, 0, 255};
            if (x == 0) expected = Pixel{0, 255, 0};
            // The row is tested after the column, so it wins the corner: (0, 0) is red, (0, 2)
            // green and (3, 2) blue. With one edge marked each way, a capture flipped or mirrored
            // fails: upside down, the red row would be at y = 3.
            if (y == 0) expected = Pixel{255, 0, 0};
            EXPECT_EQ(shown.frame.at(x, y), expected) << "at " << x << "," << y;
        }
    }
}

TEST_P(PageHarness, EvaluatesAwaitsAndSaysWhatRaised)
{
    const auto page = openTiny();
    ASSERT_TRUE(page->started()) << page->failure();
    // The array exists only after 50 ms, so an evaluation that did not wait for the promise could
    // not return it.
    EXPECT_EQ(page->evaluate("new Promise(r => setTimeout(() => r([6 * 7, 'x', true]), 50))"),
              Json::array({42, "x", true}));
    // The outer parentheses make JavaScript read the braces as an object, not as a block of
    // statements.
    EXPECT_EQ(page->evaluate("({a: {b: [1.5, null]}})"), Json({{"a", {{"b", {1.5, nullptr}}}}}));
    // An expression that raises gives null, as a script may also do by itself; lastError() tells
    // what was raised.
    EXPECT_TRUE(page->evaluate("noSuchThing.at.all").is_null());
    EXPECT_NE(page->lastError().find("noSuchThing"), std::string::npos) << page->lastError();
    EXPECT_TRUE(page->evaluate("Promise.reject(new Error('refused here'))").is_null());
    EXPECT_NE(page->lastError().find("refused here"), std::string::npos) << page->lastError();
    EXPECT_EQ(page->evaluate("1 + 1"), 2) << "still answering after an error";
}

TEST_P(PageHarness, PressesKeysAsAKeyboardWould)
{
    const auto page = openTiny();
    ASSERT_TRUE(page->started()) << page->failure();
    page->typeCharacter('a');
    page->typeCharacter('A');
    page->typeCharacter('7');
    page->typeCharacter('.');
    page->typeKey(Key::space, {});
    page->typeKey(Key::escape, {});
    page->typeKey(Key::enter, {});
    page->typeKey(Key::backspace, {});
    // The second of the two flags is Alt, as the last row expected below shows.
    page->typeKey(Key::f1, {false, true});
    // What the page's key handlers read: key, code, keyCode, Shift and Alt held.
    const Json expected = Json::array({
        {"a", "KeyA", 65, false, false},
        {"A", "KeyA", 65, true, false},
        {"7", "Digit7", 55, false, false},
        {".", "Period", 190, false, false},
        {" ", "Space", 32, false, false},
        {"Escape", "Escape", 27, false, false},
        {"Enter", "Enter", 13, false, false},
        {"Backspace", "Backspace", 8, false, false},
        {"F1", "F1", 112, false, true},
    });
    const Json keys = page->evaluate("keys");
    // Both assertions are fatal because the loop indexes keys by the length of the expected list.
    ASSERT_TRUE(keys.is_array()) << page->lastError();
    ASSERT_EQ(keys.size(), expected.size()) << keys.dump();
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(keys[i], expected[i]) << "key " << i;
    }
}

TEST_P(PageHarness, OpensOnTheScreenItIsGivenAndChangesItsSize)
{
    PageOptions options;
    // Width and height in CSS pixels, then the density; the last field is true for a phone.
    options.screen = Screen{640, 480, 1.0, false};
    const auto page = openTiny(options);
    ASSERT_TRUE(page->started()) << page->failure();
    EXPECT_EQ(page->evaluate("[innerWidth, innerHeight, devicePixelRatio]"),
              Json::array({640, 480, 1}));
    // The same page is resized while open, so the second reading shows the change without a
    // reload.
    ASSERT_TRUE(page->setScreen({500, 300, 1.0, false})) << page->lastError();
    EXPECT_EQ(page->evaluate("[innerWidth, innerHeight, devicePixelRatio]"),
              Json::array({500, 300, 1}));
}

TEST_P(PageHarness, ChangesTheDensity)
{
    SKIP_UNLESS_ON_PAGE(engine(), PageNeed::densityChange);
    PageOptions options;
    options.screen = Screen{640, 480, 2.0, false};
    const auto page = openTiny(options);
    ASSERT_TRUE(page->started()) << page->failure();
    EXPECT_EQ(page->evaluate("devicePixelRatio"), 2);
    // A fraction, so a density rounded to a whole number on the way would show.
    ASSERT_TRUE(page->setScreen({640, 480, 1.5, false})) << page->lastError();
    EXPECT_EQ(page->evaluate("devicePixelRatio"), 1.5);
}

TEST_P(PageHarness, OpensAsAPhone)
{
    SKIP_UNLESS_ON_PAGE(engine(), PageNeed::mobile);
    PageOptions options;
    options.screen = Screen{390, 844, 3.0, true};
    const auto page = openTiny(options);
    ASSERT_TRUE(page->started()) << page->failure();
    EXPECT_EQ(
        page->evaluate("[innerWidth, innerHeight, devicePixelRatio, navigator.maxTouchPoints > 0]"),
        Json::array({390, 844, 3, true}));
}

// The page records each pointer event with its pointer type, so a tap sent as a mouse click would
// fail even though it reached the element. A selector that matches nothing must give false.
TEST_P(PageHarness, TapsAnElement)
{
    SKIP_UNLESS_ON_PAGE(engine(), PageNeed::touch);
    const auto page = openTiny();
    ASSERT_TRUE(page->started()) << page->failure();
    ASSERT_TRUE(page->tap("#target")) << page->lastError();
    EXPECT_EQ(page->evaluate("touches"),
              Json::array({{"pointerdown", "touch"}, {"pointerup", "touch"}}));
    EXPECT_FALSE(page->tap("#nothing-called-this"));
}

// started() is not asserted, since this page has no context to draw with; its scripts still
// answer. Exactly one request is expected, so a second try for a context would fail the
// comparison.
TEST_P(PageHarness, WithoutWebGLTheContextIsRefused)
{
    PageOptions options;
    options.webgl = false;
    const auto page = openTiny(options);
    EXPECT_EQ(page->evaluate("__skelvaneProbe.contextRequests.map(r => [r.type, r.given])"),
              Json::array({{"webgl", false}}));
    EXPECT_EQ(page->evaluate("document.body.innerText.trim()"), "No WebGL here");
}

TEST_P(PageHarness, EndsEveryProcessItStartedClosedOrNot)
{
    for (const Ending ending : {Ending::closedFirst, Ending::letGo}) {
        SCOPED_TRACE(ending == Ending::closedFirst ? "closed first" : "let go");
        // A fatal failure inside the helper returns from the helper alone; this wrapper ends the
        // test too, before the next ending is tried.
        ASSERT_NO_FATAL_FAILURE(expectTheRunEndsEveryProcess(openTiny(), ending));
    }
}

// Runs every test above once for each entry of browsers(), with browserName making the suffix that
// tells them apart.
INSTANTIATE_TEST_SUITE_P(Browsers, PageHarness, testing::ValuesIn(browsers()), browserName);

}  // namespace
