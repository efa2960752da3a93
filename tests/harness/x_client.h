#pragma once

// The X side of a run: a connection of the test's own to the display, the program's window found
// among the top-level windows, frames counted through DAMAGE, keys typed through XTest, a close
// sent as a window manager sends it.

#include <X11/Xlib.h>
#include <sys/types.h>

#include <set>
#include <string>
#include <vector>

#include "harness/frame.h"
#include "harness/run_types.h"

// What the X server shows in the window now.
Frame captureWindow(Display* display, Window window);

// One display connection held open for the test process's whole life, opened at the first call,
// X errors ignored from then on. Xvfb, unless told -noreset, resets when its last client leaves
// and drops every connection that arrives meanwhile: between two runs a busy machine let the next
// run's connection (the test's, or the program's own) fall into that reset, and the window
// "never appeared". Null if there is no display.
Display* holdDisplayOpen();

class XClient {
public:
    // Opens a connection and notes the top-level windows already there.
    XClient();
    ~XClient();
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;
    XClient(XClient&&) = delete;
    XClient& operator=(XClient&&) = delete;

    [[nodiscard]] bool connected() const { return display_ != nullptr; }
    [[nodiscard]] Display* display() const { return display_; }
    [[nodiscard]] Window window() const { return window_; }

    // Top-level windows, mapped or not, created on the display since the connection was opened.
    [[nodiscard]] std::vector<Window> newTopLevelWindows() const;
    [[nodiscard]] std::string nameOf(Window window) const;
    // The instance name of its WM_CLASS, "" if it has none.
    [[nodiscard]] std::string instanceNameOf(Window window) const;
    [[nodiscard]] bool isViewable(Window window) const;
    [[nodiscard]] Size sizeOf(Window window) const;

    // Takes the window as the program's: frames drawn in it counted from now, marked as in the
    // normal state (WM_STATE) and moved to the screen's origin, as a window manager would on its
    // mapping, there being none (the toolkit may leave it partly off screen); its position before
    // the move is kept. False if the server has no DAMAGE extension.
    bool adopt(Window window);
    [[nodiscard]] Position positionAtFirstSight() const { return positionAtFirstSight_; }

    // How many times the program has drawn into its window since last asked (every buffer swap
    // puts a picture there, whether or not it differs from the last). Several swaps between two
    // questions may count as one: it is a lower bound.
    [[nodiscard]] int takeDrawnFrames() const;
    [[nodiscard]] Frame capture() const { return captureWindow(display_, window_); }
    [[nodiscard]] std::string title() const { return nameOf(window_); }
    // The window's class, icons and whether it names this process as its own.
    [[nodiscard]] WindowIdentity identity(pid_t process) const;
    [[nodiscard]] Size size() const;

    // Presses and lets go of the key, the modifiers held around it.
    void typeKeysym(unsigned long keysym, Modifiers held) const;
    void typeCharacter(char character) const;
    // Asks the X server for a new size and waits until the window has it.
    [[nodiscard]] bool resize(Size size) const;
    // Sends WM_DELETE_WINDOW as a window manager does.
    void sendClose() const;

private:
    Display* display_ = nullptr;
    std::set<Window> windowsBefore_;
    Window window_ = 0;
    unsigned long damage_ = 0;
    int damageNotify_ = 0;
    Position positionAtFirstSight_;
};

// The X keysym of a key named by the launcher-neutral interface.
unsigned long keysymOf(Key key);
