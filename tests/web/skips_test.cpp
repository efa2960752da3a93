// Run last, after every page test of the run (a CTest fixture's cleanup): the run's skips held to
// the engine table. Every skip came from a row, saying what the row says; nothing an engine's row
// says it cannot do ran there; and every inability in the table showed as a skip on its engine
// wherever a case of the run asked that engine for it.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>

#include "web/engines.h"
#include "web/skips.h"

namespace {

// What the table says the engine cannot do of the need named so, or "" if it can.
std::string tableSays(const std::string& engine, const std::string& need)
{
    for (const Need launcherNeed : launcherNeeds) {
        if (nameOf(launcherNeed) == need) return pageCannot(launcherNeed);
    }
    for (const EngineRow& row : engines()) {
        if (row.name != engine) continue;
        for (const PageInability& inability : row.cannot) {
            if (nameOf(inability.need) == need) return inability.because;
        }
    }
    return {};
}

bool isEngine(const std::string& name)
{
    return std::any_of(engines().begin(), engines().end(),
                       [&](const EngineRow& row) { return row.name == name; });
}

TEST(RunSkips, AreExactlyThoseTheEngineTableGives)
{
    const std::vector<Outcome> outcomes = readOutcomes(WEB_OUTCOMES_DIR);
    ASSERT_FALSE(outcomes.empty()) << "no page test left its record in " WEB_OUTCOMES_DIR;
    std::set<std::pair<std::string, std::string>> askedOf;  // engine, need
    std::set<std::pair<std::string, std::string>> skippedFor;  // engine, need
    for (const Outcome& outcome : outcomes) {
        SCOPED_TRACE(outcome.test);
        const Outcome::Asked* unable = nullptr;
        for (const Outcome::Asked& asked : outcome.asked) {
            askedOf.insert({asked.engine, asked.need});
            EXPECT_TRUE(isEngine(asked.engine)) << asked.engine << " has no row";
            EXPECT_EQ(asked.because, tableSays(asked.engine, asked.need))
                << asked.engine << " answered for " << asked.need << " otherwise than its row";
            if (unable == nullptr && !asked.because.empty()) unable = &asked;
        }
        if (outcome.result == "skipped") {
            ASSERT_NE(unable, nullptr) << "skipped, saying \"" << outcome.skipped
                                       << "\", where the table says its engine can do all it "
                                          "asked";
            EXPECT_EQ(outcome.skipped, unable->engine + ": " + unable->because);
            skippedFor.insert({unable->engine, unable->need});
        } else {
            EXPECT_EQ(unable, nullptr) << "ran (" << outcome.result << ") although "
                                       << unable->engine << " cannot " << unable->need;
        }
    }
    // Every inability of an engine that a case of this run asked it for: whatever part of the
    // suites ran (ctest -R runs this too).
    for (const EngineRow& row : engines()) {
        const std::string engine(row.name);
        std::vector<std::string> inabilities;
        for (const Need need : launcherNeeds) {
            if (!pageCannot(need).empty()) inabilities.emplace_back(nameOf(need));
        }
        for (const PageInability& inability : row.cannot) {
            inabilities.emplace_back(nameOf(inability.need));
        }
        for (const std::string& need : inabilities) {
            if (askedOf.count({engine, need}) == 0) continue;
            EXPECT_EQ(skippedFor.count({engine, need}), 1u)
                << "the table says " << engine << " cannot " << need
                << ", but no case that asked for it was skipped there";
        }
    }
}

}  // namespace
