/*
 * Starts a headless sway through a namespace script, then drives it from the test with
 * command-line tools. The constructor does the whole setup and leaves its outcome in failure_; the
 * methods that run commands count on a session that came up, as they use the sway_, ipcSocket_ and
 * folder_ it left. swaymsg and grim run outside the namespaces, since the compositor's sockets are
 * files under runtime_, while the program and xdotool go inside through inSession(). The usual
 * order is start(), then windowOf() with the child's process id, whose node gives screenshot() its
 * rectangle.
 */
#include "wayland/sway_session.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "facts/program_facts.h"
#include "harness/files.h"
#include "harness/wait_until.h"

namespace {

namespace fs = std::filesystem;

// The session's unprivileged user, whom the machine has: Xwayland takes clients of a user it
// knows only.
constexpr const char* sessionUser = "nobody";
constexpr const char* sessionGroup = "nogroup";
// How long sway and each of swaymsg, grim and xdotool may take on a busy machine.
constexpr double startSeconds = 30.0;
constexpr double commandSeconds = 30.0;
// Where the session's Xwayland is: its own /tmp holds no other display.
constexpr const char* xwaylandDisplay = ":0";
constexpr const char* waylandDisplay = "wayland-1";

// The title goes unescaped into a quoted regular expression, so it must hold no quote and nothing
// special to one. The anchors keep a window that merely contains the title from matching.
std::string configFor(const std::string& title)
{
    // The program's window floats at the output's corner, with no border: its rectangle is its
    // own. No window manager here either, beyond sway's own for Xwayland.
    return "output HEADLESS-1 resolution 1280x1024 position 0 0\n"
           "xwayland enable\n"
           "default_border none\n"
           "default_floating_border none\n"
           "focus_follows_mouse no\n"
           "for_window [title=\"^" +
           title + "$\"] floating enable, move position 0 0\n";
}

bool ownedBy(const std::string& path, const passwd& user, mode_t mode)
{
    return chown(path.c_str(), user.pw_uid, user.pw_gid) == 0 && chmod(path.c_str(), mode) == 0;
}

}  // namespace

// ready() is only failure_ being empty, so a start that returns false must leave some text there:
// the general one serves where no step gave its own.
SwaySession::SwaySession(const std::vector<std::string>& folders)
{
    if (!startCompositor(folders) && failure_.empty()) failure_ = "sway did not start";
}

SwaySession::~SwaySession()
{
    // Xwayland and its clients end with the compositor, which ends with its group.
    sway_.reset();
}

bool SwaySession::startCompositor(const std::vector<std::string>& folders)
{
    // Of the failures here, this one alone sets impossible_, which lets a test skip; the rest
    // count as faults.
    if (geteuid() != 0) {
        impossible_ = true;
        failure_ = "a Wayland session of the test's own takes root here, to give sway namespaces "
                   "and a user of their own (sway will not run as root)";
        return false;
    }
    // The entry is the C library's own storage, which another getpwnam may overwrite: it must not
    // be called again before the loop below is done with user.
    const passwd* user = getpwnam(sessionUser);
    if (user == nullptr || getgrnam(sessionGroup) == nullptr) {
        failure_ = std::string("no user ") + sessionUser + " or group " + sessionGroup;
        return false;
    }
    if (folder_.path().empty()) {
        failure_ = "no folder for the session";
        return false;
    }
    runtime_ = folder_.file("runtime");
    const std::string home = folder_.file("home");
    for (const std::string& made : {runtime_, home}) {
        std::error_code failed;
        fs::create_directory(made, failed);
        if (failed || !ownedBy(made, *user, 0700)) {
            failure_ = "cannot make " + made + " the session user's";
            return false;
        }
    }
    // The user must reach its folders, and the program's.
    chmod(folder_.path().c_str(), 0755);
    const std::string config = folder_.file("sway.conf");
    // The temporary stream closes at the end of the statement, so the file is whole before sway is
    // started.
    std::ofstream(config) << configFor(std::string(facts::windowTitle));
    chmod(config.c_str(), 0644);

    // The namespace's mounts are the script's to make private, where it can say why it cannot.
    std::vector<std::string> command{"unshare", "--mount", "--net", "--propagation", "unchanged",
                                     "--", COMPOSITOR_NAMESPACE,
                                     sessionUser, sessionGroup, config, runtime_, home,
                                     folder_.path()};
    // The folders come last because their number varies; the arguments before them are fixed.
    command.insert(command.end(), folders.begin(), folders.end());
    const int log = open(folder_.file("sway.log").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    sway_ = std::make_unique<ChildProcess>(Command{command, {}}, log, log);
    // The :: matters: a plain close(log) would pick the member close(pid_t), which takes an int
    // just as well, and ask sway to kill windows.
    if (log >= 0) ::close(log);
    const bool answering = waitUntil(
        [&] {
            // A compositor that has ended stops the wait at once rather than using up the timeout,
            // so a true result does not yet mean success.
            if (!sway_->isRunning()) return true;
            for (const auto& entry : fs::directory_iterator(runtime_, fs::directory_options::none)) {
                const std::string name = entry.path().filename().string();
                // The rest of the name varies with sway's user and process id, so only the prefix
                // can be matched.
                if (name.rfind("sway-ipc.", 0) == 0) ipcSocket_ = entry.path().string();
            }
            if (ipcSocket_.empty()) return false;
            // The socket's file can be there before sway serves it; only an answered request shows
            // that it is ready.
            const Finished version = runToExit(
                {{"swaymsg", "--socket", ipcSocket_, "-t", "get_version"}, {}}, commandSeconds);
            return version.status == ExitStatus::exitedWith(0);
        },
        startSeconds * machinePatience(), 0.02);
    // The second check tells a sway that answered from one whose end cut the wait short.
    if (!answering || !sway_->isRunning()) {
        failure_ = "sway did not answer on its socket: " + readFile(folder_.file("sway.log"));
        return false;
    }
    return true;
}

std::vector<std::string> SwaySession::clientEnvironment() const
{
    return {"XDG_RUNTIME_DIR=" + runtime_, std::string("WAYLAND_DISPLAY=") + waylandDisplay};
}

// The order is fixed: nsenter needs root, so setpriv gives it up only afterwards. env -i then
// clears what the test's environment held, leaving the command PATH, HOME and DISPLAY alone. With
// --pdeathsig the kernel kills the command if the test dies first.
Command SwaySession::inSession(const std::vector<std::string>& command) const
{
    // Each step execs the next: the last command has the child's own process id. Into sway's root
    // as well as its namespaces: in a chroot, the mount namespace's own root is the machine's.
    std::vector<std::string> argv{"nsenter", "--target", std::to_string(sway_->pid()), "--mount",
                                  "--net", "--root", "--", "setpriv", std::string("--reuid=") + sessionUser,
                                  std::string("--regid=") + sessionGroup, "--init-groups",
                                  "--pdeathsig", "KILL", "--", "env", "-i", "PATH=/usr/bin:/bin",
                                  "HOME=" + folder_.file("home"),
                                  std::string("DISPLAY=") + xwaylandDisplay};
    argv.insert(argv.end(), command.begin(), command.end());
    return {argv, {}};
}

std::unique_ptr<ChildProcess> SwaySession::start(const std::string& program)
{
    // Run from the session's folder, where its user reaches it wherever the build lies (under
    // /root, say).
    const std::string copy = folder_.file(fs::path(program).filename().string());
    std::error_code failed;
    fs::copy_file(program, copy, fs::copy_options::overwrite_existing, failed);
    chmod(copy.c_str(), 0755);
    // The user of the session could not open these 0600 files, but writes to them through the
    // descriptors the child inherits.
    const int out = open(folder_.file("stdout").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    const int err = open(folder_.file("stderr").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    auto child = std::make_unique<ChildProcess>(inSession({copy}), out, err);
    if (out >= 0) ::close(out);
    if (err >= 0) ::close(err);
    return child;
}

std::string SwaySession::standardOutput() const
{
    return readFile(folder_.file("stdout"));
}

std::string SwaySession::whatTheySaid() const
{
    const std::string log = readFile(folder_.file("sway.log"));
    constexpr std::size_t shown = 3000;
    // Takes at most the last 3000 bytes: a log of 5000 is cut from 2000 on, while one of 1200
    // gives min 1200, hence start 0 and the whole log.
    return "the program's standard error:\n" + readFile(folder_.file("stderr")) +
           "\nthe end of sway's log:\n" + log.substr(log.size() - std::min(log.size(), shown));
}

// Asks for the tree again until a visible node has the process id, walking it with a stack of its
// own. Process ids can be compared because the session has no process namespace of its own.
Json SwaySession::windowOf(pid_t process, double timeoutSeconds)
{
    Json found;
    waitUntil(
        [&] {
            const Finished tree = runToExit(
                {{"swaymsg", "--socket", ipcSocket_, "--raw", "-t", "get_tree"}, {}},
                commandSeconds);
            // With exceptions off, output that is not JSON gives a discarded value, which is no
            // object: the walk finds nothing and the next poll asks again.
            const Json root = Json::parse(tree.standardOutput, nullptr, false);
            std::vector<Json> nodes{root};
            while (!nodes.empty()) {
                const Json node = nodes.back();
                nodes.pop_back();
                if (!node.is_object()) continue;
                if (node.value("pid", 0) == process && node.value("visible", false)) {
                    found = node;
                    return true;
                }
                // sway lists floating windows apart from tiled ones, and the configuration makes
                // the program's window float.
                for (const char* children : {"nodes", "floating_nodes"}) {
                    if (node.contains(children)) {
                        for (const Json& child : node[children]) nodes.push_back(child);
                    }
                }
            }
            return false;
        },
        timeoutSeconds * machinePatience(), 0.05);
    return found;
}

Frame SwaySession::screenshot(const Json& rect)
{
    std::ostringstream area;
    // grim's form for a region is "x,y widthxheight": a 640 by 480 window at the corner gives "0,0
    // 640x480".
    area << rect.value("x", 0) << "," << rect.value("y", 0) << " " << rect.value("width", 0)
         << "x" << rect.value("height", 0);
    const Finished shot =
        runToExit({{"grim", "-t", "ppm", "-g", area.str(), "-"}, clientEnvironment()},
                  commandSeconds * machinePatience());
    return shot.status == ExitStatus::exitedWith(0) ? portablePixmap(shot.standardOutput)
                                                    : Frame();
}

// True means that xdotool ran and exited with 0, not that the window has acted on the key: a
// caller has to wait for the effect.
bool SwaySession::type(const std::string& key)
{
    return runToExit(inSession({"xdotool", "key", key}), commandSeconds * machinePatience())
               .status == ExitStatus::exitedWith(0);
}

// For process 4321 the command is "[pid=4321] kill". Its success says that sway took the request;
// the process ends in its own time, so its exit is waited for separately.
bool SwaySession::close(pid_t process)
{
    return runToExit({{"swaymsg", "--socket", ipcSocket_,
                       "[pid=" + std::to_string(process) + "] kill"},
                      {}},
                     commandSeconds * machinePatience())
               .status == ExitStatus::exitedWith(0);
}
