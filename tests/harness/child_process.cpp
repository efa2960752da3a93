/*
 * Starts commands in process groups of their own, collects their output and sees to it that the
 * groups are killed and reaped. The constructor forks and records the group in a set shared by the
 * whole process, isRunning reaps the leader and keeps its status, and end clears away the rest of
 * the group and takes it off the set. runToExit and forEachOutputLine build on this with pipes:
 * the first polls output and exit together under a time limit, the second reads until the output
 * ends. runCommand hands a shell line to runToExit.
 */
#include "harness/child_process.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>
#include <sstream>

#include "harness/file_descriptor.h"
#include "harness/files.h"
#include "harness/processes.h"
#include "harness/wait_until.h"

// NOLINTNEXTLINE(readability-redundant-declaration): unistd.h declares it only for _GNU_SOURCE.
extern char** environ;

namespace {

// The groups still running, killed should the test process leave through exit(). Never
// destroyed, so that the exit handler can still use it.
std::set<pid_t>& groups()
{
    static auto* const all = new std::set<pid_t>;
    return *all;
}

void killLeftGroups()
{
    for (const pid_t group : groups()) kill(-group, SIGKILL);
}

// Once per test process: leftovers killed at exit, and orphaned descendants of a run (the
// program under apitrace, under Wine) handed back to this process to be reaped.
void prepareOnce()
{
    static std::once_flag prepared;
    std::call_once(prepared, [] {
        std::atexit(killLeftGroups);
        prctl(PR_SET_CHILD_SUBREAPER, 1);
    });
}

// The pointers borrow the strings' storage, so the strings must outlive them unchanged. execve
// needs the closing null, and takes non-const pointers though it does not write through them.
std::vector<char*> pointersTo(const std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    pointers.reserve(strings.size() + 1);
    for (const std::string& text : strings) pointers.push_back(const_cast<char*>(text.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

// A name with a slash skips the search; an empty PATH entry means the current folder. What is not
// found comes back unchanged.
std::string findExecutable(const std::string& name)
{
    if (name.find('/') != std::string::npos) return name;
    const char* path = std::getenv("PATH");
    std::istringstream folders(path != nullptr ? path : "/usr/bin:/bin");
    for (std::string folder; std::getline(folders, folder, ':');) {
        std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return name;
}

std::vector<std::string> environmentWith(const std::vector<std::string>& changes)
{
    std::vector<std::string> environment;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        environment.emplace_back(*variable);
    }
    for (const std::string& change : changes) {
        const std::string name = change.substr(0, change.find('='));
        for (auto it = environment.begin(); it != environment.end();) {
            // The = is part of the comparison, so that changing PATH leaves PATHEXT alone.
            it = it->compare(0, name.size() + 1, name + "=") == 0 ? environment.erase(it) : it + 1;
        }
        if (change.find('=') != std::string::npos) environment.push_back(change);
    }
    return environment;
}

ExitStatus statusOf(int waitStatus)
{
    return WIFEXITED(waitStatus) ? ExitStatus::exitedWith(WEXITSTATUS(waitStatus))
                                 : ExitStatus::killedBy(WTERMSIG(waitStatus));
}

}  // namespace

// After a failed fork pid_ stays -1 and started() is false. A failed exec comes later, in the
// child, and shows as exit status 127.
ChildProcess::ChildProcess(const Command& command, int standardOutput, int standardError,
                           const std::vector<HandedOn>& handedOn)
{
    prepareOnce();
    // Made before fork, so that the child does nothing between fork and exec but
    // async-signal-safe calls.
    const std::string path = findExecutable(command.argv.at(0));
    const std::vector<std::string> environment = environmentWith(command.environment);
    const std::vector<char*> argv = pointersTo(command.argv);
    const std::vector<char*> envp = pointersTo(environment);
    std::vector<HandedOn> placed = handedOn;
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The death signal covers only a parent that dies after the call above; one already gone
        // is recognised by the changed parent id.
        if (getppid() != parent) _exit(127);
        if (standardOutput >= 0) {
            dup2(standardOutput, STDOUT_FILENO);
        } else {
            close(STDOUT_FILENO);
        }
        if (standardError >= 0) dup2(standardError, STDERR_FILENO);
        // Each moved above every number asked for first, so that placing one cannot close another.
        for (HandedOn& one : placed) one.descriptor = fcntl(one.descriptor, F_DUPFD_CLOEXEC, 64);
        // dup2's copy stays open across exec, while the high one closes. With 5 wanted at 6 and 6
        // at 5, placing directly would overwrite the second before it was copied.
        for (const HandedOn& one : placed) {
            if (one.descriptor < 0 || dup2(one.descriptor, one.asNumber) < 0) _exit(127);
        }
        execve(path.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    if (pid > 0) {
        setpgid(pid, pid);  // as the child does, so that neither can run ahead of it
        groups().insert(pid);
        pid_ = pid;
    }
}

bool ChildProcess::isRunning()
{
    // waitpid hands out a status once, so after the end the stored one is used.
    if (pid_ <= 0 || status_.ended()) return false;
    int waitStatus = 0;
    const pid_t reaped = waitpid(pid_, &waitStatus, WNOHANG);
    if (reaped == 0) return true;
    // Reaped elsewhere cannot happen: the group is ours alone; call it killed if it does.
    status_ = reaped == pid_ ? statusOf(waitStatus) : ExitStatus::killedBy(SIGKILL);
    return false;
}

ExitStatus ChildProcess::status()
{
    isRunning();
    return status_;
}

ExitStatus ChildProcess::waitForExit(double timeoutSeconds)
{
    waitUntil([this] { return !isRunning(); }, timeoutSeconds, 0.01);
    return status_;
}

bool ChildProcess::isBlockedWritingTo(const std::string& file) const
{
    namespace fs = std::filesystem;
    std::error_code error;
    for (const RunningProcess& process : runningProcesses()) {
        if (process.group != pid_) continue;
        for (const fs::directory_entry& thread :
             fs::directory_iterator(process.folder / "task", error)) {
            // "NUMBER ARG1 ..." while in a system call: a write that cannot return.
            std::istringstream call(readFile(thread.path() / "syscall"));
            long number = -1;
            std::string descriptor;
            // A thread that is running, or blocked outside a system call, gives no write number
            // here and is passed over.
            if (!(call >> number >> descriptor) || (number != SYS_write && number != SYS_writev)) {
                continue;
            }
            // The first argument is in hexadecimal: 0x1a is descriptor 26, looked up as fd/26.
            const fs::path fd = process.folder / "fd" /
                                std::to_string(std::strtol(descriptor.c_str(), nullptr, 16));
            if (fs::read_symlink(fd, error).string() == file) return true;
        }
    }
    return false;
}

void ChildProcess::end()
{
    if (pid_ <= 0) return;
    // Signalled only while a child of ours is in it, so the group cannot be someone else's.
    if (isRunning() || waitpid(-pid_, nullptr, WNOHANG) >= 0) kill(-pid_, SIGKILL);
    // Descendants orphaned by the kill become children of this process, so the loop reaps them
    // too, until waitpid finds none of the group left.
    for (;;) {
        int waitStatus = 0;
        const pid_t reaped = waitpid(-pid_, &waitStatus, 0);
        if (reaped == -1 && errno == EINTR) continue;
        if (reaped <= 0) break;
        if (reaped == pid_ && !status_.ended()) status_ = statusOf(waitStatus);
    }
    // Once reaped, the number may go to an unrelated group, which the exit handler must not kill.
    groups().erase(pid_);
    pid_ = -1;
}

Finished runToExit(const Command& command, double timeoutSeconds, ErrorsGo errors)
{
    Finished finished;
    std::array<int, 2> out{-1, -1};
    std::array<int, 2> err{-1, -1};
    if (pipe2(out.data(), O_CLOEXEC) != 0) return finished;
    const FileDescriptor outReader(out[0]);
    FileDescriptor outWriter(out[1]);
    if (errors == ErrorsGo::apart && pipe2(err.data(), O_CLOEXEC) != 0) return finished;
    const FileDescriptor errReader(err[0]);
    FileDescriptor errWriter(err[1]);
    ChildProcess child(command, outWriter.get(),
                       errors == ErrorsGo::apart ? errWriter.get() : outWriter.get());
    outWriter.reset();
    errWriter.reset();
    fcntl(outReader.get(), F_SETFL, O_NONBLOCK);
    if (errReader.isOpen()) fcntl(errReader.get(), F_SETFL, O_NONBLOCK);
    const auto takeOutput = [&] {
        finished.standardOutput += drain(outReader.get());
        if (errReader.isOpen()) finished.standardError += drain(errReader.get());
    };
    waitUntil(
        [&] {
            // Emptied while waiting, because a child that fills the pipe would block in its write
            // and never exit.
            takeOutput();
            return !child.isRunning();
        },
        timeoutSeconds, 0.01);
    // Taken before end(), so a run past its limit is reported as still running, not as killed.
    finished.status = child.status();
    child.end();
    // Picks up what was written between the last poll and the end.
    takeOutput();
    return finished;
}

ExitStatus forEachOutputLine(const Command& command,
                             const std::function<void(const std::string&)>& line)
{
    std::array<int, 2> out{-1, -1};
    if (pipe2(out.data(), O_CLOEXEC) != 0) return {};
    const FileDescriptor reader(out[0]);
    FileDescriptor writer(out[1]);
    ChildProcess child(command, writer.get(), -1);
    // While this end is open here, read would never report the end of the output.
    writer.reset();
    std::string pending;
    std::array<char, 65536> buffer{};
    for (;;) {
        const ssize_t n = read(reader.get(), buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        // A line can be split across reads: ab, newline, cd followed by ef, newline gives ab and
        // then cdef.
        pending.append(buffer.data(), static_cast<std::size_t>(n));
        std::size_t start = 0;
        for (std::size_t end = pending.find('\n'); end != std::string::npos;
             end = pending.find('\n', start)) {
            line(pending.substr(start, end - start));
            start = end + 1;
        }
        pending.erase(0, start);
    }
    if (!pending.empty()) line(pending);
    // If it has closed its output but runs on past 60 seconds, the status says still running and
    // the destructor kills it.
    return child.waitForExit(60.0);
}

CommandResult runCommand(const std::string& command, double timeoutSeconds)
{
    Finished finished =
        runToExit({{"sh", "-c", command}, {}}, timeoutSeconds, ErrorsGo::intoOutput);
    return {finished.status, std::move(finished.standardOutput)};
}
