#pragma once

// The engine table's text (engines.txt) as blocks of lines, for engines() and for the scripts'
// test, which reads the engines' packages from it: the one reader of the table in C++.

#include <string>
#include <vector>

// One line of a block: its key, and its value to the line's end.
struct EngineFact {
    std::string key;
    std::string value;
    int line;  // in the text, from 1
};

// One engine's block: its name, from its engine line, and the lines after it.
struct EngineBlock {
    std::string name;
    int line;
    std::vector<EngineFact> facts;
};

struct EngineTable {
    std::vector<EngineBlock> blocks;
    std::vector<std::string> faults;  // each with its line: "12: ..."
};

// The blocks of a table's text, in its order, its comments and blank lines left out; a line with
// no value, or before the first engine line, is a fault.
EngineTable readEngineTable(const std::string& text);

// The value's words, split at spaces.
std::vector<std::string> wordsOf(const std::string& value);
