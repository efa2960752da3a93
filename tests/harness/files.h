#pragma once

#include <filesystem>
#include <string>

// A path in single quotes for a shell command line, a single quote inside it included.
std::string shellQuoted(const std::filesystem::path& path);

// A whole file, byte for byte; empty if it cannot be read.
std::string readFile(const std::filesystem::path& path);

// A shell command's standard output, byte for byte, if it ends with status 0; empty if not.
std::string outputOf(const std::string& command);
