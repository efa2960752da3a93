/*
 * Turns the engine table's text into blocks of key and value facts, collecting malformed lines as
 * numbered faults rather than stopping at the first; a value stays one string until wordsOf splits
 * it.
 */
#include "web/engine_table.h"

#include <sstream>

namespace {

constexpr const char* spaces = " \t";

std::string trimmed(const std::string& text)
{
    const std::size_t start = text.find_first_not_of(spaces);
    // Without this, a blank text would make substr throw, its start being npos.
    if (start == std::string::npos) return {};
    return text.substr(start, text.find_last_not_of(spaces) - start + 1);
}

}  // namespace

EngineTable readEngineTable(const std::string& text)
{
    EngineTable table;
    std::istringstream lines(text);
    int number = 0;
    for (std::string line; std::getline(lines, line);) {
        // Counted before blank and comment lines are skipped, so faults give the text's own line
        // numbers.
        ++number;
        line = trimmed(line);
        if (line.empty() || line[0] == '#') continue;
        const std::size_t keyEnd = line.find_first_of(spaces);
        const std::string key = line.substr(0, keyEnd);
        // Only the first gap divides: "key  a b" gives "key" and "a b".
        const std::string value = keyEnd == std::string::npos ? "" : trimmed(line.substr(keyEnd));
        const std::string at = std::to_string(number) + ": ";
        if (value.empty()) {
            table.faults.push_back(at + key + " has no value");
        } else if (key == "engine") {
            table.blocks.push_back({value, number, {}});
        } else if (table.blocks.empty()) {
            table.faults.push_back(at + key + " comes before any engine line");
        } else {
            // A fact joins the block opened last, so line order matters.
            table.blocks.back().facts.push_back({key, value, number});
        }
    }
    return table;
}

std::vector<std::string> wordsOf(const std::string& value)
{
    std::istringstream words(value);
    std::vector<std::string> each;
    for (std::string word; words >> word;) each.push_back(word);
    return each;
}
