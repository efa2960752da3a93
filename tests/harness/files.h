#pragma once

#include <filesystem>
#include <string>

// A path in single quotes for a shell command line, a single quote inside it included.
std::string shellQuoted(const std::filesystem::path& path);

// A whole file, byte for byte; empty if it cannot be read.
std::string readFile(const std::filesystem::path& path);
