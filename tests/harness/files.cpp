/*
 * Quotes paths for shell commands and reads whole files back.
 */
#include "harness/files.h"

#include <fstream>
#include <sstream>

std::string shellQuoted(const std::filesystem::path& path)
{
    std::string quoted = "'";
    // A quote ends the string, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
    for (const char c : path.string())
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}
