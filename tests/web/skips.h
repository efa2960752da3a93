#pragma once

// What each page test asked of its engine and how it ended, written down as it ends, so that a
// last check (skips_test.cpp) holds a run's skips to exactly those the engine table gives: a case
// skipped for another engine, for another reason or by anything but the table fails it.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

// Notes that the running test asked whether the engine can meet the need, and why not ("" if it
// can): the launcher's cannot and cannotOnPage call it.
void noteAsked(std::string_view engine, std::string_view need, const std::string& because);

// Writes each test's record into WEB_OUTCOMES_DIR when it ends; the web suites' main adds it.
class OutcomeRecorder : public testing::EmptyTestEventListener {
public:
    void OnTestStart(const testing::TestInfo& test) override;
    void OnTestEnd(const testing::TestInfo& test) override;
};

// One test's record, as read back by the check.
struct Outcome {
    struct Asked {
        std::string engine;
        std::string need;
        std::string because;
    };
    std::string test;
    std::string result;   // "passed", "failed" or "skipped"
    std::string skipped;  // what the skip said
    std::vector<Asked> asked;
};

// Every record in the folder.
std::vector<Outcome> readOutcomes(const std::string& folder);
