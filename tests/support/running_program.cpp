// Before Xlib, whose None and Bool macros would break GoogleTest's headers.
#include <gtest/gtest.h>

#include "support/running_program.h"

#include "support/files.h"

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <thread>
#include <utility>

#ifndef SKELVANE_EXECUTABLE
#error "SKELVANE_EXECUTABLE must name the program under test"
#endif

extern char** environ;

// Three ways for a write to stdout to fail: no descriptor at all, a pipe whose read end is closed,
// and a device that reports no space left. openOutput sets each of them up.
const FailingOutput failingOutputs[3] = {
    {"stdout closed", OutputTo::closed},
    {"stdout a pipe with no reader", OutputTo::brokenPipe},
    {"stdout a full device", OutputTo::fullDevice},
};

const char* const expectedInstructions =
    "\n\nInstructions for QMV612 A3 Ostrel Animation:\n"
    "\n\nUse 'a' or 'A' to toggle the color buffer redrawing\n"
    "\n\nUse 'd' or 'D' to togle the depth buffer\n\n"
    "'c' or 'C' toggles chaos mode\n\n";

namespace {

// waitForWindow compares the whole title with this. A new viewable window with any other non-empty
// title ends the wait as a failure.
constexpr const char* windowTitle = "QMV612 - Skelvane";

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// mkdtemp writes the name it chose over the X's, so the pattern has to be a modifiable string. An
// unset or empty TMPDIR means /tmp, and an empty result means that no folder was made.
std::string makeTemporaryFolder()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/skelvane-test-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) return {};
    return pattern;
}

// An empty path stands for no folder. Clearing the path afterwards makes a second call do nothing,
// and the error_code overload keeps a failed removal from throwing out of a destructor or the exit
// handler.
void removeFolder(std::string& path)
{
    if (path.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
    path.clear();
}

// What has to go even if the test process leaves through exit(): the process groups still
// running and the folders of their runs. Never destroyed, so that atexit can still use it.
struct Leftovers {
    std::set<pid_t> groups;
    std::set<std::string> folders;
};

Leftovers& leftovers()
{
    static Leftovers* all = new Leftovers;
    return *all;
}

void removeLeftovers()
{
    // A negative pid signals the whole process group, so helpers the program started go with it.
    for (const pid_t group : leftovers().groups) kill(-group, SIGKILL);
    // Each folder is copied because removeFolder clears its argument and the elements of a set are
    // const.
    for (std::string folder : leftovers().folders) removeFolder(folder);
}

// An X error (a window gone between listing it and asking for its name, say) is no reason to
// end the test process, as Xlib's default handler would.
int ignoreXError(Display*, XErrorEvent*)
{
    return 0;
}

// Once per test process: errors ignored, leftovers removed at exit, orphaned descendants of a run
// (the program under apitrace) handed back to this process to be reaped, and one display
// connection held open for the process's whole life. Xvfb, unless told -noreset, resets when its
// last client leaves and drops every connection that arrives meanwhile: between two runs, when
// the test's own connection had closed, a busy machine let the next run's connection (the
// test's, or the program's own) fall into that reset, and the window "never appeared".
Display* processDisplay()
{
    // The initializer runs on the first call only, and later calls return the same connection. A
    // null result is kept too: the display is not tried again.
    static Display* const display = [] {
        XSetErrorHandler(ignoreXError);
        std::atexit(removeLeftovers);
        prctl(PR_SET_CHILD_SUBREAPER, 1);
        // The connection may still land in the reset the previous test process left behind.
        const auto start = Clock::now();
        Display* opened = XOpenDisplay(nullptr);
        // Without DISPLAY there is no server to wait for, so only a set DISPLAY is worth retrying,
        // for up to ten seconds.
        while (opened == nullptr && std::getenv("DISPLAY") != nullptr && secondsSince(start) < 10) {
            pause(0.05);
            opened = XOpenDisplay(nullptr);
        }
        return opened;
    }();
    return display;
}

// A command made ready before fork, so that the child does nothing between fork and exec but
// async-signal-safe calls.
struct Command {
    std::string path;
    std::vector<std::string> argv;
    std::vector<std::string> environment;
};

// The pointers lead into the given strings, which must outlive them unchanged. The null at the end
// is how execve finds the end of the list.
std::vector<char*> pointersTo(const std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    for (const std::string& text : strings) pointers.push_back(const_cast<char*>(text.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

// Does the PATH search that execve does not do. A name with a slash is taken as it is, an empty
// PATH entry means the current folder, and a name found nowhere comes back unchanged.
std::string findExecutable(const std::string& name)
{
    if (name.find('/') != std::string::npos) return name;
    const char* path = std::getenv("PATH");
    std::istringstream folders(path != nullptr ? path : "/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        const std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return name;
}

// Copies this process's environment and applies the changes in order, so a later change to the
// same name wins. "HOME=/x" drops each "HOME=..." entry and appends the new one; a bare "HOME"
// only drops it. argv must not be empty, as at(0) would throw.
Command makeCommand(std::vector<std::string> argv, const std::vector<std::string>& changes)
{
    Command command;
    // Looked up before argv is moved from on the next line.
    command.path = findExecutable(argv.at(0));
    command.argv = std::move(argv);
    for (char** variable = environ; *variable != nullptr; ++variable) {
        command.environment.emplace_back(*variable);
    }
    for (const std::string& change : changes) {
        const std::string name = change.substr(0, change.find('='));
        for (auto it = command.environment.begin(); it != command.environment.end();) {
            // The "=" is part of the comparison, so a change to "PATH" leaves a variable such as
            // "PATHS=..." alone.
            it = it->compare(0, name.size() + 1, name + "=") == 0 ? command.environment.erase(it)
                                                                  : it + 1;
        }
        if (change.find('=') != std::string::npos) command.environment.push_back(change);
    }
    return command;
}

// Starts the command as the leader of a new process group, with stdout and stderr on these
// descriptors (-1 for stdout: closed); it is killed if the test process dies.
pid_t spawn(const Command& command, int childOut, int childErr)
{
    // The exit handler and the subreaper setting must be in place before the first child exists,
    // and runToExit does not otherwise touch the display.
    processDisplay();
    const std::vector<char*> argv = pointersTo(command.argv);
    const std::vector<char*> environment = pointersTo(command.environment);
    // Read before the fork, for the child to compare with its own parent.
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the test process died before the prctl above took effect, no death signal would ever
        // come. The child has a different parent by then, and leaves on its own.
        if (getppid() != parent) _exit(127);
        if (childOut >= 0) {
            // The copy made by dup2 does not inherit close-on-exec, so stdout survives execve
            // while the original descriptor closes.
            dup2(childOut, STDOUT_FILENO);
        } else {
            close(STDOUT_FILENO);
        }
        if (childErr >= 0) dup2(childErr, STDERR_FILENO);
        execve(command.path.c_str(), argv.data(), environment.data());
        // _exit skips the atexit handlers. With exit, the child would run removeLeftovers and kill
        // the groups and delete the folders of the test's other runs.
        _exit(127);
    }
    if (pid > 0) {
        setpgid(pid, pid);  // as the child does, so that neither can run ahead of it
        leftovers().groups.insert(pid);
    }
    return pid;
}

// Follows the shell's convention: exit code 3 gives 3, and death by SIGKILL, signal 9, gives 128 +
// 9 = 137.
int statusOf(int waitStatus)
{
    return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus);
}

// Kills every process of the group that is still this process's child (the leader, and what
// was orphaned in it) and reaps them all.
void endGroup(pid_t group, bool& leaderEnded, int& leaderStatus)
{
    // A failed fork arrives here as -1. A group of 0 would make kill signal the test's own process
    // group.
    if (group <= 0) return;
    // Signalled only while a child of ours is in it, so the group cannot be someone else's.
    if (!leaderEnded || waitpid(-group, nullptr, WNOHANG) >= 0) kill(-group, SIGKILL);
    // Waits until no child is left in the group. Orphans turn up here because this process is
    // their subreaper. An interrupted wait is repeated; any other error, such as having no
    // children left, ends the loop.
    for (;;) {
        int status = 0;
        const pid_t reaped = waitpid(-group, &status, 0);
        if (reaped == -1 && errno == EINTR) continue;
        if (reaped <= 0) break;
        // If isRunning has already reaped the leader, it does not appear here and the status
        // recorded then stays.
        if (reaped == group) {
            leaderEnded = true;
            leaderStatus = statusOf(status);
        }
    }
    // Once all are reaped the kernel may give the number to another group, which the exit handler
    // must not kill.
    leftovers().groups.erase(group);
}

// Returns what can be read now. A file stops at its present end and a later call goes on from
// there; a non-blocking pipe stops when it is empty. On a blocking pipe this would wait until the
// last writer closed it.
std::string drain(int fd)
{
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}

// Empty both for a window without a name and for one that has gone. waitForWindow passes over such
// a window and looks again.
std::string windowName(Display* display, Window window)
{
    char* name = nullptr;
    std::string text;
    if (XFetchName(display, window, &name) != 0 && name != nullptr) {
        text = name;
        XFree(name);
    }
    return text;
}

// Lists the direct children of the root window. A failed query gives an empty set.
std::set<Window> topLevelWindows(Display* display)
{
    std::set<Window> windows;
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) != 0) {
        windows.insert(children, children + count);
    }
    if (children != nullptr) XFree(children);
    return windows;
}

// A window that vanished after it was listed makes the query return 0, which counts as not
// viewable; ignoreXError keeps that error from ending the process.
bool isViewable(Display* display, Window window)
{
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display, window, &attributes) != 0 &&
           attributes.map_state == IsViewable;
}

// The descriptor the child gets as stdout (-1: none), the one the test reads (-1: none), and
// how many bytes of filler the test put in first.
struct OutputEnds {
    int child = -1;
    int reader = -1;
    std::size_t filler = 0;
};

// Each descriptor is close-on-exec, so the program keeps only the copy that spawn puts on stdout.
// If opening fails, the end stays -1, and spawn treats a child end of -1 as stdout closed.
OutputEnds openOutput(OutputTo output, const std::string& folder)
{
    OutputEnds ends;
    int fds[2] = {-1, -1};
    switch (output) {
    case OutputTo::file: {
        const std::string path = folder + "/stdout";
        ends.child = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        // A second open gives the reader its own offset, starting at 0. A duplicate of the writing
        // descriptor would share the writer's position.
        ends.reader = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        break;
    }
    case OutputTo::pipe:
    case OutputTo::fullPipe:
        if (pipe2(fds, O_CLOEXEC) == 0) {
            ends = {fds[1], fds[0], 0};
            // Lets readOutput return when the pipe is empty while the program still holds the
            // other end.
            fcntl(ends.reader, F_SETFL, O_NONBLOCK);
        }
        if (output == OutputTo::fullPipe && ends.child >= 0) {
            // A blocking write would hang the test once the pipe is full. Writes of 4096 bytes go
            // in whole or not at all, so the first loop can leave a little room. With a capacity
            // of 65536 bytes, 16 blocks fill it and filler is 65536.
            fcntl(ends.child, F_SETFL, O_NONBLOCK);
            const std::string filler(4096, '#');
            for (;;) {
                const ssize_t n = write(ends.child, filler.data(), filler.size());
                if (n <= 0) break;
                ends.filler += static_cast<std::size_t>(n);
            }
            // Then byte by byte, until the pipe takes no more.
            while (write(ends.child, "#", 1) == 1) ++ends.filler;
            fcntl(ends.child, F_SETFL, 0);  // the program's writes are to block
        }
        break;
    case OutputTo::brokenPipe:
        if (pipe2(fds, O_CLOEXEC) == 0) {
            // With no reader left, a write by the program raises SIGPIPE, or fails with EPIPE if
            // it ignores that signal.
            close(fds[0]);
            ends.child = fds[1];
        }
        break;
    case OutputTo::fullDevice:
        ends.child = open("/dev/full", O_WRONLY | O_CLOEXEC);
        break;
    case OutputTo::closed:
        break;
    }
    return ends;
}

// Describes the program's state for a failure message. isRunning is called for its side effect: it
// updates ended and exitStatus, which are read next. At most 4000 characters of standard error are
// quoted.
std::string ending(RunningProgram& program)
{
    isRunning(program);
    std::ostringstream text;
    if (program.ended) {
        text << "it ended with status " << program.exitStatus;
    } else {
        text << "it is still running";
    }
    const std::string errors = readStandardError(program);
    text << (errors.empty() ? "; its standard error is empty"
                            : "; its standard error:\n" + errors.substr(0, 4000));
    return text.str();
}

}  // namespace

void pause(double seconds)
{
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

TemporaryFolder::TemporaryFolder() : path_(makeTemporaryFolder()) {}

TemporaryFolder::~TemporaryFolder()
{
    removeFolder(path_);
}

TemporaryFolder::TemporaryFolder(TemporaryFolder&& other) noexcept : path_(std::move(other.path_))
{
    // A moved-from string may still hold text, and then both destructors would remove the same
    // folder.
    other.path_.clear();
}

TemporaryFolder& TemporaryFolder::operator=(TemporaryFolder&& other) noexcept
{
    // Without this check, assigning an object to itself would delete its own folder.
    if (this != &other) {
        removeFolder(path_);
        path_ = std::move(other.path_);
        other.path_.clear();
    }
    return *this;
}

RunningProgram::~RunningProgram()
{
    cleanUp(*this);
}

RunningProgram::RunningProgram(RunningProgram&& other) noexcept
{
    *this = std::move(other);
}

// Ends the run this object holds, then takes over the other one. The process, display, descriptor
// and folder are exchanged for empty values, so that cleanUp on the source finds nothing to kill,
// close or remove.
RunningProgram& RunningProgram::operator=(RunningProgram&& other) noexcept
{
    if (this == &other) return *this;
    cleanUp(*this);
    pid = std::exchange(other.pid, -1);
    ended = other.ended;
    exitStatus = other.exitStatus;
    display = std::exchange(other.display, nullptr);
    window = std::exchange(other.window, 0);
    outputFd = std::exchange(other.outputFd, -1);
    outputToSkip = other.outputToSkip;
    output = std::move(other.output);
    outputAtFirstSight = std::move(other.outputAtFirstSight);
    positionAtFirstSight = other.positionAtFirstSight;
    whyNoWindow = std::move(other.whyNoWindow);
    windowsBefore = std::move(other.windowsBefore);
    windowTimeoutSeconds = other.windowTimeoutSeconds;
    damage = std::exchange(other.damage, 0);
    damageNotify = other.damageNotify;
    // exchange leaves the source certainly empty, which a plain move does not promise. cleanUp
    // would delete the folder under any name left there.
    folder = std::exchange(other.folder, std::string());
    return *this;
}

// Starts the program in a folder of its own and, if asked, waits for its window. Failures do not
// throw: the returned object says in whyNoWindow what went wrong, and its destructor clears up
// whatever had been started.
RunningProgram startProgram(const Launch& launch)
{
    RunningProgram program;
    program.windowTimeoutSeconds = launch.windowTimeoutSeconds;
    if (processDisplay() == nullptr || (program.display = XOpenDisplay(nullptr)) == nullptr) {
        program.whyNoWindow = "the test could not open the display";
        return program;
    }
    // Must be taken before the program starts, since newTopLevelWindows recognises its windows by
    // their absence from this list.
    program.windowsBefore = topLevelWindows(program.display);
    program.folder = makeTemporaryFolder();
    // Registered before anything is put in it, so that the folder is removed even if the process
    // leaves through exit().
    leftovers().folders.insert(program.folder);

    const OutputEnds ends = openOutput(launch.output, program.folder);
    program.outputFd = ends.reader;
    program.outputToSkip = ends.filler;
    const std::string errorPath = program.folder + "/stderr";
    const int errorFd = open(errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);

    // The wrapper's words come first, so with a wrapper it is the wrapper that is looked up on
    // PATH, with the program and its arguments as its own arguments.
    std::vector<std::string> argv = launch.wrapper;
    argv.push_back(launch.executable.empty() ? SKELVANE_EXECUTABLE : launch.executable);
    argv.insert(argv.end(), launch.arguments.begin(), launch.arguments.end());
    // Whatever the program or its wrapper puts in a temporary file goes with the run's folder.
    std::vector<std::string> environment = {"TMPDIR=" + program.folder};
    // Added after TMPDIR, so a launch may override it.
    environment.insert(environment.end(), launch.environment.begin(), launch.environment.end());
    program.pid = spawn(makeCommand(argv, environment), ends.child, errorFd);
    // The child has its own copies. An end kept open here would stop the reader of a pipe from
    // ever seeing its end.
    if (ends.child >= 0) close(ends.child);
    if (errorFd >= 0) close(errorFd);
    if (program.pid < 0) {
        program.whyNoWindow = "fork failed";
        return program;
    }
    if (launch.waitForWindow) waitForWindow(program);
    return program;
}

// A window counts as new if it was not there at the start, whichever client opened it.
std::vector<Window> newTopLevelWindows(const RunningProgram& program)
{
    std::vector<Window> windows;
    if (program.display == nullptr) return windows;
    for (const Window window : topLevelWindows(program.display)) {
        if (program.windowsBefore.count(window) == 0) windows.push_back(window);
    }
    return windows;
}

// Looks for a new viewable window with the expected title, records stdout and position as it
// appears, then moves it to the corner and waits for a frame drawn after that. On false,
// whyNoWindow tells which stage failed, except when there was no display or process to begin with.
bool waitForWindow(RunningProgram& program)
{
    if (program.display == nullptr || program.pid < 0) return false;
    const auto start = Clock::now();
    Window shown = 0;
    while (shown == 0) {
        // Checked on each round, so a program that ends early fails at once and not after the full
        // timeout.
        if (!isRunning(program)) {
            program.whyNoWindow = "the window never appeared: " + ending(program);
            return false;
        }
        for (const Window window : newTopLevelWindows(program)) {
            if (!isViewable(program.display, window)) continue;
            const std::string name = windowName(program.display, window);
            if (name == windowTitle) {
                shown = window;
            } else if (!name.empty()) {
                program.whyNoWindow = "a window titled \"" + name + "\" appeared, not \"" +
                                      windowTitle + "\"; " + ending(program);
                return false;
            }
        }
        if (shown == 0 && secondsSince(start) > program.windowTimeoutSeconds) {
            program.whyNoWindow = "the window never appeared in " +
                                  std::to_string(program.windowTimeoutSeconds) + " s; " +
                                  ending(program);
            return false;
        }
        if (shown == 0) pause(0.005);
    }
    // Taken before anything else, to see what stdout held as the window appeared.
    program.outputAtFirstSight = readOutput(program);
    XWindowAttributes attributes{};
    XGetWindowAttributes(program.display, shown, &attributes);
    // Read before the move below, which would replace it with 0, 0. For a child of the root window
    // these are screen coordinates.
    program.positionAtFirstSight = {attributes.x, attributes.y};

    int damageEventBase = 0;
    int damageErrorBase = 0;
    if (XDamageQueryExtension(program.display, &damageEventBase, &damageErrorBase) == 0) {
        program.whyNoWindow = "the X server has no DAMAGE extension to see frames with";
        return false;
    }
    // The server assigns extension event numbers when it runs, so the number to look for is the
    // base it reported plus the offset.
    program.damageNotify = damageEventBase + XDamageNotify;
    program.damage = XDamageCreate(program.display, shown, XDamageReportRawRectangles);

    // With no window manager the toolkit may leave it partly off screen; bring it fully on, and
    // wait for a frame drawn there, which the X server then holds in full.
    XMoveWindow(program.display, shown, 0, 0);
    // Once this returns, the server has handled the move and the events sent before its answer are
    // in the queue.
    XSync(program.display, False);
    // Set before the next call because takeDrawnFrames picks events by program.window. That call
    // then throws away the frames seen so far, so that the loop below counts later ones.
    program.window = shown;
    takeDrawnFrames(program);
    const auto movedAt = Clock::now();
    while (takeDrawnFrames(program) == 0) {
        if (!isRunning(program) || secondsSince(movedAt) > program.windowTimeoutSeconds) {
            program.whyNoWindow =
                "the window appeared but drew no frame after it was moved; " + ending(program);
            // Back to 0, the value that tells callers there is no usable window.
            program.window = 0;
            return false;
        }
        pause(0.002);
    }
    return true;
}

// Polls the kernel's record of the system call the process is in. For this to mean blocked, stdout
// must be a full pipe that nobody reads meanwhile. It also fails if the program ends or shows a
// window first.
bool waitUntilBlockedWritingOutput(RunningProgram& program, double timeoutSeconds)
{
    const auto start = Clock::now();
    const std::string path = "/proc/" + std::to_string(program.pid) + "/syscall";
    while (secondsSince(start) < timeoutSeconds) {
        if (!isRunning(program)) {
            program.whyNoWindow = "it never wrote to its standard output: " + ending(program);
            return false;
        }
        // "NUMBER ARG1 ..." while in a system call: a write to descriptor 1 cannot return,
        // as the pipe has no room.
        std::istringstream fields(readFile(path));
        // On x86-64, where write is call 1, a line starting "1 0x1" gives number 1 and descriptor
        // "0x1", which strtol reads in base 16 as 1, stdout. A process outside a system call shows
        // "running", which does not parse as a number.
        long number = -1;
        std::string descriptor;
        if (fields >> number >> descriptor && (number == SYS_write || number == SYS_writev) &&
            std::strtol(descriptor.c_str(), nullptr, 16) == STDOUT_FILENO) {
            return true;
        }
        for (const Window window : newTopLevelWindows(program)) {
            if (isViewable(program.display, window)) {
                program.whyNoWindow = "its window was shown before it wrote to standard output";
                return false;
            }
        }
        pause(0.002);
    }
    program.whyNoWindow = "it did not write to its standard output in time; " + ending(program);
    return false;
}

// Returns everything the program has written so far, not just the new part.
std::string readOutput(RunningProgram& program)
{
    // A file read through its own descriptor and a pipe both hand out only what is new.
    if (program.outputFd >= 0) {
        std::string text = drain(program.outputFd);
        // The test's own filler comes out first and is dropped, over several calls if need be.
        // With 65536 to skip, a read of 60000 bytes adds nothing and leaves 5536 to skip.
        const std::size_t skipped = std::min(program.outputToSkip, text.size());
        text.erase(0, skipped);
        program.outputToSkip -= skipped;
        program.output += text;
    }
    return program.output;
}

// Reads the whole file again on each call, and gives an empty string once the folder has been
// removed.
std::string readStandardError(const RunningProgram& program)
{
    return program.folder.empty() ? std::string() : readFile(program.folder + "/stderr");
}

Frame capture(const RunningProgram& program)
{
    return captureWindow(program.display, program.window);
}

// Counts the drawings reported since the last call and takes them off the queue, so none is
// counted twice. It does not wait. A drawing of three rectangles arrives as three events, the
// first two with more set, and counts as one.
int takeDrawnFrames(const RunningProgram& program)
{
    if (program.display == nullptr || program.damage == 0) return 0;
    int frames = 0;
    XEvent event;
    while (XCheckTypedWindowEvent(program.display, program.window, program.damageNotify, &event)) {
        // One report per rectangle drawn; the last of a drawing says no more follow.
        if (!reinterpret_cast<XDamageNotifyEvent&>(event).more) ++frames;
    }
    return frames;
}

// The X server treats these events like real key presses and sends them to the window with the
// focus, hence the focus call first. Shift goes down before the key and up after it, so that the
// key is read as shifted.
void typeKeysym(const RunningProgram& program, unsigned long keysym, bool shifted)
{
    Display* display = program.display;
    XSetInputFocus(display, program.window, RevertToParent, CurrentTime);
    const KeyCode shift = XKeysymToKeycode(display, XK_Shift_L);
    const KeyCode key = XKeysymToKeycode(display, keysym);
    if (shifted) XTestFakeKeyEvent(display, shift, True, CurrentTime);
    XTestFakeKeyEvent(display, key, True, CurrentTime);
    XTestFakeKeyEvent(display, key, False, CurrentTime);
    if (shifted) XTestFakeKeyEvent(display, shift, False, CurrentTime);
    XSync(display, False);
}

// 'A' becomes the keysym named "a" typed with shift. This needs characters whose keysym name is
// the character itself, as with letters and digits; '+' is named "plus" and would not be found.
void typeCharacter(const RunningProgram& program, char character)
{
    const bool capital = std::isupper(static_cast<unsigned char>(character)) != 0;
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(character)));
    const char name[] = {lower, '\0'};
    typeKeysym(program, XStringToKeysym(name), capital);
}

// Asks for the size and polls until the server reports it, for up to five seconds. True says that
// the window has the size, not that the program has drawn at it.
bool resizeWindow(const RunningProgram& program, int width, int height)
{
    XResizeWindow(program.display, program.window, static_cast<unsigned>(width),
                  static_cast<unsigned>(height));
    XSync(program.display, False);
    const auto start = Clock::now();
    while (secondsSince(start) < 5.0) {
        XWindowAttributes attributes{};
        XGetWindowAttributes(program.display, program.window, &attributes);
        if (attributes.width == width && attributes.height == height) return true;
        pause(0.01);
    }
    return false;
}

// Reaps the program once it has ended and records how. After that, ended answers without another
// waitpid, which would find no such child. If waitpid fails, the program counts as ended with
// status -1.
bool isRunning(RunningProgram& program)
{
    if (program.pid <= 0 || program.ended) return false;
    int status = 0;
    const pid_t reaped = waitpid(program.pid, &status, WNOHANG);
    if (reaped == 0) return true;
    program.ended = true;
    program.exitStatus = reaped == program.pid ? statusOf(status) : -1;
    return false;
}

// Sends the message a window manager sends when the user clicks the close button, so the program
// can end in its own way. Returns its exit status, or -1 if there is no window or it does not end
// in time.
int closeWindow(RunningProgram& program, double timeoutSeconds)
{
    Display* display = program.display;
    if (display == nullptr || program.window == 0) return -1;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = program.window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, program.window, False, NoEventMask, &event);
    XSync(display, False);
    return waitForExit(program, timeoutSeconds);
}

// Each part is reset once released, so a second call, such as the destructor's after TearDown,
// does nothing. The processes go first, so that none is still writing into the folder when it is
// removed.
void cleanUp(RunningProgram& program)
{
    if (program.pid > 0) {
        endGroup(program.pid, program.ended, program.exitStatus);
        program.pid = -1;
    }
    if (program.display != nullptr) {
        // The damage object goes with the connection.
        program.damage = 0;
        XCloseDisplay(program.display);
        program.display = nullptr;
    }
    if (program.outputFd >= 0) {
        close(program.outputFd);
        program.outputFd = -1;
    }
    if (!program.folder.empty()) {
        // Must come before the folder is removed, as the file lies in it. It is shown only when
        // the current test has failed.
        const std::string errors = readStandardError(program);
        if (!errors.empty() && testing::Test::HasFailure()) {
            std::cerr << "The program's standard error:\n" << errors << std::flush;
        }
        leftovers().folders.erase(program.folder);
        removeFolder(program.folder);
    }
}

// Runs the program without looking for a window and collects both outputs through pipes. If it
// outlasts the timeout it is killed, exitedInTime is not set and status is -1.
Finished runToExit(const std::vector<std::string>& environmentChanges, double timeoutSeconds)
{
    int out[2];
    int err[2];
    Finished finished;
    if (pipe2(out, O_CLOEXEC) != 0) return finished;
    if (pipe2(err, O_CLOEXEC) != 0) {
        close(out[0]);
        close(out[1]);
        return finished;
    }
    const pid_t pid = spawn(makeCommand({SKELVANE_EXECUTABLE}, environmentChanges), out[1], err[1]);
    close(out[1]);
    close(err[1]);
    // Both pipes are drained in turn, so an empty one must not hold up the other.
    fcntl(out[0], F_SETFL, O_NONBLOCK);
    fcntl(err[0], F_SETFL, O_NONBLOCK);

    const auto start = Clock::now();
    bool ended = false;
    int status = -1;
    while (pid > 0 && secondsSince(start) < timeoutSeconds) {
        // Emptied on each round, because a program that filled a pipe would block and never exit.
        finished.standardOutput += drain(out[0]);
        finished.standardError += drain(err[0]);
        int waitStatus = 0;
        if (waitpid(pid, &waitStatus, WNOHANG) == pid) {
            ended = true;
            finished.exitedInTime = true;
            finished.signalled = WIFSIGNALED(waitStatus);
            // Here a signal gives its bare number, 9 for SIGKILL, with signalled telling it from
            // an exit code; statusOf would give 137.
            status = finished.signalled ? WTERMSIG(waitStatus) : WEXITSTATUS(waitStatus);
            break;
        }
        pause(0.01);
    }
    // Receives the status of a program killed for running too long, which is not an ending of its
    // own and is not reported.
    int killedStatus = -1;
    endGroup(pid, ended, killedStatus);
    // Read once more after the group is gone, to catch what was written between the last round and
    // the end.
    finished.standardOutput += drain(out[0]);
    finished.standardError += drain(err[0]);
    finished.status = finished.exitedInTime ? status : -1;
    close(out[0]);
    close(err[0]);
    return finished;
}

// Presses the keys in the order given and releases them in reverse, so all are down together at
// one moment. Control, Shift, A is released as A, Shift, Control.
void typeChord(const RunningProgram& program, const std::vector<unsigned long>& keysyms)
{
    Display* display = program.display;
    XSetInputFocus(display, program.window, RevertToParent, CurrentTime);
    for (const unsigned long keysym : keysyms) {
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, keysym), True, CurrentTime);
    }
    for (auto keysym = keysyms.rbegin(); keysym != keysyms.rend(); ++keysym) {
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, *keysym), False, CurrentTime);
    }
    XSync(display, False);
}

// Returns the status as statusOf gives it, so death by a signal shows as 128 plus its number. On a
// timeout it returns -1 and leaves the program running.
int waitForExit(RunningProgram& program, double timeoutSeconds)
{
    const auto start = Clock::now();
    while (isRunning(program)) {
        if (secondsSince(start) > timeoutSeconds) return -1;
        pause(0.01);
    }
    return program.exitStatus;
}
