#include "web/page_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <regex>

#include "harness/file_descriptor.h"
#include "harness/files.h"
#include "harness/wait_until.h"

namespace {

std::string contentType(const std::string& path)
{
    const auto endsWith = [&path](const std::string& end) {
        return path.size() >= end.size() &&
               path.compare(path.size() - end.size(), end.size(), end) == 0;
    };
    if (endsWith(".html")) return "text/html; charset=utf-8";
    if (endsWith(".js")) return "text/javascript";
    // Without it the browser refuses to compile the module while it downloads.
    if (endsWith(".wasm")) return "application/wasm";
    return "application/octet-stream";
}

void sendAll(int socket, const std::string& bytes)
{
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return;
        sent += static_cast<std::size_t>(n);
    }
}

// Answers one GET with the file it names under the folder, one request per connection.
void answer(int socket, const std::string& folder)
{
    std::string request;
    std::array<char, 4096> buffer{};
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
        pollfd ready{socket, POLLIN, 0};
        if (poll(&ready, 1, 5000) <= 0) return;
        const ssize_t n = recv(socket, buffer.data(), buffer.size(), 0);
        if (n <= 0) return;
        request.append(buffer.data(), static_cast<std::size_t>(n));
    }
    std::smatch parts;
    const std::string firstLine = request.substr(0, request.find("\r\n"));
    if (!std::regex_match(firstLine, parts,
                          std::regex(R"((GET|HEAD) (/[^ ?#]*)[^ ]* HTTP/1\.[01])"))) {
        sendAll(socket,
                "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        return;
    }
    std::string path = parts[2];
    if (path.back() == '/') path += "index.html";
    std::string body;
    const bool outside = path.find("..") != std::string::npos;
    if (outside || !std::filesystem::is_regular_file(folder + path)) {
        sendAll(socket, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        return;
    }
    body = readFile(folder + path);
    std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: " + contentType(path) +
                        "\r\nContent-Length: " + std::to_string(body.size()) +
                        "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n";
    if (parts[1] == "GET") reply += body;
    sendAll(socket, reply);
}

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

PageServer::PageServer(const std::string& folder, const std::string& serveCommand)
{
    if (!serveCommand.empty() && access(serveCommand.c_str(), X_OK) == 0) {
        startCommand(folder, serveCommand);
    } else {
        startBuiltIn(folder);
    }
}

PageServer::~PageServer()
{
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
    if (listener_ >= 0) close(listener_);
    if (command_ != nullptr) command_->end();
}

void PageServer::startCommand(const std::string& folder, const std::string& command)
{
    servedBy_ = command;
    if (logFolder_.path().empty()) {
        failure_ = "no temporary folder for the server's output";
        return;
    }
    const std::string log = logFolder_.file("serve.log");
    // Port 0: the command picks a free port and prints the address first.
    {
        const FileDescriptor output(
            open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
        command_ =
            std::make_unique<ChildProcess>(Command{{command, "0"}, {}}, output.get(), output.get());
    }
    const std::regex printed(R"(http://127\.0\.0\.1:([0-9]+)/?)");
    std::smatch found;
    std::string output;
    const bool printedAddress = waitUntil(
        [&] {
            output = readFile(log);
            return std::regex_search(output, found, printed) || !command_->isRunning();
        },
        30.0, 0.02);
    if (!printedAddress || found.empty()) {
        failure_ = command + " 0 printed no address on 127.0.0.1: " + output;
        return;
    }
    address_ = "http://127.0.0.1:" + found[1].str() + "/";
    (void)folder;  // the command serves the build's own page folder
}

void PageServer::startBuiltIn(const std::string& folder)
{
    servedBy_ = "the tests' own server";
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    local.sin_port = 0;
    socklen_t length = sizeof local;
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        listen(listener_, 16) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
        failure_ = "cannot listen on 127.0.0.1";
        return;
    }
    address_ = "http://127.0.0.1:" + std::to_string(ntohs(local.sin_port)) + "/";
    thread_ = std::thread([this, folder] { serve(folder); });
}

void PageServer::serve(const std::string& folder)
{
    while (!stopping_) {
        pollfd ready{listener_, POLLIN, 0};
        if (poll(&ready, 1, 50) <= 0) continue;
        const int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) continue;
        answer(connection, folder);
        close(connection);
    }
}
