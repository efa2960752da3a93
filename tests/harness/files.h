#pragma once

#include <filesystem>
#include <string>

#include "harness/exit_status.h"

// What a shell command printed, standard output and standard error together, and how it ended.
struct CommandResult {
    ExitStatus status;
    std::string output;
};

// Runs the command line with sh, as a child process of the harness like any other.
CommandResult runCommand(const std::string& command, double timeoutSeconds = 600.0);

// A path in single quotes for a shell command line, a single quote inside it included.
std::string shellQuoted(const std::filesystem::path& path);

// A whole file, byte for byte; empty if it cannot be read.
std::string readFile(const std::filesystem::path& path);
