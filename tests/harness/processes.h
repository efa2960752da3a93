#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

// A process running now, as /proc shows it: the one scan of the processes that the tests make.
struct RunningProcess {
    pid_t pid = 0;
    pid_t group = 0;
    std::filesystem::path folder;  // /proc/PID
    // Arguments and NAME=VALUE entries, each ending in a NUL; empty for a zombie, which holds
    // nothing any more.
    std::string commandLine;
    std::string environment;
};

std::vector<RunningProcess> runningProcesses();

// Every process running whose command line or environment holds this text.
std::vector<pid_t> processesNaming(const std::string& text);
