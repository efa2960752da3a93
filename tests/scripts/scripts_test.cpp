// scripts/test's switches, each held to the stages it runs and to exactly what those need
// installed, and its runner to the order its table declares: a switch that pulls in a browser it
// never starts, or leaves out a package its suites need, or a stage started before what it comes
// after has passed, fails here.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "harness/child_process.h"
#include "harness/files.h"
#include "harness/temporary_folder.h"
#include "web/engine_table.h"

#if !defined(SOURCE_DIR)
#error "SOURCE_DIR must be given"
#endif

namespace {

namespace fs = std::filesystem;

// The time limit handed to runToExit for plans and fixture runs alike.
constexpr double commandSeconds = 60.0;
// Globals in one file are initialised from top to bottom, so this must stay above the two paths
// built from it.
const fs::path sourceDir = SOURCE_DIR;
const fs::path printPlan = sourceDir / "tests/scripts/print_plan";
const fs::path runFixtureStages = sourceDir / "tests/scripts/run_fixture_stages";

// The parts of a whole run, each with what it needs installed.
enum class Part : std::uint8_t {
    linters,      // shellcheck, flake8, and ESLint under Node
    testBuild,    // any build of the tests: the program's libraries, GoogleTest, X, Xvfb
    gcc,          // the release build's compiler
    clang,        // the quick stage's compiler and clang-tidy
    quickSuites,  // the documents rendered with groff, the page's suites built (their JSON reader)
    memcheck,
    trace,
    packaging,  // the .deb built, checked and its manual page rendered
    wayland,    // a Wayland session: the compositor, Xwayland, its screenshots and keys
    documents,
    windowsZip,  // mingw-w64, freeglut's source unpacked, the zip made and looked into, the
                 // exe's icon made and decoded
    wine,
    webPage,   // emscripten, freeglut's source unpacked, the link's notices, the closure compiler
    browsers,  // the engine table's engines, their driver under Node, the JSON it speaks, the page
               // served, the screen reader
};

const std::vector<Part> everyPart = {
    Part::linters,  Part::testBuild, Part::gcc,       Part::clang,     Part::quickSuites,
    Part::memcheck, Part::trace,     Part::packaging, Part::wayland,   Part::documents,
    Part::windowsZip, Part::wine,    Part::webPage,   Part::browsers,
};

// Debian's npm, unless a Node from elsewhere brought an npm of its own onto PATH.
std::vector<std::string> npmUnlessOnPath()
{
    // An unset PATH is read as an empty one: no folder is searched and npm stays expected. The
    // expectation therefore follows the environment the test itself runs in.
    const char* const pathVariable = std::getenv("PATH");
    std::istringstream path(pathVariable != nullptr ? pathVariable : "");
    for (std::string folder; std::getline(path, folder, ':');) {
        // Empty entries are skipped, so ":/usr/bin" looks in /usr/bin alone; joined to "npm", an
        // empty folder would give a relative path and find an npm in the working directory.
        if (!folder.empty() && fs::exists(fs::path(folder) / "npm")) return {};
    }
    return {"npm"};
}

// Every engine's packages, as the engine table gives them: the engines are the table's to list.
std::vector<std::string> engineTablePackages()
{
    const EngineTable table = readEngineTable(readFile(sourceDir / "tests/web/engines.txt"));
    EXPECT_EQ(table.faults, std::vector<std::string>{});
    EXPECT_FALSE(table.blocks.empty()) << "the engine table has no engine";
    std::vector<std::string> packages;
    for (const EngineBlock& block : table.blocks) {
        for (const EngineFact& fact : block.facts) {
            if (fact.key != "packages") continue;
            for (const std::string& package : wordsOf(fact.value)) packages.push_back(package);
        }
    }
    return packages;
}

std::vector<std::string> packagesOf(Part part)
{
    const auto withNode = [](std::vector<std::string> packages) {
        packages.emplace_back("nodejs");
        for (const std::string& npm : npmUnlessOnPath()) packages.push_back(npm);
        return packages;
    };
    switch (part) {
    case Part::linters:
        return withNode({"shellcheck", "flake8", "cmake-format"});
    case Part::testBuild:
        return {"cmake",           "make",         "freeglut3-dev", "libglu1-mesa-dev",
                "libgl1-mesa-dri", "libgtest-dev", "libx11-dev",    "libxtst-dev",
                "libxdamage-dev",  "xvfb",         "xauth",         "imagemagick"};
    case Part::gcc:
        return {"g++"};
    case Part::clang:
        return {"clang", "clang-tidy", "libbenchmark-dev"};
    case Part::quickSuites:
        return {"groff-base", "nlohmann-json3-dev"};
    case Part::memcheck:
        return {"valgrind"};
    case Part::trace:
        return {"apitrace"};
    case Part::packaging:
        return {"dpkg-dev", "build-essential", "debhelper",         "file",
                "lintian",  "groff-base",      "desktop-file-utils", "appstream"};
    case Part::wayland:
        return {"sway", "xwayland", "grim", "xdotool", "nlohmann-json3-dev"};
    case Part::documents:
        return {"groff-base"};
    case Part::windowsZip:
        return {"cmake", "make",       "g++-mingw-w64-x86-64-posix", "dpkg-dev", "icoutils", "zip",
                "unzip"};
    case Part::wine:
        return {"wine64", "wine"};
    case Part::webPage:
        return withNode({"cmake", "make", "emscripten", "dpkg-dev", "zip", "unzip", "python3"});
    case Part::browsers: {
        std::vector<std::string> packages = engineTablePackages();
        for (const char* other : {"nlohmann-json3-dev", "python3", "orca", "speech-dispatcher",
                                  "at-spi2-core", "dbus"}) {
            packages.emplace_back(other);
        }
        return withNode(packages);
    }
    }
    return {};
}

// Keeps the order of everyPart and drops the parts named: leaving out windowsZip and wine gives 11
// of the 13.
std::vector<Part> everyPartBut(std::initializer_list<Part> leftOut)
{
    const std::set<Part> out = leftOut;
    std::vector<Part> parts;
    for (const Part part : everyPart) {
        if (out.count(part) == 0) parts.push_back(part);
    }
    return parts;
}

// The stages expected when no option is given, from which other cases subtract. The names must
// match the printed plan letter for letter, since the sets are compared whole.
const std::set<std::string> wholeRun = {
    "lint",          "fetch_freeglut_source", "build_release",    "make_windows_zip",
    "make_web_page", "release_suites",        "check_with_clang", "check_with_sanitizers",
};

std::set<std::string> wholeRunBut(std::initializer_list<const char*> leftOut)
{
    std::set<std::string> stages = wholeRun;
    // Erasing a name that is not in the set does nothing, so a misspelt stage stays unnoticed here
    // and surfaces as a mismatch when the plan is compared.
    for (const char* stage : leftOut) stages.erase(stage);
    return stages;
}

// One row of the table: the options given, the parts whose packages they must install and the
// stages they must run. Parts and stages are stated separately because one does not follow from
// the other: "--only gl" and "--only memcheck" plan the same stages, yet only the second needs
// valgrind.
struct SwitchCase {
    std::vector<std::string> options;
    std::vector<Part> parts;
    std::set<std::string> stages;
};

// GoogleTest finds this operator through the argument's type and prints a failing case with it, so
// it must stay in the same namespace as SwitchCase. The options "--only" and "gl" print as
// "scripts/test --only gl".
std::ostream& operator<<(std::ostream& out, const SwitchCase& switchCase)
{
    out << "scripts/test";
    for (const std::string& option : switchCase.options) out << ' ' << option;
    return out;
}

// What scripts/test would run and install with these options, read off the plan it prints, and
// what each stage of its table starts after.
struct Plan {
    Finished finished;
    std::set<std::string> stages;
    std::set<std::string> packages;
    std::map<std::string, std::set<std::string>> after;
    std::set<std::string> labels;
};

Plan planOf(const std::vector<std::string>& options)
{
    Command command{{"bash", printPlan.string(), sourceDir.string()}, {}};
    command.argv.insert(command.argv.end(), options.begin(), options.end());
    Plan plan{runToExit(command, commandSeconds), {}, {}, {}, {}};
    std::istringstream lines(plan.finished.standardOutput);
    for (std::string kind, name; lines >> kind >> name;) {
        if (kind == "after") {
            std::string stages;
            lines >> stages;
            std::istringstream each(stages);
            for (std::string stage; std::getline(each, stage, ',');) {
                if (stage != "-") plan.after[name].insert(stage);
            }
        } else if (kind == "label") {
            plan.labels.insert(name);
        } else {
            (kind == "stage" ? plan.stages : plan.packages).insert(name);
        }
    }
    return plan;
}

class Switches : public testing::TestWithParam<SwitchCase> {};

TEST_P(Switches, RunTheirStagesAndInstallExactlyWhatTheyNeed)
{
    const SwitchCase& switchCase = GetParam();
    const Plan plan = planOf(switchCase.options);
    // Fatal, because the sets of a failed run may be empty or cut short, and the comparisons below
    // would only bury the cause.
    ASSERT_EQ(plan.finished.status, ExitStatus::exitedWith(0)) << plan.finished.standardError;
    EXPECT_EQ(plan.stages, switchCase.stages);

    std::set<std::string> needed;
    for (const Part part : switchCase.parts) {
        for (const std::string& package : packagesOf(part)) needed.insert(package);
    }
    // Packages are compared one by one and in both directions, where the stages are compared as
    // whole sets, so that each missing or needless package gets a message naming it.
    for (const std::string& package : needed) {
        EXPECT_EQ(plan.packages.count(package), 1U) << "does not install " << package;
    }
    for (const std::string& package : plan.packages) {
        EXPECT_EQ(needed.count(package), 1U) << "installs " << package << ", which none needs";
    }
}

// The suites test the builds, the zip and the page: each starts only once they are made, as the
// zip and the page once freeglut's source is there.
TEST(Stages, TheSuitesStartAfterWhatTheyTestIsMade)
{
    const Plan plan = planOf({});
    ASSERT_EQ(plan.finished.status, ExitStatus::exitedWith(0)) << plan.finished.standardError;
    const std::map<std::string, std::set<std::string>> madeFirst{
        {"release_suites", {"build_release", "make_windows_zip", "make_web_page"}},
        {"only_suites", {"build_only", "make_windows_zip", "make_web_page"}},
        {"make_windows_zip", {"fetch_freeglut_source"}},
        {"make_web_page", {"fetch_freeglut_source"}},
        {"build_release", {"lint"}},
    };
    for (const auto& [stage, first] : madeFirst) {
        SCOPED_TRACE(stage);
        ASSERT_EQ(plan.after.count(stage), 1U) << "no such stage in the table";
        for (const std::string& made : first) {
            EXPECT_EQ(plan.after.at(stage).count(made), 1U) << "does not wait for " << made;
        }
    }
}

// What a build takes from a table of rooms (room_plan.cmake, with the definitions given): the
// rooms in the order they are built, or the configure's failure, and every label the table names.
struct RoomPlan {
    Finished finished;
    std::vector<std::string> rooms;
    std::set<std::string> labels;
};

RoomPlan roomPlanOf(const fs::path& table, const std::vector<std::string>& definitions)
{
    Command command{{CMAKE_COMMAND, "-DTABLE=" + table.string()}, {}};
    for (const std::string& definition : definitions) command.argv.push_back("-D" + definition);
    command.argv.insert(command.argv.end(),
                        {"-P", (sourceDir / "tests/scripts/room_plan.cmake").string()});
    RoomPlan plan{runToExit(command, commandSeconds), {}, {}};
    std::istringstream lines(plan.finished.standardError);
    for (std::string kind, name; lines >> kind >> name;) {
        if (kind == "room") plan.rooms.push_back(name);
        if (kind == "label") plan.labels.insert(name);
    }
    return plan;
}

// --only takes a label, and CMake the rooms whose tests carry it: scripts/test offers exactly the
// labels the rooms' table names, so that none is offered that builds nothing, nor one left out.
TEST(Rooms, ScriptsTestOffersTheLabelsOfTheRooms)
{
    const Plan plan = planOf({});
    ASSERT_EQ(plan.finished.status, ExitStatus::exitedWith(0)) << plan.finished.standardError;
    const RoomPlan rooms = roomPlanOf(sourceDir / "tests/rooms.cmake", {});
    ASSERT_EQ(rooms.finished.status, ExitStatus::exitedWith(0)) << rooms.finished.standardError;
    EXPECT_FALSE(rooms.labels.empty());
    EXPECT_EQ(plan.labels, rooms.labels);
}

struct RoomCase {
    std::vector<std::string> definitions;
    std::vector<std::string> rooms;
    const char* failure;  // what the configure says when it stops, or nullptr
};

std::ostream& operator<<(std::ostream& out, const RoomCase& roomCase)
{
    out << "rooms with";
    for (const std::string& definition : roomCase.definitions) out << " -D" << definition;
    return out;
}

// A label takes the rooms whose tests carry it, what they build on and what that builds on, and
// no other; without one, every room its switches let in. A small table of rooms of its own.
TEST(Rooms, ALabelTakesItsRoomsAndWhatTheyBuildOnAndNoOther)
{
    const std::vector<RoomCase> cases{
        {{}, {"base", "shared", "frames", "near"}, nullptr},
        {{"FAR_ON=ON"}, {"base", "shared", "frames", "near", "far"}, nullptr},
        {{"LABEL=three"}, {"base", "shared", "frames", "near", "far"}, nullptr},
        {{"LABEL=one"}, {"base", "shared"}, nullptr},
        {{"LABEL=quick"}, {"base", "shared", "frames", "near"}, nullptr},
        {{"NEAR_OFF=ON"}, {"base", "shared"}, nullptr},
        {{"LABEL=three", "NEAR_OFF=ON"}, {}, "tests/far builds on tests/near, which NEAR_OFF"},
        {{"LABEL=four"}, {}, "No room's tests carry the label 'four'; they carry quick, one"},
    };
    for (const RoomCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c));
        const RoomPlan plan = roomPlanOf(sourceDir / "tests/scripts/rooms_fixture.cmake",
                                         c.definitions);
        if (c.failure == nullptr) {
            EXPECT_EQ(plan.finished.status, ExitStatus::exitedWith(0))
                << plan.finished.standardError;
        } else {
            EXPECT_NE(plan.finished.status, ExitStatus::exitedWith(0));
            EXPECT_NE(plan.finished.standardError.find(c.failure), std::string::npos)
                << plan.finished.standardError;
        }
        EXPECT_EQ(plan.rooms, c.rooms);
    }
}

// The page's configure takes the emscripten versions it was built and tested with, each
// release's, and stops at any other, naming those: its mends replace emscripten's functions.
struct EmscriptenCase {
    const char* version;
    bool taken;
};

TEST(WebConfigure, TakesOnlyTheEmscriptenVersionsTried)
{
    const std::vector<EmscriptenCase> cases{
        {"3.1.6", true}, {"3.1.69", true}, {"3.1.7", false},
        {"3.1.68", false}, {"3.2.0", false}, {"", false},
    };
    for (const EmscriptenCase& c : cases) {
        SCOPED_TRACE(std::string("emscripten \"") + c.version + "\"");
        const Finished checked = runToExit(
            {{CMAKE_COMMAND, std::string("-DVERSION=") + c.version, "-P",
              (sourceDir / "tests/scripts/tried_emscripten.cmake").string()},
             {}},
            commandSeconds);
        EXPECT_EQ(checked.status, ExitStatus::exitedWith(c.taken ? 0 : 1)) << checked.standardError;
        if (!c.taken) {
            EXPECT_NE(checked.standardError.find("3.1.6 and 3.1.69"), std::string::npos)
                << checked.standardError;
        }
    }
}

// Debian's freeglut source, kept from an earlier fetch, is taken only while its sums hold: changed
// since, it is fetched again, and from a mirror that has nothing the fetch fails.
TEST(FreeglutSource, IsTakenFromTheCacheOnlyWhileItsSumsHold)
{
    fs::path sums;
    for (const auto& entry : fs::directory_iterator(sourceDir / "cmake")) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("freeglut-", 0) == 0 && entry.path().extension() == ".sha256") {
            sums = entry.path();
        }
    }
    ASSERT_FALSE(sums.empty()) << "no freeglut sums in cmake/";
    for (const bool changed : {false, true}) {
        SCOPED_TRACE(changed ? "a file changed since" : "as fetched");
        const TemporaryFolder scratch;
        const fs::path tree = scratch.path();
        fs::copy(sourceDir / "scripts", tree / "scripts", fs::copy_options::recursive);
        const fs::path download = tree / "build/windows-deps/download";
        fs::create_directories(download);
        fs::create_directories(tree / "cmake");
        // A source of the scratch tree's own, its sums as the tree keeps them.
        std::ofstream(download / "freeglut.dsc") << "Source: freeglut\n";
        std::ofstream(download / "freeglut.orig.tar.gz") << "the source\n";
        const Finished summed =
            runToExit({{"sh", "-c", "cd '" + download.string() + "' && sha256sum freeglut.*"}, {}},
                      commandSeconds);
        ASSERT_EQ(summed.status, ExitStatus::exitedWith(0));
        std::ofstream(tree / "cmake" / sums.filename()) << summed.standardOutput;
        if (changed) std::ofstream(download / "freeglut.orig.tar.gz") << "another source\n";
        const Finished fetched =
            runToExit({{"bash", (sourceDir / "tests/scripts/fetch_from_cache").string(),
                        tree.string()},
                       {}},
                      commandSeconds);
        EXPECT_EQ(fetched.status, ExitStatus::exitedWith(changed ? 1 : 0))
            << fetched.standardError;
    }
}

// The stages expected for an --only case that needs nothing made first.
const std::set<std::string> onlyLabel = {"build_only", "only_suites"};
std::set<std::string> onlyLabelWith(const char* maker)
{
    std::set<std::string> stages = onlyLabel;
    // With make_web_page this gives four stages: build_only, only_suites, fetch_freeglut_source
    // and make_web_page.
    stages.insert({"fetch_freeglut_source", maker});
    return stages;
}

INSTANTIATE_TEST_SUITE_P(
    ScriptsTest, Switches,
    testing::Values(
        SwitchCase{{}, everyPart, wholeRun},
        SwitchCase{{"--no-sanitize"}, everyPart, wholeRunBut({"check_with_sanitizers"})},
        SwitchCase{{"--quick"},
                   {Part::linters, Part::testBuild, Part::clang, Part::quickSuites},
                   {"lint", "check_with_clang"}},
        SwitchCase{{"--no-web"},
                   everyPartBut({Part::webPage, Part::browsers}),
                   wholeRunBut({"make_web_page"})},
        SwitchCase{{"--no-windows"},
                   everyPartBut({Part::windowsZip, Part::wine}),
                   wholeRunBut({"make_windows_zip"})},
        SwitchCase{{"--no-web", "--no-windows"},
                   everyPartBut({Part::webPage, Part::browsers, Part::windowsZip, Part::wine}),
                   wholeRunBut({"make_web_page", "make_windows_zip", "fetch_freeglut_source"})},
        SwitchCase{{"--no-clang"},
                   everyPartBut({Part::clang, Part::quickSuites}),
                   wholeRunBut({"check_with_clang"})},
        // Without clang's stage or the page, nothing builds the web room: no JSON reader.
        SwitchCase{{"--no-clang", "--no-web", "--no-windows"},
                   everyPartBut({Part::clang, Part::quickSuites, Part::webPage, Part::browsers,
                                 Part::windowsZip, Part::wine}),
                   wholeRunBut({"check_with_clang", "make_web_page", "make_windows_zip",
                                "fetch_freeglut_source"})},
        SwitchCase{{"--only", "gl"}, {Part::testBuild, Part::gcc}, onlyLabel},
        SwitchCase{{"--only", "memcheck"}, {Part::testBuild, Part::gcc, Part::memcheck}, onlyLabel},
        SwitchCase{
            {"--only", "packaging"}, {Part::testBuild, Part::gcc, Part::packaging}, onlyLabel},
        SwitchCase{{"--only", "wayland"},
                   {Part::testBuild, Part::gcc, Part::packaging, Part::wayland},
                   onlyLabel},
        SwitchCase{{"--only", "scripts"}, {Part::testBuild, Part::gcc}, onlyLabel},
        SwitchCase{{"--only", "windows"},
                   {Part::testBuild, Part::gcc, Part::windowsZip, Part::wine},
                   onlyLabelWith("make_windows_zip")},
        SwitchCase{{"--only=web"},
                   {Part::testBuild, Part::gcc, Part::webPage, Part::browsers},
                   onlyLabelWith("make_web_page")},
        // The quick suites build the web room but open no page: nothing is made first.
        SwitchCase{
            {"--only", "quick"}, {Part::testBuild, Part::gcc, Part::quickSuites}, onlyLabel}),
    [](const testing::TestParamInfo<SwitchCase>& info) {
        std::string name;
        for (const std::string& option : info.param.options) {
            for (const char c : option) {
                if (std::isalnum(static_cast<unsigned char>(c)) != 0) {
                    name += c;
                } else if (!name.empty() && name.back() != '_') {
                    name += '_';
                }
            }
            if (!name.empty() && name.back() != '_') name += '_';
        }
        if (!name.empty()) name.pop_back();
        return name.empty() ? std::string("everything") : name;
    });

TEST(ScriptsTest, RefusesWhatItCannotRun)
{
    // An unknown option, --only without a suite, --only with an unknown one, and two switches that
    // are each accepted alone but not together.
    for (const std::vector<std::string>& options : std::vector<std::vector<std::string>>{
             {"--bogus"}, {"--only"}, {"--only", "bogus"}, {"--quick", "--no-clang"}}) {
        SCOPED_TRACE(testing::PrintToString(SwitchCase{options, {}, {}}));
        const Plan plan = planOf(options);
        // Status 2 marks a refusal, apart from the 1 that the stage runner's test expects after a
        // failed stage.
        EXPECT_EQ(plan.finished.status, ExitStatus::exitedWith(2));
        EXPECT_NE(plan.finished.standardError.find("scripts/test: "), std::string::npos)
            << plan.finished.standardError;
        EXPECT_TRUE(plan.stages.empty());
    }
}

// A run of the fixture's table, and what its stages noted, a line each.
struct FixtureRun {
    Finished finished;
    std::vector<std::string> trace;
    fs::path logs;

    // Gives the index of the first line equal to the whole text, or trace.size() when there is
    // none. An absent line thus counts as later than every line present, and an order check whose
    // earlier line is missing fails.
    [[nodiscard]] std::size_t lineOf(const std::string& line) const
    {
        for (std::size_t i = 0; i < trace.size(); ++i) {
            if (trace[i] == line) return i;
        }
        return trace.size();
    }
    [[nodiscard]] bool noted(const std::string& line) const { return lineOf(line) < trace.size(); }
};

// Runs one table with its trace and logs inside the caller's folder. The trace is read into the
// result, but `logs` is only a path, so the folder must still be there when a log is read.
FixtureRun runFixture(const TemporaryFolder& folder, const std::string& table,
                      const std::string& failing = "")
{
    const fs::path trace = fs::path(folder.path()) / "trace";
    const fs::path logs = fs::path(folder.path()) / "logs";
    Command command{{"bash", runFixtureStages.string(), sourceDir.string(), table, trace.string(),
                     logs.string()},
                    {}};
    // The stage that is to fail goes last, and the argument is left out altogether when none
    // should.
    if (!failing.empty()) command.argv.push_back(failing);
    FixtureRun run{runToExit(command, commandSeconds), {}, logs};
    // Read after runToExit has returned; the order of the lines is the order in which the stages
    // wrote them.
    std::istringstream lines(readFile(trace));
    for (std::string line; std::getline(lines, line);) run.trace.push_back(line);
    return run;
}

// The checks show the shape of the table: first and beside run together, second waits for first,
// last for second, and following for beside.
TEST(StageRunner, StartsEachStageOnceWhatItComesAfterHasPassed)
{
    const TemporaryFolder folder;
    const FixtureRun run = runFixture(folder, "chain");
    ASSERT_EQ(run.finished.status, ExitStatus::exitedWith(0)) << run.finished.standardError;
    SCOPED_TRACE(run.finished.standardOutput);
    EXPECT_FALSE(run.noted("beside never started")) << "first and beside did not run side by side";
    EXPECT_LT(run.lineOf("end first"), run.lineOf("start second niceness 0"));
    EXPECT_LT(run.lineOf("end second"), run.lineOf("start last niceness 0"))
        << "a stage after one that is not planned waits for the rest";
    // Lines are matched whole, so the niceness is part of every check on a start: the same stage
    // started at niceness 0 would not count here.
    EXPECT_TRUE(run.noted("start beside niceness 10")) << "a low stage's builds go at nice 10";
    EXPECT_TRUE(run.noted("start first niceness 0"));
    EXPECT_LT(run.lineOf("end beside"), run.lineOf("start following niceness 0"));
    EXPECT_FALSE(run.noted("start unplanned niceness 0")) << "a stage not planned ran";
    // A shown stage's output goes by as it runs; a kept one's stays in its log.
    EXPECT_NE(run.finished.standardOutput.find("second says hello"), std::string::npos);
    // Checked together with the log below, so that output which was lost fails the test just as
    // output shown in the wrong place does.
    EXPECT_EQ(run.finished.standardOutput.find("first says hello"), std::string::npos);
    EXPECT_NE(readFile(run.logs / "first.log").find("first says hello"), std::string::npos);
}

TEST(StageRunner, StartsNothingMoreOnceAStageFailsAndShowsItsOutput)
{
    const TemporaryFolder folder;
    const FixtureRun run = runFixture(folder, "chain", "first");
    SCOPED_TRACE(run.finished.standardOutput);
    EXPECT_EQ(run.finished.status, ExitStatus::exitedWith(1));
    EXPECT_TRUE(run.noted("end first failed"));
    // beside is already under way when first fails, so it is left to finish; the three stages
    // checked below had not begun and must not.
    EXPECT_TRUE(run.noted("end beside")) << "the run did not wait for what was running";
    EXPECT_FALSE(run.noted("start second niceness 0"));
    EXPECT_FALSE(run.noted("start last niceness 0"));
    EXPECT_FALSE(run.noted("start following niceness 0")) << "a stage started after the failure";
    EXPECT_NE(run.finished.standardError.find("first went wrong"), std::string::npos)
        << run.finished.standardError;
    // following is named too, although it waits for beside and not for the stage that failed: a
    // failure holds back the whole run and not just the stages that depend on it.
    EXPECT_NE(run.finished.standardError.find("Not started: second last following"),
              std::string::npos)
        << run.finished.standardError;
}

TEST(StageRunner, RefusesAStageAfterOneTheTableLacks)
{
    const TemporaryFolder folder;
    const FixtureRun run = runFixture(folder, "astray");
    // The same status as for refused options. The empty trace below shows that the table is
    // checked before any stage starts, not when the run reaches the stage with the unknown name.
    EXPECT_EQ(run.finished.status, ExitStatus::exitedWith(2));
    EXPECT_TRUE(run.trace.empty()) << "a stage started";
    EXPECT_NE(run.finished.standardError.find("lonely comes after nowhere"), std::string::npos)
        << run.finished.standardError;
}

}  // namespace
