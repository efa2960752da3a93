/*
 * Starts the serve command as a child process and learns its address from what it prints. The
 * child writes to two files in a temporary folder, and the constructor polls the first until a
 * full address line appears, the child ends or time runs out. Failures are kept as text, not
 * thrown, so callers check ready() before using the address.
 */
#include "web/page_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <regex>

#include "harness/file_descriptor.h"
#include "harness/files.h"
#include "harness/wait_until.h"

namespace {

// How long the command may take to print its address on a busy machine.
constexpr double startSeconds = 30.0;

}  // namespace

bool answersOnLoopback(const std::string& address)
{
    std::smatch port;
    if (!std::regex_search(address, port, std::regex(R"(127\.0\.0\.1:([0-9]+))"))) return false;
    const int connection = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    remote.sin_port = htons(static_cast<std::uint16_t>(std::stoi(port[1].str())));
    const bool answered =
        connect(connection, reinterpret_cast<sockaddr*>(&remote), sizeof remote) == 0;
    close(connection);
    return answered;
}

PageServer::PageServer(const std::string& serveCommand, const std::string& folder,
                       const std::string& port)
{
    Command command{{serveCommand, port}, {}};
    // With no folder the argument is left out altogether, not passed as an empty one.
    if (!folder.empty()) command.argv.push_back(folder);
    servedBy_ = serveCommand + " " + port + (folder.empty() ? "" : " " + folder);
    if (logFolder_.path().empty()) {
        failure_ = "no temporary folder for the server's output";
        return;
    }
    const std::string log = logFolder_.file("output");
    {
        const FileDescriptor output(
            open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
        const FileDescriptor errors(open(logFolder_.file("errors").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
        command_ = std::make_unique<ChildProcess>(command, output.get(), errors.get());
    }
    // The newline is required so that a half-written line is not taken: 43127 could otherwise be
    // read as 43.
    const std::regex printed(R"(^http://127\.0\.0\.1:([0-9]+)/\n)");
    std::smatch found;
    std::string output;
    // The matches point into output, so it is declared outside the lambda and must stay unchanged
    // until the port has been read.
    waitUntil(
        [&] {
            output = readFile(log);
            return std::regex_search(output, found, printed) || !command_->isRunning();
        },
        startSeconds * machinePatience(), 0.02);
    if (found.empty()) {
        failure_ = servedBy_ + " printed no address on 127.0.0.1 first: " + output +
                   standardError();
        return;
    }
    port_ = std::stoi(found[1].str());
    address_ = "http://127.0.0.1:" + found[1].str() + "/";
}

std::string PageServer::standardError() const
{
    return readFile(logFolder_.file("errors"));
}

PageServer::~PageServer()
{
    // Null when the constructor returned before starting the command.
    if (command_ != nullptr) command_->end();
}
