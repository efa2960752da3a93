#include "support/running_program.h"

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <thread>

#ifndef SKELVANE_EXECUTABLE
#error "SKELVANE_EXECUTABLE must name the program under test"
#endif

const char* const expectedInstructions =
    "\n\nInstructions for QMV612 A3 Ostrel Animation:\n"
    "\n\nUse 'a' or 'A' to toggle the color buffer redrawing\n"
    "\n\nUse 'd' or 'D' to togle the depth buffer\n\n"
    "'c' or 'C' toggles chaos mode\n\n";

namespace {

constexpr const char* windowTitle = "QMV612 - Skelvane";

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

Window findTitledWindow(Display* display)
{
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0) {
        return 0;
    }
    for (unsigned int i = 0; i < count && found == 0; ++i) {
        char* name = nullptr;
        if (XFetchName(display, children[i], &name) != 0 && name != nullptr) {
            if (std::string(name) == windowTitle) found = children[i];
            XFree(name);
        }
    }
    if (children != nullptr) XFree(children);
    return found;
}

bool isViewable(Display* display, Window window)
{
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display, window, &attributes) != 0 &&
           attributes.map_state == IsViewable;
}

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

// The descriptor the child gets as stdout (-1: none) and the one the test reads (-1: none).
struct OutputEnds {
    int child = -1;
    int reader = -1;
};

OutputEnds openOutput(OutputTo output)
{
    OutputEnds ends;
    int fds[2] = {-1, -1};
    switch (output) {
    case OutputTo::file: {
        char path[] = "/tmp/skelvane-stdout-XXXXXX";
        ends.child = mkstemp(path);
        ends.reader = open(path, O_RDONLY);
        unlink(path);
        break;
    }
    case OutputTo::pipe:
        if (::pipe(fds) == 0) {
            ends = {fds[1], fds[0]};
            fcntl(ends.reader, F_SETFL, O_NONBLOCK);
        }
        break;
    case OutputTo::brokenPipe:
        if (::pipe(fds) == 0) {
            close(fds[0]);
            ends.child = fds[1];
        }
        break;
    case OutputTo::fullDevice:
        ends.child = open("/dev/full", O_WRONLY);
        break;
    case OutputTo::closed:
        break;
    }
    return ends;
}

// In the child: wires stdout, applies environment changes and runs argv; never returns.
[[noreturn]] void execWith(int childOut, const std::vector<std::string>& environmentChanges,
                           std::vector<std::string> argv)
{
    if (childOut >= 0) {
        dup2(childOut, STDOUT_FILENO);
        close(childOut);
    } else {
        close(STDOUT_FILENO);
    }
    for (const std::string& change : environmentChanges) {
        const std::size_t equals = change.find('=');
        if (equals == std::string::npos) {
            unsetenv(change.c_str());
        } else {
            setenv(change.substr(0, equals).c_str(), change.substr(equals + 1).c_str(), 1);
        }
    }
    std::vector<char*> args;
    for (std::string& arg : argv) args.push_back(arg.data());
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
}

}  // namespace

void pause(double seconds)
{
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

RunningProgram startProgram(const Launch& launch)
{
    RunningProgram program;
    const OutputEnds ends = openOutput(launch.output);
    program.outputFd = ends.reader;

    std::vector<std::string> argv = launch.wrapper;
    argv.push_back(launch.executable.empty() ? SKELVANE_EXECUTABLE : launch.executable);
    program.pid = fork();
    if (program.pid == 0) {
        if (ends.reader >= 0) close(ends.reader);
        execWith(ends.child, launch.environment, argv);
    }
    if (ends.child >= 0) close(ends.child);

    program.display = XOpenDisplay(nullptr);
    if (program.display == nullptr) return program;
    const auto start = Clock::now();
    while (secondsSince(start) < launch.windowTimeoutSeconds && isRunning(program)) {
        const Window window = findTitledWindow(program.display);
        if (window != 0 && isViewable(program.display, window)) {
            // Taken before anything else, to see what stdout held as the window appeared.
            program.outputAtFirstSight = readOutput(program);
            program.window = window;
            break;
        }
        pause(0.005);
    }
    if (program.window != 0) {
        // With no window manager the toolkit leaves it at (-1, -1); bring it fully on screen.
        XMoveWindow(program.display, program.window, 0, 0);
        XSync(program.display, False);
        pause(0.1);
    }
    return program;
}

std::string readOutput(RunningProgram& program)
{
    // A file read through its own descriptor and a pipe both hand out only what is new.
    if (program.outputFd >= 0) program.output += drain(program.outputFd);
    return program.output;
}

Frame capture(const RunningProgram& program)
{
    return captureWindow(program.display, program.window);
}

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

void typeCharacter(const RunningProgram& program, char character)
{
    const bool capital = std::isupper(static_cast<unsigned char>(character)) != 0;
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(character)));
    const char name[] = {lower, '\0'};
    typeKeysym(program, XStringToKeysym(name), capital);
}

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

bool isRunning(const RunningProgram& program)
{
    int status = 0;
    return program.pid > 0 && waitpid(program.pid, &status, WNOHANG) == 0;
}

int closeWindow(RunningProgram& program, double timeoutSeconds)
{
    Display* display = program.display;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = program.window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, program.window, False, NoEventMask, &event);
    XSync(display, False);

    const auto start = Clock::now();
    while (secondsSince(start) < timeoutSeconds) {
        int status = 0;
        if (waitpid(program.pid, &status, WNOHANG) == program.pid) {
            program.pid = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        pause(0.01);
    }
    return -1;
}

void cleanUp(RunningProgram& program)
{
    if (program.pid > 0) {
        kill(program.pid, SIGKILL);
        waitpid(program.pid, nullptr, 0);
        program.pid = -1;
    }
    if (program.display != nullptr) {
        XCloseDisplay(program.display);
        program.display = nullptr;
    }
    if (program.outputFd >= 0) {
        close(program.outputFd);
        program.outputFd = -1;
    }
}

Finished runToExit(const std::vector<std::string>& environmentChanges, double timeoutSeconds)
{
    int out[2];
    int err[2];
    Finished finished;
    if (::pipe(out) != 0 || ::pipe(err) != 0) return finished;
    const pid_t pid = fork();
    if (pid == 0) {
        close(out[0]);
        close(err[0]);
        dup2(err[1], STDERR_FILENO);
        close(err[1]);
        execWith(out[1], environmentChanges, {SKELVANE_EXECUTABLE});
    }
    close(out[1]);
    close(err[1]);
    fcntl(out[0], F_SETFL, O_NONBLOCK);
    fcntl(err[0], F_SETFL, O_NONBLOCK);

    const auto start = Clock::now();
    int status = 0;
    while (secondsSince(start) < timeoutSeconds) {
        finished.standardOutput += drain(out[0]);
        finished.standardError += drain(err[0]);
        if (waitpid(pid, &status, WNOHANG) == pid) {
            finished.exitedInTime = true;
            break;
        }
        pause(0.01);
    }
    if (!finished.exitedInTime) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    finished.standardOutput += drain(out[0]);
    finished.standardError += drain(err[0]);
    finished.signalled = WIFSIGNALED(status);
    finished.status = finished.signalled ? WTERMSIG(status) : WEXITSTATUS(status);
    close(out[0]);
    close(err[0]);
    return finished;
}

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

int waitForExit(RunningProgram& program, double timeoutSeconds)
{
    const auto start = Clock::now();
    while (program.pid > 0 && secondsSince(start) < timeoutSeconds) {
        int status = 0;
        if (waitpid(program.pid, &status, WNOHANG) == program.pid) {
            program.pid = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        pause(0.01);
    }
    return -1;
}
