// The engine table read as the suites read it: the tree's own without a fault, a block read
// field for field, and each fault a block may have named, where a row half read would drive a
// browser otherwise than its block says.
#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "harness/files.h"
#include "web/engine_table.h"
#include "web/engines.h"

#if !defined(WEB_ENGINE_TABLE)
#error "WEB_ENGINE_TABLE must be given"
#endif

namespace {

// What a build finds of each engine of a table: an executable, a WebDriver server and a profile
// for every one, as the build writes them down.
std::string foundFor(const std::string& table)
{
    std::string found;
    for (const EngineBlock& block : readEngineTable(table).blocks) {
        // All three facts are written whether or not the engine needs them: addFound asks for the
        // WebDriver server and the profile only where the block wants them, and passes over the
        // rest.
        found += "engine " + block.name + "\nfound-executable /usr/bin/" + block.name +
                 "\nfound-web-driver /usr/bin/" + block.name + "Driver\nprofile-template /tmp/" +
                 block.name + "-profile\n";
    }
    return found;
}

// A block with every key, the lines a case changes among them.
const std::string sample = R"(# a comment
engine      Sample
packages    sample-browser sample-driver
executable  sample sample-stable
folder      -
web-driver  SampleDriver
driver      webdriver_engine.js webdriver
browser     sample
says        Sample/
probe       in-the-page
profile     started-once
cpus        as-asked
slowness    6.5
fidelity    0.9 0.02
argument    --always
argument    --no-sandbox when asRoot
argument    --disable-webgl unless webgl
preference  motion.reduce 1 when reducedMotion
preference  start.page about blank page
setting     toolkit/settings.ini [Settings]
setting     toolkit/settings.ini animations=false when reducedMotion
cannot      touch a touch arrives as a mouse's (pointerType "mouse")
cannot      mobile no phone's viewport
)";

TEST(EngineTable, TheTreesReadsWithoutAFault)
{
    const std::string table = readFile(WEB_ENGINE_TABLE);
    ASSERT_FALSE(table.empty()) << WEB_ENGINE_TABLE;
    const EngineRows read = rowsOf(table, foundFor(table));
    EXPECT_EQ(read.faults, std::vector<std::string>{});
    EXPECT_FALSE(read.rows.empty());
}

TEST(EngineTable, ReadsABlockFieldForField)
{
    const EngineRows read = rowsOf(sample, foundFor(sample));
    ASSERT_EQ(read.faults, std::vector<std::string>{});
    // rowsOf adds a row for each block even where it has faults, so the count is checked on its
    // own before rows[0] is read.
    ASSERT_EQ(read.rows.size(), 1u);
    const EngineRow& row = read.rows[0];
    EXPECT_EQ(row.name, "Sample");
    EXPECT_EQ(row.packages, (std::vector<std::string>{"sample-browser", "sample-driver"}));
    EXPECT_EQ(row.driver, "webdriver_engine.js");
    EXPECT_EQ(row.protocol, "webdriver");
    EXPECT_EQ(row.browser, "sample");
    // The path comes from foundFor's text, not from the block: the block's executable and folder
    // lines must be there, but readOnce puts neither into the row.
    EXPECT_EQ(row.executable, "/usr/bin/Sample");
    EXPECT_EQ(row.webDriver, "/usr/bin/SampleDriver");
    EXPECT_EQ(row.says, "Sample/");
    EXPECT_TRUE(row.probeInThePage);
    EXPECT_EQ(row.profileTemplate, "/tmp/Sample-profile");
    EXPECT_TRUE(row.countsCpusOnline);
    EXPECT_DOUBLE_EQ(row.slowness, 6.5);
    EXPECT_DOUBLE_EQ(row.fidelity.leastIdentical, 0.9);
    EXPECT_DOUBLE_EQ(row.fidelity.mostFarOff, 0.02);
    ASSERT_EQ(row.cannot.size(), 2u);
    EXPECT_EQ(row.cannot[0].need, PageNeed::touch);
    // The reason is all that follows the first space after the need, its brackets and quotes kept
    // as they stand.
    EXPECT_EQ(row.cannot[0].because, "a touch arrives as a mouse's (pointerType \"mouse\")");
    EXPECT_EQ(row.cannot[1].need, PageNeed::mobile);
    ASSERT_EQ(row.preferences.size(), 2u);
    EXPECT_EQ(row.preferences[1].name, "start.page");
    // Only the first word is the name. The word before last is "blank", neither when nor unless,
    // so no condition is read off and the other three words are the value.
    EXPECT_EQ(row.preferences[1].value, "about blank page");
    ASSERT_EQ(row.settings.size(), 2u);
    EXPECT_EQ(row.settings[0].name, "toolkit/settings.ini");
    EXPECT_EQ(row.settings[0].value, "[Settings]");
    EXPECT_FALSE(row.settings[0].condition.has_value());
    EXPECT_EQ(row.settings[1].value, "animations=false");
    // An optional equals a plain value only when it holds one, so this also checks that there is a
    // condition; its two words are gone from the value above.
    EXPECT_EQ(row.settings[1].condition, RunOption::reducedMotion);
}

// A block with none of what is not needed: no WebDriver server, a new profile each run.
TEST(EngineTable, NeedsNoWebDriverOrProfileWhereTheBlockHasNone)
{
    std::string table = sample;
    table.replace(table.find("SampleDriver"), std::string("SampleDriver").size(), "-");
    table.replace(table.find("started-once"), std::string("started-once").size(), "new");
    // The found text leaves out the WebDriver server and the profile, so reading it without a
    // fault shows that neither was asked for.
    const EngineRows read = rowsOf(table, "engine Sample\nfound-executable /usr/bin/sample\n");
    ASSERT_EQ(read.faults, std::vector<std::string>{});
    EXPECT_EQ(read.rows[0].webDriver, "");
    EXPECT_EQ(read.rows[0].profileTemplate, "");
}

// A run's options, and the names of the sample's arguments it should be given, in the table's
// order.
struct GivenCase {
    std::set<RunOption> has;
    std::vector<std::string> arguments;
};

// GoogleTest prints a failing case with this. The set goes through its options in the enumerators'
// order, so {asRoot, webgl} prints as "with webgl asRoot".
std::ostream& operator<<(std::ostream& out, const GivenCase& c)
{
    out << "with";
    for (const RunOption option : c.has) out << ' ' << nameOf(option);
    return out;
}

class EngineTableGiven : public testing::TestWithParam<GivenCase> {};

TEST_P(EngineTableGiven, ArgumentsAsTheRunsOptionsGiveThem)
{
    const EngineRows read = rowsOf(sample, foundFor(sample));
    ASSERT_EQ(read.faults, std::vector<std::string>{});
    std::vector<std::string> names;
    for (const BrowserOption& option : givenTo(read.rows[0].arguments, GetParam().has)) {
        names.push_back(option.name);
    }
    EXPECT_EQ(names, GetParam().arguments);
}

// --always has no condition and is in every case. --disable-webgl is there unless webgl is,
// --no-sandbox only with asRoot. reducedMotion is the condition of a preference and a setting but
// of no argument, so its list is that of the run with no options.
INSTANTIATE_TEST_SUITE_P(
    Runs, EngineTableGiven,
    testing::Values(GivenCase{{}, {"--always", "--disable-webgl"}},
                    GivenCase{{RunOption::webgl}, {"--always"}},
                    GivenCase{{RunOption::asRoot}, {"--always", "--no-sandbox", "--disable-webgl"}},
                    GivenCase{{RunOption::asRoot, RunOption::webgl}, {"--always", "--no-sandbox"}},
                    GivenCase{{RunOption::reducedMotion}, {"--always", "--disable-webgl"}}));

// A line of the sample replaced (or, with "", taken out), and the fault that names it.
struct FaultCase {
    // A stretch of the sample's text, found at its first match: part of a line, as "when asRoot",
    // or a line with its newline, so that taking it out leaves no blank line.
    std::string line;
    std::string instead;
    // A part of the fault is enough; the cases that begin with a number check the line too.
    std::string fault;
};

std::ostream& operator<<(std::ostream& out, const FaultCase& c)
{
    return out << '"' << c.line << "\" as \"" << c.instead << '"';
}

class EngineTableFaults : public testing::TestWithParam<FaultCase> {};

TEST_P(EngineTableFaults, AreNamedWithTheirLine)
{
    const FaultCase& c = GetParam();
    std::string table = sample;
    const std::size_t at = table.find(c.line);
    ASSERT_NE(at, std::string::npos) << c.line;
    table.replace(at, c.line.size(), c.instead);
    const EngineRows read = rowsOf(table, foundFor(sample));
    ASSERT_FALSE(read.faults.empty()) << "no fault";
    std::string faults;
    for (const std::string& fault : read.faults) faults += fault + "\n";
    EXPECT_NE(faults.find(c.fault), std::string::npos) << faults;
}

// Lines count from 1 with the comment line as the first, so the engine line is 2, says is 9 and
// the second argument 16. The last case cuts the comment's 12 characters, newline included, from a
// second copy of the sample, which makes a second block named Sample, its engine line at 24.
INSTANTIATE_TEST_SUITE_P(
    Blocks, EngineTableFaults,
    testing::Values(
        FaultCase{"engine      Sample", "engine      Sample2", "2: Sample2 is no name of letters"},
        FaultCase{"# a comment", "packages x", "1: packages comes before any engine line"},
        FaultCase{"says        Sample/", "says", "9: says has no value"},
        FaultCase{"says        Sample/\n", "", "2: Sample has no says"},
        FaultCase{"says        Sample/", "says Sample/\nsays Other/", "10: Sample's says comes twice"},
        FaultCase{"says        Sample/", "sais Sample/", "9: Sample's sais is no key"},
        FaultCase{"probe       in-the-page", "probe first", "probe is neither in-the-page nor"},
        FaultCase{"profile     started-once", "profile old", "profile is neither started-once"},
        FaultCase{"cpus        as-asked", "cpus some", "cpus is neither as-asked nor all"},
        FaultCase{"slowness    6.5", "slowness fast", "slowness is no number of 1 or more"},
        FaultCase{"slowness    6.5", "slowness 0.5", "slowness is no number of 1 or more"},
        FaultCase{"fidelity    0.9 0.02", "fidelity 0.9", "fidelity is two shares"},
        FaultCase{"fidelity    0.9 0.02", "fidelity 1.2 0.02", "fidelity is two shares"},
        FaultCase{"driver      webdriver_engine.js webdriver", "driver webdriver_engine.js",
                  "driver is its file and its protocol"},
        FaultCase{"when asRoot", "when root", "16: Sample's argument names no option of a run: root"},
        FaultCase{"preference  start.page about blank page", "preference start.page",
                  "preference needs a name and a value"},
        FaultCase{"setting     toolkit/settings.ini [Settings]", "setting toolkit/settings.ini",
                  "setting needs a file and a line"},
        FaultCase{"cannot      mobile no phone's viewport", "cannot      phone no viewport",
                  "cannot names no page need: phone"},
        FaultCase{"cannot      mobile no phone's viewport", "cannot      mobile",
                  "cannot gives no reason"},
        FaultCase{"cannot      mobile no phone's viewport", "cannot      touch again",
                  "cannot names touch again"},
        FaultCase{"cannot      mobile no phone's viewport\n", "cannot mobile x\n" + sample.substr(12),
                  "Sample again"}));

// What the build found must be there for every block, or the build is older than the table.
TEST(EngineTable, WantsWhatTheBuildFoundOfEveryBlock)
{
    // The sample asks for a profile that has started once, and this text has none; the other two
    // facts are given, so just one fault comes.
    const EngineRows read =
        rowsOf(sample, "engine Sample\nfound-executable /usr/bin/sample\nfound-web-driver x\n");
    ASSERT_EQ(read.rows.size(), 1u);
    EXPECT_EQ(read.faults, std::vector<std::string>{
                               "the build found no profile-template for Sample: configure the "
                               "tests again"});
    // With nothing found, each of the three facts that the sample needs is a fault of its own:
    // executable, WebDriver server and profile. An empty found text adds none itself.
    EXPECT_EQ(rowsOf(sample, "").faults.size(), 3u);
    EXPECT_EQ(rowsOf("# no engine\n", "").faults, std::vector<std::string>{"no engine"});
}

}  // namespace
