/*
 * Takes a snapshot of the processes from /proc and searches it for a text. A process can end at
 * any moment during the scan, so the result may already be out of date when it is returned.
 */
#include "harness/processes.h"

#include <algorithm>
#include <sstream>

#include "harness/files.h"

std::vector<RunningProcess> runningProcesses()
{
    namespace fs = std::filesystem;
    std::vector<RunningProcess> running;
    std::error_code error;
    // With the error code, a /proc that cannot be opened gives an empty list instead of an
    // exception.
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        RunningProcess process;
        process.pid = static_cast<pid_t>(std::stol(name));
        process.folder = entry.path();
        // "PID (COMMAND) STATE PPID PGRP ...", the command perhaps with spaces or parentheses.
        const std::string stat = readFile(entry.path() / "stat");
        // Cutting after the last parenthesis keeps the command out of the fields: "42 (a) b) S 1
        // 42" leaves " S 1 42". Without any parenthesis, npos + 1 wraps to 0 and the whole text is
        // parsed.
        std::istringstream fields(stat.substr(stat.rfind(')') + 1));
        std::string state;
        long parent = 0;
        long group = 0;
        // Gone since the folder was listed.
        if (!(fields >> state >> parent >> group)) continue;
        process.group = static_cast<pid_t>(group);
        process.commandLine = readFile(entry.path() / "cmdline");
        process.environment = readFile(entry.path() / "environ");
        running.push_back(std::move(process));
    }
    return running;
}

std::vector<pid_t> processesNaming(const std::string& text)
{
    std::vector<pid_t> naming;
    // An empty text would be found in every process.
    if (text.empty()) return naming;
    for (RunningProcess& process : runningProcesses()) {
        for (std::string* held : {&process.commandLine, &process.environment}) {
            // With the NULs turned into spaces, a text spanning two arguments, such as "-n 5", can
            // match.
            std::replace(held->begin(), held->end(), '\0', ' ');
            if (held->find(text) != std::string::npos) {
                naming.push_back(process.pid);
                break;
            }
        }
    }
    return naming;
}
