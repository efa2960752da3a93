/*
 * Runs a headless Chromium as a child process and exchanges JSON messages with it over two pipes.
 * call() sends a command under a new id and reads until the reply with that id comes; events met
 * on the way go to note(), which keeps what console(), eventCount() and pageCrashed() tell. The
 * pipe is read only inside call() and pumpEvents(), so an event stays unknown until one of them
 * runs. A descriptor member of -1 means that pipe is closed or was not opened, which call(),
 * receive() and close() check.
 */
#include "web/devtools.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>

#include "harness/file_descriptor.h"
#include "harness/files.h"
#include "harness/wait_until.h"

#ifndef CHROMIUM_EXECUTABLE
#define CHROMIUM_EXECUTABLE "/usr/bin/chromium"
#endif

namespace {

// The profile's path among the arguments is also the mark processesLeft() searches for when
// close() looks for helpers left behind.
std::vector<std::string> commandLine(const BrowserFlags& flags, const std::string& profile)
{
    std::vector<std::string> command{
        CHROMIUM_EXECUTABLE,
        "--headless=new",
        "--remote-debugging-pipe",
        "--user-data-dir=" + profile,
        // WebGL drawn in software, the same on every machine whatever its GPU.
        "--use-angle=swiftshader",
        "--enable-unsafe-swiftshader",
        "--no-first-run",
        "--no-default-browser-check",
        "--disable-background-networking",
        "--disable-component-update",
        "--disable-sync",
        "--disable-extensions",
        // A page in a tab the test does not look at must still get its animation frames.
        "--disable-background-timer-throttling",
        "--disable-renderer-backgrounding",
        "--disable-backgrounding-occluded-windows",
    };
    // Chromium refuses to start its sandbox as root, which is how CI runs.
    if (geteuid() == 0) command.emplace_back("--no-sandbox");
    command.insert(command.end(), flags.extra.begin(), flags.extra.end());
    command.emplace_back("about:blank");
    return command;
}

// Takes the first form present: a string without quotes, another value as JSON (a null gives
// "null"), then the description, then the unserializable value. An undefined has none of these and
// shows as its type, "undefined".
std::string argumentText(const Json& argument)
{
    if (argument.contains("value")) {
        const Json& value = argument["value"];
        return value.is_string() ? value.get<std::string>() : value.dump();
    }
    if (argument.contains("description")) return argument["description"].get<std::string>();
    if (argument.contains("unserializableValue")) {
        return argument["unserializableValue"].get<std::string>();
    }
    return argument.value("type", std::string("?"));
}

}  // namespace

DevToolsBrowser::DevToolsBrowser(const BrowserFlags& flags)
{
    if (profile_.path().empty() || folder_.path().empty()) {
        failure_ = "no temporary folder for the browser";
        return;
    }
    std::array<int, 2> commands{-1, -1};
    std::array<int, 2> replies{-1, -1};
    // Close-on-exec keeps these ends out of the programs the test starts: a stray copy of a write
    // end would hold its pipe open, and the reader would not see the end of it.
    if (pipe2(commands.data(), O_CLOEXEC) != 0 || pipe2(replies.data(), O_CLOEXEC) != 0) {
        failure_ = "no pipes for the browser";
        // If only the second pipe2 fails, the first pipe's two ends are closed here and the
        // replies' are still -1.
        for (const int fd : {commands[0], commands[1], replies[0], replies[1]}) {
            if (fd >= 0) ::close(fd);
        }
        return;
    }
    {
        const FileDescriptor log(open(folder_.file("chromium.log").c_str(),
                                      O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
        // Chromium reads the protocol from its descriptor 3 and writes it to 4.
        browser_ = std::make_unique<ChildProcess>(
            Command{commandLine(flags, profile_.path()), {}}, log.get(), log.get(),
            std::vector<HandedOn>{{commands[0], 3}, {replies[1], 4}});
    }
    ::close(commands[0]);
    ::close(replies[1]);
    // With the child's ends closed above, a read here returns 0 once the browser's side has gone,
    // which is how receive() notices. The members take our ends before started() is checked, so
    // close() also closes them after a failed start.
    toBrowser_ = commands[1];
    fromBrowser_ = replies[0];
    if (!browser_->started()) {
        failure_ = "cannot start the browser";
        return;
    }
    // The command waits in the pipe until the browser is up and reads it, so its reply proves the
    // start; 30 seconds is the limit for both.
    const Json version = call("Browser.getVersion", Json::object(), {}, 30.0);
    if (version.is_null()) {
        failure_ = "the browser did not answer: " + lastError_ + "\n" + log();
        return;
    }
    call("Target.setDiscoverTargets", {{"discover", true}});
}

DevToolsBrowser::~DevToolsBrowser()
{
    try {
        close();
    } catch (...) {
        // Whatever went wrong in the goodbye, the group is killed and reaped.
        browser_.reset();
    }
}

bool DevToolsBrowser::send(const Json& message) const
{
    const std::string bytes = message.dump() + '\0';
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = write(toBrowser_, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        written += static_cast<std::size_t>(n);
    }
    return true;
}

// One read may bring several messages or part of one. Whole ones left in received_ are handed out
// first, even with a timeout of 0, and a part stays until the rest arrives.
bool DevToolsBrowser::receive(Json& message, double timeoutSeconds)
{
    const auto start = Clock::now();
    for (;;) {
        const std::size_t end = received_.find('\0');
        if (end != std::string::npos) {
            // Parsing without exceptions: a malformed message is removed and gives false, and the
            // next call goes on with the one after it.
            message = Json::parse(received_.substr(0, end), nullptr, false);
            received_.erase(0, end + 1);
            return !message.is_discarded();
        }
        if (fromBrowser_ < 0) return false;
        const double left = timeoutSeconds - secondsSince(start);
        if (left <= 0) return false;
        pollfd ready{fromBrowser_, POLLIN, 0};
        // The 1 makes up for the truncation: 0.0004 seconds left would otherwise poll for 0 ms and
        // give up early, and 0.25 seconds becomes 251 ms.
        const int polled = poll(&ready, 1, static_cast<int>(left * 1000) + 1);
        if (polled < 0 && errno == EINTR) continue;
        if (polled <= 0) return false;
        std::array<char, 1 << 16> buffer{};
        const ssize_t n = read(fromBrowser_, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // The browser has gone: nothing more will come.
            ::close(fromBrowser_);
            fromBrowser_ = -1;
            return false;
        }
        received_.append(buffer.data(), static_cast<std::size_t>(n));
    }
}

// Every event is counted by name; console calls, exceptions and log entries also become text, so
// console.log("a", 2) is kept as "console.log" with "a 2". The page's domains must be enabled by
// the caller for these to come, as openPage() enables none.
void DevToolsBrowser::note(const Json& event)
{
    const std::string method = event.value("method", std::string());
    const Json& params = event.contains("params") ? event["params"] : Json::object();
    events_.push_back(method);
    if (method == "Runtime.consoleAPICalled") {
        std::string text;
        for (const Json& argument : params.value("args", Json::array())) {
            if (!text.empty()) text += ' ';
            text += argumentText(argument);
        }
        console_.push_back({"console." + params.value("type", std::string("log")), text});
    } else if (method == "Runtime.exceptionThrown") {
        const Json& details = params["exceptionDetails"];
        std::string text = details.value("text", std::string());
        if (details.contains("exception")) text += " " + argumentText(details["exception"]);
        console_.push_back({"exception", text});
    } else if (method == "Log.entryAdded") {
        const Json& entry = params["entry"];
        const std::string url = entry.value("url", std::string());
        console_.push_back({"log." + entry.value("source", std::string()) + "." +
                                entry.value("level", std::string()),
                            entry.value("text", std::string()) + (url.empty() ? "" : " " + url)});
    } else if (method == "Inspector.targetCrashed" || method == "Target.targetCrashed") {
        // The first name comes on the page's own session, the second on the browser's, because the
        // constructor turned target discovery on. The flag is not cleared again.
        pageCrashed_ = true;
    }
}

Json DevToolsBrowser::call(const std::string& method, const Json& params,
                           const std::string& session, double timeoutSeconds)
{
    lastError_.clear();
    const int id = nextId_++;
    Json message{{"id", id}, {"method", method}, {"params", params}};
    if (!session.empty()) message["sessionId"] = session;
    if (toBrowser_ < 0 || !send(message)) {
        lastError_ = method + ": the browser is not listening";
        return nullptr;
    }
    const auto start = Clock::now();
    Json reply;
    while (secondsSince(start) < timeoutSeconds) {
        if (!receive(reply, timeoutSeconds - secondsSince(start))) {
            // No message may also mean a malformed one, so only a closed pipe ends the wait here;
            // the loop's condition watches the time.
            if (fromBrowser_ < 0) break;
            continue;
        }
        if (!reply.contains("id")) {
            note(reply);
            continue;
        }
        // A late reply to an earlier command that timed out: with 5 awaited, the answer to 4 is
        // dropped.
        if (reply["id"] != id) continue;
        if (reply.contains("error")) {
            lastError_ = method + ": " + reply["error"].value("message", std::string("error"));
            return nullptr;
        }
        // A success without a result gives an empty object, since null means failure.
        return reply.value("result", Json::object());
    }
    lastError_ = method + (fromBrowser_ < 0 ? ": the browser has gone" : ": no reply in time");
    return nullptr;
}

// Only the first message is waited for. A reply met here belongs to a command that call() has
// given up on, so it is dropped.
void DevToolsBrowser::pumpEvents(double timeoutSeconds)
{
    Json event;
    double wait = timeoutSeconds;
    while (receive(event, wait)) {
        if (!event.contains("id")) note(event);
        wait = 0.0;
    }
}

DevToolsBrowser::Page DevToolsBrowser::openPage()
{
    const Json target = call("Target.createTarget", {{"url", "about:blank"}});
    if (target.is_null()) return {};
    // A flattened session shares the browser's pipe, its messages told apart by the sessionId that
    // call() adds.
    const Json attached =
        call("Target.attachToTarget", {{"targetId", target["targetId"]}, {"flatten", true}});
    if (attached.is_null()) return {};
    return {target["targetId"].get<std::string>(), attached["sessionId"].get<std::string>()};
}

int DevToolsBrowser::eventCount(const std::string& method) const
{
    return static_cast<int>(std::count(events_.begin(), events_.end(), method));
}

bool DevToolsBrowser::isRunning()
{
    return browser_ != nullptr && browser_->isRunning();
}

// Runs again from the destructor after a test has called it; the descriptors are -1 by then, so
// the goodbye is not sent twice.
void DevToolsBrowser::close()
{
    if (isRunning() && toBrowser_ >= 0 && fromBrowser_ >= 0) {
        call("Browser.close", Json::object(), {}, 5.0);
    }
    if (browser_ != nullptr) {
        browser_->waitForExit(5.0);
        browser_->end();
    }
    for (int* fd : {&toBrowser_, &fromBrowser_}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
    // Its helpers share the group; any that left it go one by one, before the profile does.
    if (!waitUntil([this] { return processesLeft().empty(); }, 5.0, 0.01)) {
        for (const pid_t helper : processesLeft()) kill(helper, SIGKILL);
        waitUntil([this] { return processesLeft().empty(); }, 5.0, 0.01);
    }
}

std::vector<pid_t> processesNaming(const std::string& text)
{
    std::vector<pid_t> left;
    // An empty text is found in every command line, and close() kills what is listed: without a
    // profile folder, that would be every process it may signal.
    if (text.empty()) return left;
    DIR* proc = opendir("/proc");
    if (proc == nullptr) return left;
    while (const dirent* entry = readdir(proc)) {
        const auto pid = static_cast<pid_t>(std::strtol(entry->d_name, nullptr, 10));
        // Entries that are not processes, such as "self", parse as 0.
        if (pid <= 0) continue;
        std::string command = readFile("/proc/" + std::string(entry->d_name) + "/cmdline");
        // The kernel separates the arguments with NULs; as spaces, they let a text span two
        // arguments.
        std::replace(command.begin(), command.end(), '\0', ' ');
        // A zombie has an empty command line and holds nothing.
        if (command.find(text) != std::string::npos) left.push_back(pid);
    }
    closedir(proc);
    return left;
}

std::string DevToolsBrowser::log() const
{
    return folder_.path().empty() ? std::string() : readFile(folder_.file("chromium.log"));
}
