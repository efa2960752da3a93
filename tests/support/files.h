#pragma once

#include <filesystem>
#include <string>

// What a shell command printed, standard output and standard error together, and how it ended.
struct CommandResult {
    int status;  // exit status, or -1 if it did not exit
    std::string output;
};

CommandResult runCommand(const std::string& command);

// A path in single quotes, for a shell command line.
std::string shellQuoted(const std::filesystem::path& path);

// A whole file, byte for byte; empty if it cannot be read.
std::string readFile(const std::filesystem::path& path);
