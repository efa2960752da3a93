#pragma once

// A real Wayland session of a test's own: sway, headless, with Xwayland, run by
// compositor_namespace.sh as an unprivileged user in a mount and a network namespace of its own,
// so that sessions run side by side whatever X servers the machine runs (Xwayland has :0 in every
// one). The program runs in the session as the same user, as a child of the test; grim takes the
// compositor's own screenshots, swaymsg reads its tree and closes windows, and xdotool types
// through Xwayland as a keyboard would. Everything ends with the session.
//
// Only root can give the session namespaces and a user of their own: anyone else gets a session
// that is not ready(), its failure() saying so, for the test to skip with.

#include <sys/types.h>

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

#include "harness/child_process.h"
#include "harness/frame.h"
#include "harness/temporary_folder.h"

using Json = nlohmann::json;

class SwaySession {
public:
    // folders: those the program must be found in besides the machine's own, such as a package
    // unpacked into a temporary folder, which the session's /tmp would hide.
    explicit SwaySession(const std::vector<std::string>& folders = {});
    ~SwaySession();
    SwaySession(const SwaySession&) = delete;
    SwaySession& operator=(const SwaySession&) = delete;
    SwaySession(SwaySession&&) = delete;
    SwaySession& operator=(SwaySession&&) = delete;

    [[nodiscard]] bool ready() const { return failure_.empty(); }
    [[nodiscard]] const std::string& failure() const { return failure_; }
    // Whether the machine cannot have such a session at all (not root), rather than a fault.
    [[nodiscard]] bool impossibleHere() const { return impossible_; }

    // Starts a copy of the program in the session, its standard output and error in files of the
    // session's.
    std::unique_ptr<ChildProcess> start(const std::string& program);
    // The node of the compositor's tree (swaymsg -t get_tree) that holds this process's window,
    // once the compositor shows it; null if it does not within the timeout.
    Json windowOf(pid_t process, double timeoutSeconds);
    // What the compositor shows in the rectangle of a node ({"x", "y", "width", "height"}), as grim
    // takes it.
    Frame screenshot(const Json& rect);
    // Types a key, named as X names it, into the window that has the keyboard, through Xwayland.
    bool type(const std::string& key);
    // Asks the compositor to close the windows of a process, as its kill command does.
    bool close(pid_t process);
    [[nodiscard]] std::string standardOutput() const;
    // The program's standard error and the end of sway's log, for a failure's message.
    [[nodiscard]] std::string whatTheySaid() const;

private:
    bool startCompositor(const std::vector<std::string>& folders);
    // A command run in the session as its user: the program, xdotool.
    [[nodiscard]] Command inSession(const std::vector<std::string>& command) const;
    [[nodiscard]] std::vector<std::string> clientEnvironment() const;

    TemporaryFolder folder_;
    std::string runtime_;  // XDG_RUNTIME_DIR: the Wayland socket and sway's IPC socket
    std::string ipcSocket_;
    std::unique_ptr<ChildProcess> sway_;
    std::string failure_;
    bool impossible_ = false;
};
