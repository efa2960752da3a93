#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

// A command started in a process group of its own: standard input from /dev/null, standard
// output and error to a log file, and the given descriptors of the test placed at the child's
// numbers (such as a pipe's end at 3). Ended, killed with its whole group and reaped, by end()
// or when the owner goes.
class ProcessGroup {
public:
    ProcessGroup(const std::vector<std::string>& command, const std::string& logPath,
                 const std::vector<std::pair<int, int>>& placedDescriptors = {});
    ~ProcessGroup() { end(); }
    ProcessGroup(const ProcessGroup&) = delete;
    ProcessGroup& operator=(const ProcessGroup&) = delete;
    ProcessGroup(ProcessGroup&&) = delete;
    ProcessGroup& operator=(ProcessGroup&&) = delete;

    bool started() const { return leader_ > 0; }
    // Whether the leader still runs; once it has ended, the rest of its group is killed.
    bool isRunning();
    // Waits this long for the leader to end of itself, then kills the group; reaps it.
    void end(double graceSeconds = 0.0);

private:
    pid_t leader_ = -1;
};
