#include "harness/x_server.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <iostream>
#include <sstream>

#include "harness/file_descriptor.h"
#include "harness/files.h"
#include "harness/wait_until.h"

namespace {

// The descriptor Xvfb writes its display number to once it accepts clients.
constexpr int displayNumberDescriptor = 3;
// Xvfb is up in a fraction of a second; a machine kept busy by other tests may take far longer.
constexpr double startSeconds = 30.0;

// Reads up to the end of the line Xvfb writes, or until it closes its end or the time runs out.
std::string readDisplayNumber(int fd, double timeoutSeconds)
{
    std::string text;
    const auto start = Clock::now();
    while (text.find('\n') == std::string::npos) {
        const double left = timeoutSeconds - secondsSince(start);
        if (left <= 0) return {};
        pollfd ready{fd, POLLIN, 0};
        const int polled = poll(&ready, 1, static_cast<int>(left * 1000) + 1);
        if (polled < 0 && errno == EINTR) continue;
        if (polled <= 0) return {};
        std::array<char, 64> buffer{};
        const ssize_t n = read(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return {};
        text.append(buffer.data(), static_cast<std::size_t>(n));
    }
    return text.substr(0, text.find('\n'));
}

}  // namespace

XServer::XServer()
{
    std::array<int, 2> fds{-1, -1};
    if (folder_.path().empty() || pipe2(fds.data(), O_CLOEXEC) != 0) {
        failure_ = "no temporary folder or pipe for Xvfb";
        return;
    }
    const FileDescriptor reader(fds[0]);
    FileDescriptor writer(fds[1]);
    const FileDescriptor log(
        open(folder_.file("Xvfb.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    // Without -auth it takes local clients only, and -nolisten tcp keeps it off the network;
    // -noreset keeps it as it is when the last client goes.
    const Command command{{"Xvfb", "-displayfd", std::to_string(displayNumberDescriptor), "-screen",
                           "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"},
                          {}};
    server_ = std::make_unique<ChildProcess>(
        command, log.get(), log.get(),
        std::vector<HandedOn>{{writer.get(), displayNumberDescriptor}});
    writer.reset();
    const std::string number =
        server_->started() ? readDisplayNumber(reader.get(), startSeconds * machinePatience()) : "";
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) {
        std::ostringstream text;
        // A server that closed its end without a number is ending: a moment for its status.
        text << "Xvfb gave no display number (" << server_->waitForExit(1.0) << "); its log:\n"
             << readFile(folder_.file("Xvfb.log"));
        failure_ = text.str();
        server_.reset();
        return;
    }
    display_ = ":" + number;
}

void failBeforeTheTests(const std::string& why)
{
    std::cerr << "The tests cannot run: " << why << '\n';
    std::exit(1);
}

void OwnXServerEnvironment::SetUp()
{
    // Exit destroys it after whatever registered its own ending later, as every client did.
    static const XServer server;
    if (server.display().empty()) failBeforeTheTests(server.failure());
    setenv("DISPLAY", server.display().c_str(), 1);
}
