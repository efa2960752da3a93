#include "web/process_group.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "harness/wait_until.h"

ProcessGroup::ProcessGroup(const std::vector<std::string>& command, const std::string& logPath,
                           const std::vector<std::pair<int, int>>& placedDescriptors)
{
    // Everything the child needs is made before fork, which leaves it only system calls to make.
    std::vector<char*> argv;
    argv.reserve(command.size() + 1);
    for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        // Should the test itself be killed (a CTest timeout), the command goes with it.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        const int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const int devNull = open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (log < 0 || devNull < 0) _exit(127);
        // Moved above every target number first, so that placing one cannot close another.
        std::vector<std::pair<int, int>> moved;
        moved.reserve(placedDescriptors.size());
        for (const auto& [from, to] : placedDescriptors) {
            moved.emplace_back(fcntl(from, F_DUPFD_CLOEXEC, 64), to);
        }
        dup2(devNull, 0);
        dup2(log, 1);
        dup2(log, 2);
        for (const auto& [from, to] : moved) {
            if (from < 0 || dup2(from, to) < 0) _exit(127);
        }
        execv(argv[0], argv.data());
        _exit(127);
    }
    if (pid < 0) return;
    // The group exists before the parent sends it anything.
    setpgid(pid, pid);
    leader_ = pid;
}

bool ProcessGroup::isRunning()
{
    if (leader_ <= 0) return false;
    if (waitpid(leader_, nullptr, WNOHANG) != leader_) return true;
    kill(-leader_, SIGKILL);
    leader_ = -1;
    return false;
}

void ProcessGroup::end(double graceSeconds)
{
    if (leader_ <= 0) return;
    if (graceSeconds > 0) waitUntil([this] { return !isRunning(); }, graceSeconds, 0.01);
    if (leader_ <= 0) return;
    kill(-leader_, SIGKILL);
    waitpid(leader_, nullptr, 0);
    leader_ = -1;
}
