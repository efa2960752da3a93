/*
 * Runs a Node script as a child process and talks to it in JSON, one message a line, over two
 * pipes that the child holds as descriptors 3 and 4. A command goes out through call(), which
 * numbers it, writes it with send() and reads lines with receive() until the reply with its number
 * comes or time runs out. Failures are kept as text in failure_ and lastError_ rather than thrown
 * by these methods. A fromDriver_ of -1 marks the driver as gone, and close() then has only
 * processes and descriptors left to clear up.
 */
#include "web/page_driver.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <utility>

#include "harness/file_descriptor.h"
#include "harness/files.h"
#include "harness/wait_until.h"

namespace {

constexpr const char* nodeExecutable = NODE_EXECUTABLE;
constexpr const char* driverScript = WEB_DRIVER_SCRIPT;
// Where scripts/lib/install_web_driver put puppeteer-core with `npm ci`.
constexpr const char* driverModules = WEB_DRIVER_MODULES;

// How long the driver may take to close its browser before the group is killed.
constexpr double goodbyeSeconds = 15.0;

}  // namespace

PageDriver::PageDriver(std::string runFolder, const std::vector<std::string>& environment)
    : runFolder_(std::move(runFolder))
{
    if (runFolder_.empty()) {
        failure_ = "no folder for the run";
        return;
    }
    if (!std::filesystem::exists(std::string(driverModules) + "/puppeteer-core")) {
        failure_ = std::string("puppeteer-core is not installed in ") + driverModules +
                   ": run scripts/lib/install_web_driver";
        return;
    }
    // Starting from -1 lets the failure path close just what was opened: if the first pipe2 gives
    // 5 and 6 and the second fails, replies still holds -1 twice and only 5 and 6 are closed.
    std::array<int, 2> commands{-1, -1};
    std::array<int, 2> replies{-1, -1};
    if (pipe2(commands.data(), O_CLOEXEC) != 0 || pipe2(replies.data(), O_CLOEXEC) != 0) {
        failure_ = "no pipes for the page driver";
        for (const int fd : {commands[0], commands[1], replies[0], replies[1]}) {
            if (fd >= 0) ::close(fd);
        }
        return;
    }
    {
        const FileDescriptor log(open((runFolder_ + "/driver.log").c_str(),
                                      O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
        // The run's folder in every process's environment names them all, helpers included.
        std::vector<std::string> changes{std::string("NODE_PATH=") + driverModules,
                                         "SKELVANE_PAGE_RUN=" + runFolder_,
                                         "PUPPETEER_SKIP_DOWNLOAD=1"};
        changes.insert(changes.end(), environment.begin(), environment.end());
        node_ = std::make_unique<ChildProcess>(
            Command{{nodeExecutable, driverScript}, changes},
            log.get(), log.get(), std::vector<HandedOn>{{commands[0], 3}, {replies[1], 4}});
    }
    ::close(commands[0]);
    ::close(replies[1]);
    toDriver_ = commands[1];
    fromDriver_ = replies[0];
    // After a failed start the two pipe ends stay in the members, and close() releases them.
    if (!node_->started()) failure_ = "cannot start the page driver";
}

PageDriver::~PageDriver()
{
    try {
        close();
    } catch (...) {
        // Whatever went wrong in the goodbye, the group is killed and reaped.
        node_.reset();
    }
}

bool PageDriver::send(const std::string& line) const
{
    std::size_t written = 0;
    // A pipe may take only part of a long line, so the rest is offered again from where the last
    // write stopped.
    while (written < line.size()) {
        const ssize_t n = write(toDriver_, line.data() + written, line.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        written += static_cast<std::size_t>(n);
    }
    return true;
}

// Takes one line from received_, reading more only when no whole line is there; bytes past the
// newline stay for the next call. False means timeout, a closed pipe or a line that is not JSON,
// which is dropped.
bool PageDriver::receive(Json& message, double timeoutSeconds)
{
    const auto start = Clock::now();
    for (;;) {
        const std::size_t end = received_.find('\n');
        if (end != std::string::npos) {
            message = Json::parse(received_.substr(0, end), nullptr, false);
            received_.erase(0, end + 1);
            return !message.is_discarded();
        }
        if (fromDriver_ < 0) return false;
        const double left = timeoutSeconds - secondsSince(start);
        if (left <= 0) return false;
        pollfd ready{fromDriver_, POLLIN, 0};
        // Rounded up so that a remainder under a millisecond still waits: 0.0004 s becomes 1 ms,
        // not a poll that returns at once.
        const int polled = poll(&ready, 1, static_cast<int>(left * 1000) + 1);
        if (polled < 0 && errno == EINTR) continue;
        if (polled <= 0) return false;
        std::array<char, 1 << 16> buffer{};
        const ssize_t n = read(fromDriver_, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // The driver has gone: nothing more will come.
            ::close(fromDriver_);
            fromDriver_ = -1;
            return false;
        }
        received_.append(buffer.data(), static_cast<std::size_t>(n));
    }
}

// Gives null both on failure and for a command without a value; lastError_ is empty only in the
// second case.
Json PageDriver::call(const std::string& command, Json arguments, double timeoutSeconds)
{
    lastError_.clear();
    const int id = nextId_++;
    arguments["id"] = id;
    arguments["command"] = command;
    if (toDriver_ < 0 || !send(arguments.dump() + "\n")) {
        lastError_ = command + ": the page driver is not listening";
        return nullptr;
    }
    const auto start = Clock::now();
    Json reply;
    while (secondsSince(start) < timeoutSeconds) {
        // Each wait gets what is left of the whole allowance: of 15 s, a stale reply read after 4
        // s leaves 11.
        if (!receive(reply, timeoutSeconds - secondsSince(start))) {
            if (fromDriver_ < 0) break;
            continue;
        }
        // A reply to a command that timed out before comes late: it is not this one's.
        if (reply.value("id", Json()) != id) continue;
        if (!reply.value("ok", false)) {
            lastError_ = command + ": " + reply.value("error", std::string("failed"));
            return nullptr;
        }
        return reply.value("value", Json());
    }
    lastError_ =
        command + (fromDriver_ < 0 ? ": the page driver has gone: " + log() : ": no reply in time");
    return nullptr;
}

bool PageDriver::isRunning()
{
    return node_ != nullptr && node_->isRunning() && fromDriver_ >= 0;
}

void PageDriver::close()
{
    // Must come before the pipes are closed, since the quit command travels through them; its
    // outcome is ignored because the steps below run either way.
    if (isRunning() && toDriver_ >= 0) call("quit", Json::object(), goodbyeSeconds);
    // Its end of the pipe closed: the driver ends of itself, and kills its browser as it goes.
    for (int* fd : {&toDriver_, &fromDriver_}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
    if (node_ != nullptr) {
        node_->waitForExit(goodbyeSeconds);
        node_->end();
    }
    // A negative number signals the whole process group. The list is then cleared so that a second
    // close() cannot signal a number since reused.
    for (const pid_t group : groups_) kill(-group, SIGKILL);
    groups_.clear();
    // Helpers that left every group go one by one, before the run's folder does.
    if (!waitUntil([this] { return processesLeft().empty(); }, 5.0, 0.01)) {
        // Listed afresh, as some may have ended since the wait gave up.
        for (const pid_t helper : processesLeft()) kill(helper, SIGKILL);
        waitUntil([this] { return processesLeft().empty(); }, 5.0, 0.01);
    }
}

std::string PageDriver::log() const
{
    return runFolder_.empty() ? std::string() : readFile(runFolder_ + "/driver.log");
}


