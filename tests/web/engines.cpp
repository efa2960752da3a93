/*
 * Turns the engine table's text and the build's findings into checked rows. rowsOf splits both
 * texts into blocks; rowOf sorts a block's facts, readOnce converts its single values, and
 * addFound joins in the build's paths by engine name. These steps share one RowReading and gather
 * faults in it instead of stopping, and the last two run only while it has none. engines() does
 * this once for the process and exits on a fault, so its callers get only rows read without one.
 * givenTo then picks a row's options for one run.
 */
#include "web/engines.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>

#include "harness/files.h"
#include "web/engine_table.h"

#if !defined(WEB_ENGINE_TABLE) || !defined(WEB_ENGINES_FOUND)
#error "WEB_ENGINE_TABLE and WEB_ENGINES_FOUND must be given"
#endif

// readRepeated matches a cannot line's first word against these names, so a string changed here
// turns the table's lines that use it into faults. The views point at literals and stay valid for
// good.
std::string_view nameOf(PageNeed need)
{
    switch (need) {
    case PageNeed::touch:
        return "touch";
    case PageNeed::densityChange:
        return "densityChange";
    case PageNeed::mobile:
        return "mobile";
    case PageNeed::javaScriptHeap:
        return "javaScriptHeap";
    case PageNeed::accessibleStates:
        return "accessibleStates";
    case PageNeed::reducedMotion:
        return "reducedMotion";
    case PageNeed::contextLoss:
        return "contextLoss";
    case PageNeed::slowPhone:
        return "slowPhone";
    case PageNeed::screenReader:
        return "screenReader";
    case PageNeed::installing:
        return "installing";
    }
    return "an unknown need";
}

std::string_view nameOf(Need need)
{
    switch (need) {
    case Need::toolkitArguments:
        return "toolkitArguments";
    case Need::failingStandardOutput:
        return "failingStandardOutput";
    case Need::blockingStandardOutput:
        return "blockingStandardOutput";
    case Need::windowPosition:
        return "windowPosition";
    case Need::resizing:
        return "resizing";
    case Need::desktopIdentity:
        return "desktopIdentity";
    }
    return "an unknown need";
}

// optionIn compares the word after when or unless with these names, letter for letter: "asRoot" is
// an option, "root" a fault.
std::string_view nameOf(RunOption option)
{
    switch (option) {
    case RunOption::webgl:
        return "webgl";
    case RunOption::reducedMotion:
        return "reducedMotion";
    case RunOption::screenReader:
        return "screenReader";
    case RunOption::asRoot:
        return "asRoot";
    }
    return "an unknown option";
}

std::string pageCannot(Need need)
{
    switch (need) {
    case Need::toolkitArguments:
        return "a page has no command line";
    case Need::failingStandardOutput:
    case Need::blockingStandardOutput:
        return "a page writes to its console, which neither fails nor blocks";
    case Need::windowPosition:
        return "the canvas has its place on the page, not on a screen";
    case Need::resizing:
        return "the canvas stays square, as large as the page lets it up to 400 x 400 CSS pixels";
    case Need::desktopIdentity:
        return "the page is known by its document and its icon in the browser, not a window's";
    }
    return {};
}

namespace {

// The keys every block has once; argument, preference, setting and cannot may come any number of
// times.
const std::set<std::string> onceKeys{"packages",   "driver",  "executable", "folder",
                                     "web-driver", "browser", "says",       "probe",
                                     "profile",    "cpus",    "slowness",   "fidelity"};
// A key belongs in one of the two sets only: rowOf looks here first, so a once-key listed here too
// would be reported as missing. A new key also needs its branch in readRepeated, which otherwise
// takes it for a setting.
const std::set<std::string> repeatedKeys{"argument", "preference", "setting", "cannot"};

// Reads one row from its block, adding to faults what it cannot read.
struct RowReading {
    EngineRow row;
    std::vector<std::string> faults;
    std::map<std::string, std::string> once;  // each once-key's value
};

// A fault at a line of the row's block, said of the row: "12: Name" and what follows.
void addFault(RowReading& reading, int line, const std::string& what)
{
    reading.faults.push_back(std::to_string(line) + ": " + reading.row.name + what);
}

void addFault(RowReading& reading, const EngineFact& fact, const std::string& what)
{
    addFault(reading, fact.line, "'s " + fact.key + " " + what);
}

// A number and nothing after it, or none.
std::optional<double> numberIn(const std::string& text)
{
    char* end = nullptr;
    const double number = std::strtod(text.c_str(), &end);
    // strtod leaves end at the start where it read no number, and before the terminator where text
    // follows one: "fast", "" and "6.5x" all give none, "6.5" gives 6.5.
    if (end == text.c_str() || *end != '\0') return std::nullopt;
    return number;
}

// An argument, preference or setting, its words with a "when X" or "unless X" at the end read off.
std::optional<BrowserOption> optionIn(RowReading& reading, const EngineFact& fact)
{
    std::vector<std::string> words = wordsOf(fact.value);
    BrowserOption option{{}, {}, std::nullopt, true};
    const std::size_t count = words.size();
    // Three words at least, so that one is left for the name when the last two are taken off:
    // "--no-sandbox when asRoot" keeps only "--no-sandbox". A when further forward is plain text.
    if (count >= 3 && (words[count - 2] == "when" || words[count - 2] == "unless")) {
        option.with = words[count - 2] == "when";
        for (const RunOption run : runOptions) {
            if (nameOf(run) == words[count - 1]) option.condition = run;
        }
        if (!option.condition) {
            addFault(reading, fact, "names no option of a run: " + words[count - 1]);
            return std::nullopt;
        }
        words.resize(count - 2);
    }
    const bool valued = fact.key != "argument";
    if (valued && words.size() < 2) {
        addFault(reading, fact,
                 fact.key == "setting" ? "needs a file and a line" : "needs a name and a value");
        return std::nullopt;
    }
    option.name = words.front();
    for (std::size_t i = 1; i < words.size(); ++i) {
        // An argument's further words join its name, so that an argument may hold spaces; a
        // preference's or a setting's make its value.
        std::string& into = valued ? option.value : option.name;
        into += (into.empty() ? "" : " ") + words[i];
    }
    return option;
}

void readRepeated(RowReading& reading, const EngineFact& fact)
{
    if (fact.key == "cannot") {
        const std::size_t space = fact.value.find(' ');
        // Without a space, space is npos and this takes the whole value, so an unknown need is
        // reported before a missing reason.
        const std::string need = fact.value.substr(0, space);
        const auto* const found = std::find_if(pageNeeds.begin(), pageNeeds.end(),
                                               [&](PageNeed n) { return nameOf(n) == need; });
        if (found == pageNeeds.end()) return addFault(reading, fact, "names no page need: " + need);
        // Must come before the substr below: npos + 1 wraps to 0, which would make the need itself
        // the reason.
        if (space == std::string::npos) return addFault(reading, fact, "gives no reason");
        const auto again = [&](const PageInability& i) { return i.need == *found; };
        if (std::any_of(reading.row.cannot.begin(), reading.row.cannot.end(), again)) {
            return addFault(reading, fact, "names " + need + " again");
        }
        reading.row.cannot.push_back({*found, fact.value.substr(space + 1)});
        return;
    }
    const std::optional<BrowserOption> option = optionIn(reading, fact);
    if (!option) return;
    if (fact.key == "argument") {
        reading.row.arguments.push_back(*option);
    } else {
        (fact.key == "preference" ? reading.row.preferences : reading.row.settings)
            .push_back(*option);
    }
}

// The once-keys' values into the row, each held to what it may be.
void readOnce(RowReading& reading, int line)
{
    EngineRow& row = reading.row;
    // operator[] would put in an empty value for a missing key; rowOf calls readOnce only once
    // every once-key is there. The map keeps no lines, so the faults below carry the engine
    // line's.
    const auto value = [&](const std::string& key) { return reading.once[key]; };
    const auto choice = [&](const std::string& key, const std::string& yes, const std::string& no) {
        if (value(key) != yes && value(key) != no) {
            addFault(reading, line, "'s " + key + " is neither " + yes + " nor " + no);
        }
        return value(key) == yes;
    };
    row.packages = wordsOf(value("packages"));
    const std::vector<std::string> driver = wordsOf(value("driver"));
    if (driver.size() != 2) {
        addFault(reading, line, "'s driver is its file and its protocol");
    } else {
        row.driver = driver[0];
        row.protocol = driver[1];
    }
    row.browser = value("browser");
    row.says = value("says");
    row.probeInThePage = choice("probe", "in-the-page", "added-first");
    // Only the check counts here: addFound reads the profile's value again to see whether a
    // template is needed.
    choice("profile", "started-once", "new");
    row.countsCpusOnline = choice("cpus", "as-asked", "all");
    const std::optional<double> slowness = numberIn(value("slowness"));
    if (!slowness || *slowness < 1.0) {
        addFault(reading, line, "'s slowness is no number of 1 or more");
    } else {
        row.slowness = *slowness;
    }
    const std::vector<std::string> fidelity = wordsOf(value("fidelity"));
    // A share that is not there is read as "", which is no number, so no index goes past the
    // words.
    const std::optional<double> identical = numberIn(fidelity.empty() ? "" : fidelity[0]);
    const std::optional<double> farOff = numberIn(fidelity.size() < 2 ? "" : fidelity[1]);
    const auto share = [](std::optional<double> n) { return n && *n >= 0.0 && *n <= 1.0; };
    // The size is checked as well because a third word would leave both shares valid. 0 and 1
    // themselves pass; 1.2 does not.
    if (fidelity.size() != 2 || !share(identical) || !share(farOff)) {
        addFault(reading, line, "'s fidelity is two shares, identical and far off");
    } else {
        row.fidelity = {*identical, *farOff};
    }
}

RowReading rowOf(const EngineBlock& block)
{
    RowReading reading;
    // The values go by position, in the order of EngineRow's fields, so a field added there needs
    // its place here too. The name must be in before any fault is added, as addFault writes it.
    reading.row = EngineRow{block.name, {}, {},    {},  {},         {}, {}, {},
                            false,      {}, false, 0.0, {0.0, 0.0}, {}, {}, {}, {}};
    // all_of is true of an empty name, hence the first test; isalpha is undefined for a negative
    // char, hence the cast.
    const bool letters =
        !block.name.empty() && std::all_of(block.name.begin(), block.name.end(), [](char c) {
            return std::isalpha(static_cast<unsigned char>(c)) != 0;
        });
    if (!letters) {
        addFault(reading, block.line, " is no name of letters only");
    }
    for (const EngineFact& fact : block.facts) {
        if (repeatedKeys.count(fact.key) != 0) {
            readRepeated(reading, fact);
        } else if (onceKeys.count(fact.key) == 0) {
            addFault(reading, fact, "is no key of the table");
        } else if (!reading.once.emplace(fact.key, fact.value).second) {
            addFault(reading, fact, "comes twice");
        }
    }
    for (const std::string& key : onceKeys) {
        if (reading.once.count(key) == 0) {
            addFault(reading, block.line, " has no " + key);
        }
    }
    // Values are converted only when the block's keys are in order, so a missing key brings one
    // fault and not a second about its empty value.
    if (reading.faults.empty()) readOnce(reading, block.line);
    return reading;
}

// What the build found of the row: its executables and its profile's template.
void addFound(RowReading& reading, const std::vector<EngineBlock>& found)
{
    EngineRow& row = reading.row;
    const auto block = std::find_if(found.begin(), found.end(),
                                    [&](const EngineBlock& b) { return b.name == row.name; });
    std::map<std::string, std::string> facts;
    if (block != found.end()) {
        for (const EngineFact& fact : block->facts) facts[fact.key] = fact.value;
    }
    const auto needed = [&](const std::string& key, bool wanted) {
        if (wanted && facts.count(key) == 0) {
            reading.faults.push_back("the build found no " + key + " for " + row.name +
                                     ": configure the tests again");
        }
        return wanted ? facts[key] : std::string();
    };
    row.executable = needed("found-executable", true);
    row.webDriver = needed("found-web-driver", reading.once["web-driver"] != "-");
    row.profileTemplate = needed("profile-template", reading.once["profile"] == "started-once");
}

}  // namespace

EngineRows rowsOf(const std::string& table, const std::string& found)
{
    const EngineTable blocks = readEngineTable(table);
    const EngineTable foundBlocks = readEngineTable(found);
    EngineRows rows{{}, blocks.faults};
    for (const std::string& fault : foundBlocks.faults) rows.faults.push_back("found " + fault);
    std::set<std::string> names;
    for (const EngineBlock& block : blocks.blocks) {
        RowReading reading = rowOf(block);
        // The name goes in even if its block has faults, so a later block of that name is still
        // caught. This comes before addFound, which a repeated block then skips.
        if (!names.insert(block.name).second) {
            addFault(reading, block.line, " again");
        }
        if (reading.faults.empty()) addFound(reading, foundBlocks.blocks);
        rows.faults.insert(rows.faults.end(), reading.faults.begin(), reading.faults.end());
        // Added with or without faults, so a row may be half read: a caller must look at faults
        // first.
        rows.rows.push_back(reading.row);
    }
    if (blocks.blocks.empty()) rows.faults.emplace_back("no engine");
    return rows;
}

const std::vector<EngineRow>& engines()
{
    // A function's static is set once, at the first call, even when threads call together, so the
    // files are read one time and later calls return the same rows.
    static const std::vector<EngineRow> rows = [] {
        const EngineRows read = rowsOf(readFile(WEB_ENGINE_TABLE), readFile(WEB_ENGINES_FOUND));
        for (const std::string& fault : read.faults) {
            std::fprintf(stderr, "%s: %s\n", WEB_ENGINE_TABLE, fault.c_str());
        }
        if (!read.faults.empty()) std::exit(EXIT_FAILURE);
        return read.rows;
    }();
    return rows;
}

std::vector<BrowserOption> givenTo(const std::vector<BrowserOption>& options,
                                   const std::set<RunOption>& has)
{
    std::vector<BrowserOption> given;
    for (const BrowserOption& option : options) {
        // An option with a condition is given when the run's having it equals with. "unless webgl"
        // has with false, so a run without webgl compares false with false and is given it; one
        // with webgl compares true with false and is not.
        if (!option.condition || (has.count(*option.condition) != 0) == option.with) {
            given.push_back(option);
        }
    }
    return given;
}
