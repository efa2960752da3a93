#include "support/running_program.h"

#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <thread>

#ifndef SKELVANE_EXECUTABLE
#error "SKELVANE_EXECUTABLE must name the program under test"
#endif

namespace {

constexpr const char* windowTitle = "QMV612 - Skelvane";
constexpr double windowTimeoutSeconds = 15.0;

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

}  // namespace

void pause(double seconds)
{
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

RunningProgram startProgram(OutputTo output)
{
    RunningProgram program;
    int childOut = -1;
    if (output == OutputTo::file) {
        char path[] = "/tmp/skelvane-stdout-XXXXXX";
        childOut = mkstemp(path);
        unlink(path);
        program.outputFd = open(("/proc/self/fd/" + std::to_string(childOut)).c_str(), O_RDONLY);
    } else {
        int ends[2];
        if (pipe(ends) != 0) return program;
        childOut = ends[1];
        program.outputFd = ends[0];
        fcntl(program.outputFd, F_SETFL, O_NONBLOCK);
    }

    program.pid = fork();
    if (program.pid == 0) {
        dup2(childOut, STDOUT_FILENO);
        close(childOut);
        close(program.outputFd);
        execl(SKELVANE_EXECUTABLE, SKELVANE_EXECUTABLE, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(childOut);

    program.display = XOpenDisplay(nullptr);
    if (program.display == nullptr) return program;
    const auto start = Clock::now();
    while (secondsSince(start) < windowTimeoutSeconds) {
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
    program.output += drain(program.outputFd);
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

int closeWindow(RunningProgram& program)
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
    while (secondsSince(start) < 10.0) {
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
