/*
 * Carries what each test asked, and how it ended, from the test processes to the later check
 * through small text files. While a test runs, noteAsked gathers its questions in one list shared
 * by the whole process; OnTestStart empties that list and OnTestEnd writes it out beside the
 * result. The notes of a test are therefore its own only while the recorder is among the
 * listeners. readOutcomes reverses the writing, so the two must agree on the order of the fields.
 */
#include "web/skips.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

std::vector<Outcome::Asked> askedByThisTest;

// Fields are tab-separated, a record a line: no field holds a tab or a line end.
std::string field(std::string text)
{
    for (char& c : text) {
        if (c == '\t' || c == '\n') c = ' ';
    }
    return text;
}

// An empty last field is dropped: "asked\te\tn\t" gives three fields, not four, so readOutcomes
// must check the count.
std::vector<std::string> fieldsOf(const std::string& line)
{
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string part; std::getline(in, part, '\t');) fields.push_back(part);
    return fields;
}

}  // namespace

void noteAsked(std::string_view engine, std::string_view need, const std::string& because)
{
    askedByThisTest.push_back({std::string(engine), std::string(need), because});
}

void OutcomeRecorder::OnTestStart(const testing::TestInfo& /*test*/)
{
    askedByThisTest.clear();
}

void OutcomeRecorder::OnTestEnd(const testing::TestInfo& test)
{
    const std::string name = std::string(test.test_suite_name()) + "." + test.name();
    const testing::TestResult& result = *test.result();
    std::string said;
    for (int i = 0; i < result.total_part_count(); ++i) {
        const testing::TestPartResult& part = result.GetTestPartResult(i);
        if (!part.skipped()) continue;
        // GoogleTest's own word, then what the test said (GoogleTest 1.16 ends it with a line end).
        said = part.message();
        const std::string word = "Skipped\n";
        if (said.rfind(word, 0) == 0) said = said.substr(word.size());
        // "Skipped\ne: none\n" becomes "e: none"; a blank message becomes empty, as npos + 1 is 0.
        said.erase(said.find_last_not_of(" \n") + 1);
    }
    const char* ended = "passed";
    if (result.Failed()) ended = "failed";
    // Skipped() is false once a test has failed, so a failure is not overwritten here.
    if (result.Skipped()) ended = "skipped";
    // A parameterised test's name has slashes, which would name folders; the record keeps the real
    // name.
    std::string file = name;
    for (char& c : file) {
        if (c == '/') c = '_';
    }
    std::filesystem::create_directories(WEB_OUTCOMES_DIR);
    std::ofstream record(std::string(WEB_OUTCOMES_DIR) + "/" + file, std::ios::trunc);
    record << "test\t" << field(name) << "\n"
           << "result\t" << ended << "\t" << field(said) << "\n";
    for (const Outcome::Asked& asked : askedByThisTest) {
        record << "asked\t" << field(asked.engine) << "\t" << field(asked.need) << "\t"
               << field(asked.because) << "\n";
    }
}

std::vector<Outcome> readOutcomes(const std::string& folder)
{
    std::vector<Outcome> outcomes;
    std::error_code failed;
    // With the error code, a folder that cannot be opened yields no outcomes instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(folder, failed)) {
        std::ifstream in(entry.path());
        Outcome outcome;
        for (std::string line; std::getline(in, line);) {
            const std::vector<std::string> fields = fieldsOf(line);
            if (fields.size() >= 2 && fields[0] == "test") outcome.test = fields[1];
            if (fields.size() >= 2 && fields[0] == "result") {
                outcome.result = fields[1];
                outcome.skipped = fields.size() >= 3 ? fields[2] : "";
            }
            if (fields.size() >= 3 && fields[0] == "asked") {
                outcome.asked.push_back({fields[1], fields[2], fields.size() >= 4 ? fields[3] : ""});
            }
        }
        outcomes.push_back(outcome);
    }
    return outcomes;
}
