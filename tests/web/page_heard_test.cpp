// The page as a visitor who cannot see the screen hears it: Orca reads it through AT-SPI, the keys
// typed as a keyboard types them (XTest), and what Orca says is held to the page's own words. On
// the canvas the letter keys reach the program with no change of mode by hand, and reaching it
// says what it is and how to use it; elsewhere the keys are Orca's; each change is said once, and
// is inserted into the status region once.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "facts/program_facts.h"
#include "harness/wait_until.h"
#include "web/browser_launcher.h"
#include "web/page_switches.h"
#include "web/screen_reader.h"

namespace {

// How long Orca must say nothing for a step to count as heard whole, and how long a step may
// take, each times the machine's patience.
constexpr double quietSeconds = 2.0;
constexpr double stepSeconds = 20.0;
// How much of the end of Orca's log a step that never fell quiet shows.
constexpr std::size_t logShown = 6000;
// How long a page may take to come back after its context is given back, times its patience.
constexpr double comeBackSeconds = 30.0;

// What Orca said, and what AT-SPI told it was inserted into the status region, over one step.
struct Heard {
    std::vector<std::string> said;
    std::vector<std::string> inserted;
};

std::string listed(const std::vector<std::string>& texts)
{
    std::string list;
    for (const std::string& text : texts) list += "\n  '" + text + "'";
    return list.empty() ? " nothing" : list;
}

// PrintTo for a failure's message: every utterance and insertion, a line each.
std::ostream& operator<<(std::ostream& out, const Heard& heard)
{
    return out << "Orca said:" << listed(heard.said) << "\ninserted into the status region:"
               << listed(heard.inserted);
}

// How many of the utterances hold the words.
std::size_t times(const std::vector<std::string>& said, const std::string& words)
{
    return static_cast<std::size_t>(std::count_if(said.begin(), said.end(), [&](const auto& s) {
        return s.find(words) != std::string::npos;
    }));
}

// The page's own words: what an element shows, or one of its attributes.
std::string wordsOf(PageRun& page, const std::string& expression)
{
    const Json words = page.evaluate(expression);
    return words.is_string() ? words.get<std::string>() : page.lastError();
}

class PageHeard : public PageSuite {
protected:
    void SetUp() override
    {
        SKIP_UNLESS_ON_PAGE(engine(), PageNeed::screenReader);
        ASSERT_TRUE(reader_.ready()) << reader_.failure();
        ASSERT_TRUE(keyboard_.connected());
    }

    // The page as it loads, read by Orca, the keyboard's keys going to the browser's window.
    std::unique_ptr<PageRun> open(PageOptions options = {})
    {
        options.screenReaderEnvironment = reader_.browserEnvironment();
        auto page = openPage(options);
        if (!page->started()) return page;
        statusRegion_ = wordsOf(*page, "document.querySelector('[role=status]').id");
        EXPECT_TRUE(keyboard_.takeTheShownWindow()) << "no browser window shown";
        reader_.waitForQuiet(quietSeconds * machinePatience(), stepSeconds * machinePatience());
        return page;
    }

    // What was heard from the step until Orca fell quiet.
    Heard heardWhile(const std::function<void()>& step)
    {
        const std::size_t said = reader_.said().size();
        const std::size_t inserted = insertions().size();
        step();
        const bool quiet =
            reader_.waitForQuiet(quietSeconds * machinePatience(), stepSeconds * machinePatience());
        const std::string log = reader_.log();
        EXPECT_TRUE(quiet) << "Orca never fell quiet; the end of its log:\n"
                           << log.substr(log.size() - std::min(log.size(), logShown));
        const std::vector<std::string> saidNow = reader_.said();
        const std::vector<std::string> insertedNow = insertions();
        return {{saidNow.begin() + static_cast<std::ptrdiff_t>(said), saidNow.end()},
                {insertedNow.begin() + static_cast<std::ptrdiff_t>(inserted), insertedNow.end()}};
    }

    Heard heardAfter(const std::string& key, bool shift = false)
    {
        return heardWhile([&] { keyboard_.type(key, shift); });
    }

private:
    // Into the page's status region, once there is a page.
    [[nodiscard]] std::vector<std::string> insertions() const
    {
        return statusRegion_.empty() ? std::vector<std::string>{}
                                     : reader_.statusInsertions(statusRegion_);
    }

    DisplayKeyboard keyboard_;  // first, so that it sees every window the browser shows
    ScreenReader reader_;
    std::string statusRegion_;  // its id
};

std::string statusNow(PageRun& page)
{
    return wordsOf(page, "document.querySelector('[role=status]').textContent");
}

// A change said once: in the status region, inserted once, and so said once.
void expectSaidOnce(PageRun& page, const Heard& heard)
{
    const std::string words = statusNow(page);
    ASSERT_FALSE(words.empty()) << "the status region says nothing\n" << heard;
    EXPECT_EQ(heard.inserted, std::vector<std::string>{words}) << heard;
    EXPECT_EQ(times(heard.said, words), 1u) << heard;
}

TEST_P(PageHeard, TheCanvasSaysWhatItIsTakesTheLettersAndEveryChangeIsSaidOnce)
{
    const auto page = open();
    ASSERT_TRUE(page->started()) << page->failure();
    constexpr bool shift = true;

    // Away to the first switch and back, as a visitor finds the canvas again.
    heardAfter("Tab");
    const Heard back = heardAfter("Tab", shift);
    for (const char* words :
         {"document.getElementById('canvas').getAttribute('aria-label')",
          "document.getElementById('canvas').getAttribute('aria-roledescription')",
          "document.getElementById(document.getElementById('canvas')"
          ".getAttribute('aria-describedby')).textContent"}) {
        SCOPED_TRACE(words);
        EXPECT_GE(times(back.said, wordsOf(*page, words)), 1u) << back;
    }
    EXPECT_EQ(back.inserted, std::vector<std::string>{}) << back;

    // A letter on the canvas works the program, with no mode switched by hand.
    const Heard chaos = heardAfter("c");
    ASSERT_NO_FATAL_FAILURE(expectSwitchesShown(*page, facts::afterKeys("c")));
    ASSERT_NO_FATAL_FAILURE(expectSaidOnce(*page, chaos));

    // Off the canvas the letters are the screen reader's: h, to the next heading.
    heardAfter("Tab");
    const Heard heading = heardAfter("h");
    EXPECT_GE(times(heading.said, wordsOf(*page, "document.querySelector('h1').textContent")), 1u)
        << heading;
    ASSERT_NO_FATAL_FAILURE(expectSwitchesShown(*page, facts::afterKeys("c")));

    // Pause, then Play, each said.
    heardAfter("Tab", shift);
    ASSERT_EQ(wordsOf(*page, "document.activeElement.id"), "pause");
    for (const char* now : {"Play", "Pause"}) {
        SCOPED_TRACE(now);
        const Heard pressed = heardAfter("space");
        ASSERT_EQ(wordsOf(*page, "document.getElementById('pause').textContent"), now);
        ASSERT_NO_FATAL_FAILURE(expectSaidOnce(*page, pressed));
    }

    // A switch the keyboard works says its own new state, and nothing more is said: the last,
    // which comes before the pause.
    const std::string last(1, facts::switchKeys.back().lower);
    heardAfter("Tab", shift);
    ASSERT_EQ(wordsOf(*page, "document.activeElement.dataset.key"), last);
    const Heard switched = heardAfter("space");
    ASSERT_NO_FATAL_FAILURE(expectSwitchesShown(*page, facts::afterKeys("c" + last)));
    EXPECT_EQ(switched.inserted, std::vector<std::string>{}) << switched;
    EXPECT_EQ(times(switched.said, "pressed"), 1u) << switched;
    EXPECT_EQ(page->standardError(), "");
}

TEST_P(PageHeard, UnderReducedMotionItsPausedStartIsSaidOnce)
{
    SKIP_UNLESS_ON_PAGE(engine(), PageNeed::reducedMotion);
    PageOptions options;
    options.reducedMotion = true;
    std::unique_ptr<PageRun> page;
    const Heard start = heardWhile([&] { page = open(options); });
    ASSERT_TRUE(page->started()) << page->failure();
    ASSERT_EQ(wordsOf(*page, "document.getElementById('pause').textContent"), "Play");
    ASSERT_NO_FATAL_FAILURE(expectSaidOnce(*page, start));
    EXPECT_EQ(statusNow(*page), wordsOf(*page, "document.getElementById('motion').textContent"));
}

TEST_P(PageHeard, ALostContextAndItsReturnAreEachSaidOnce)
{
    SKIP_UNLESS_ON_PAGE(engine(), PageNeed::contextLoss);
    const auto page = open();
    ASSERT_TRUE(page->started()) << page->failure();
    const Heard lost =
        heardWhile([&] { page->evaluate("__skelvaneProbe.contextLoss.loseContext(); true"); });
    const std::string alert = wordsOf(*page, "document.getElementById('lost').textContent");
    ASSERT_FALSE(alert.empty());
    EXPECT_EQ(times(lost.said, alert), 1u) << lost;
    EXPECT_EQ(lost.inserted, std::vector<std::string>{}) << lost;

    const Heard back = heardWhile([&] {
        page->evaluate("__skelvaneProbe.contextLoss.restoreContext(); true");
        waitUntil(
            [&] {
                const Json running = page->evaluate(
                    "typeof __skelvaneProbe !== 'undefined' && __skelvaneProbe.load > 1 &&"
                    " !document.querySelector('#pause').disabled");
                return running.is_boolean() && running.get<bool>();
            },
            comeBackSeconds * page->patience(), 0.1);
    });
    ASSERT_NO_FATAL_FAILURE(expectSaidOnce(*page, back));
    EXPECT_EQ(page->standardError(), "");
}

INSTANTIATE_TEST_SUITE_P(Browsers, PageHeard, testing::ValuesIn(browsers()), browserName);

}  // namespace
