#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "harness/exit_status.h"

// What to start: the program and its arguments (found on PATH unless a path), and changes to the
// test's own environment: NAME=value sets a variable, NAME alone unsets it.
struct Command {
    std::vector<std::string> argv;
    std::vector<std::string> environment;
};

// A descriptor of the test's handed on to the child at a number of its own, such as a pipe's
// end at 3.
struct HandedOn {
    int descriptor;
    int asNumber;
};

// A command started as the leader of a process group of its own, killed with everything it
// started, and reaped, when its owner goes, on every way out of the test: also when the test
// process exits, and (PR_SET_PDEATHSIG) when it dies.
class ChildProcess {
public:
    // Standard output and standard error go to these descriptors; -1 for standard output
    // leaves it closed, -1 for standard error leaves the test's own.
    ChildProcess(const Command& command, int standardOutput, int standardError,
                 const std::vector<HandedOn>& handedOn = {});
    ~ChildProcess() { end(); }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ChildProcess(ChildProcess&&) = delete;
    ChildProcess& operator=(ChildProcess&&) = delete;

    [[nodiscard]] bool started() const { return pid_ > 0; }
    [[nodiscard]] pid_t pid() const { return pid_; }
    // Whether it is still running; once it has ended, its status is kept.
    bool isRunning();
    ExitStatus status();
    ExitStatus waitForExit(double timeoutSeconds);
    // Whether any thread of any process of its group is blocked in a write to this file, named
    // as /proc names an open file ("pipe:[1234]"): the program itself, or under Wine the exe that
    // its wrapper started.
    [[nodiscard]] bool isBlockedWritingTo(const std::string& file) const;
    // Kills whatever is left of the group and reaps it.
    void end();

private:
    pid_t pid_ = -1;
    ExitStatus status_;
};

// A command run to its end: how it ended (still running, and killed, if past the timeout) and
// what it wrote.
struct Finished {
    ExitStatus status;
    std::string standardOutput;
    std::string standardError;  // empty when merged into standardOutput
};

enum class ErrorsGo : std::uint8_t { apart, intoOutput };

Finished runToExit(const Command& command, double timeoutSeconds,
                   ErrorsGo errors = ErrorsGo::apart);

// What a shell command printed, standard output and standard error together, and how it ended.
struct CommandResult {
    ExitStatus status;
    std::string output;
};

// Runs the command line with sh, as a child process of the harness like any other.
CommandResult runCommand(const std::string& command, double timeoutSeconds = 600.0);

// Runs the command, handing each line of its standard output to `line` as it comes; standard
// error goes with the test's own.
ExitStatus forEachOutputLine(const Command& command,
                             const std::function<void(const std::string&)>& line);
