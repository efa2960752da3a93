// The serve command (scripts/serve-web) held to what it says: any folder given, on 127.0.0.1
// only, each file with its type, stopped by SIGTERM or Ctrl-C with status 0, and a port it
// cannot take refused in one line.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "harness/child_process.h"
#include "harness/file_descriptor.h"
#include "harness/files.h"
#include "harness/temporary_folder.h"
#include "harness/wait_until.h"
#include "web/page_server.h"

#if !defined(SERVE_COMMAND) || !defined(SOURCE_DIR)
#error "SERVE_COMMAND and SOURCE_DIR must be given"
#endif

namespace {

// How long the command may take to start or to stop on a busy machine.
constexpr double commandSeconds = 30.0;

// What a host is given, in small: a page, its script, its module and a text.
const std::vector<std::pair<std::string, std::string>> pageFiles = {
    {"index.html", "<!DOCTYPE html><title>a page</title>\n"},
    {"skelvane.js", "console.log('a script');\n"},
    {"skelvane.wasm", std::string("\0asm\1\0\0\0", 8)},
    {"README.txt", "A text, with \xc2\xa9 in it.\n"},
};

void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A connection to this IPv4 address and port, or -1 with errno set.
int connectTo(const char* address, int port)
{
    const int connection = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    inet_pton(AF_INET, address, &remote.sin_addr);
    remote.sin_port = htons(static_cast<std::uint16_t>(port));
    if (connect(connection, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0) {
        const int error = errno;
        close(connection);
        errno = error;
        return -1;
    }
    return connection;
}

struct Reply {
    std::string statusLine;
    std::string contentType;
    std::string body;
};

// One GET over HTTP/1.0, the whole reply read until the server closes.
Reply get(int port, const std::string& path)
{
    Reply reply;
    const FileDescriptor connection(connectTo("127.0.0.1", port));
    if (connection.get() < 0) return reply;
    const std::string request = "GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
    if (send(connection.get(), request.data(), request.size(), MSG_NOSIGNAL) < 0) return reply;
    std::string bytes;
    std::array<char, 4096> buffer{};
    for (;;) {
        pollfd ready{connection.get(), POLLIN, 0};
        if (poll(&ready, 1, 10000) <= 0) break;
        const ssize_t n = recv(connection.get(), buffer.data(), buffer.size(), 0);
        if (n <= 0) break;
        bytes.append(buffer.data(), static_cast<std::size_t>(n));
    }
    const std::size_t headersEnd = bytes.find("\r\n\r\n");
    if (headersEnd == std::string::npos) return reply;
    const std::string headers = bytes.substr(0, headersEnd);
    reply.statusLine = headers.substr(0, headers.find("\r\n"));
    std::smatch type;
    if (std::regex_search(headers, type,
                          std::regex("\r\nContent-type: ([^\r]*)", std::regex::icase))) {
        reply.contentType = type[1];
    }
    reply.body = bytes.substr(headersEnd + 4);
    return reply;
}

class ServeCommand : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(folder.path().empty());
        for (const auto& [name, bytes] : pageFiles) writeFile(folder.file(name), bytes);
    }

    TemporaryFolder folder;
};

TEST_F(ServeCommand, AnswersOnTheLoopbackAddressAndNowhereElse)
{
    PageServer serving(SERVE_COMMAND, folder.path());
    ASSERT_GT(serving.port(), 0) << "no address printed first; it said: "
                                 << serving.standardError();
    const Reply page = get(serving.port(), "/");
    EXPECT_EQ(page.statusLine, "HTTP/1.0 200 OK");
    EXPECT_EQ(page.body, pageFiles[0].second) << "the folder's index.html";
    // The whole of 127.0.0.0/8 is this machine's: a server on every interface answers there too.
    const int elsewhere = connectTo("127.0.0.2", serving.port());
    const int error = errno;
    if (elsewhere >= 0) close(elsewhere);
    EXPECT_LT(elsewhere, 0) << "the page answers at 127.0.0.2:" << serving.port();
    EXPECT_EQ(error, ECONNREFUSED);
}

TEST_F(ServeCommand, ServesEachFileWithItsType)
{
    PageServer serving(SERVE_COMMAND, folder.path());
    ASSERT_GT(serving.port(), 0) << serving.standardError();
    const std::vector<std::pair<std::string, std::string>> types = {
        {"index.html", "text/html; charset=utf-8"},
        {"skelvane.js", "text/javascript; charset=utf-8"},
        // Browsers compile a module as it streams in only when it comes as one.
        {"skelvane.wasm", "application/wasm"},
        {"README.txt", "text/plain; charset=utf-8"},
    };
    for (const auto& [name, type] : types) {
        SCOPED_TRACE(name);
        const Reply reply = get(serving.port(), "/" + name);
        EXPECT_EQ(reply.statusLine, "HTTP/1.0 200 OK");
        EXPECT_EQ(reply.contentType, type);
        EXPECT_EQ(reply.body, readFile(folder.file(name))) << "byte for byte";
    }
    EXPECT_EQ(get(serving.port(), "/missing.js").statusLine.substr(0, 12), "HTTP/1.0 404");
    EXPECT_EQ(get(serving.port(), "/../" + std::string(SOURCE_DIR).substr(1) + "/LICENSE")
                  .statusLine.substr(0, 12),
              "HTTP/1.0 404")
        << "nothing outside the folder";
}

TEST_F(ServeCommand, StopsWithStatusZeroOnSigtermAndCtrlC)
{
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        PageServer serving(SERVE_COMMAND, folder.path());
        ASSERT_GT(serving.port(), 0) << serving.standardError();
        ASSERT_EQ(get(serving.port(), "/").statusLine, "HTTP/1.0 200 OK");
        // Ctrl-C signals the terminal's whole foreground group, the command's own group here.
        ASSERT_EQ(kill(-serving.command().pid(), signal), 0);
        EXPECT_EQ(serving.command().waitForExit(commandSeconds), ExitStatus::exitedWith(0));
        EXPECT_EQ(serving.standardError().find("Traceback"), std::string::npos)
            << serving.standardError();
        EXPECT_EQ(connectTo("127.0.0.1", serving.port()), -1) << "still listening";
    }
}

// The error lines of a command that should fail at once.
struct Refusal {
    const char* what;
    std::vector<std::string> arguments;  // "FOLDER" stands for the page folder
    int status;
    const char* says;
};

TEST_F(ServeCommand, RefusesInOneLineWhatItCannotServe)
{
    // A port that is taken: a socket of the test's own listens there.
    const FileDescriptor taken(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof local;
    ASSERT_EQ(bind(taken.get(), reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
    ASSERT_EQ(listen(taken.get(), 1), 0);
    ASSERT_EQ(getsockname(taken.get(), reinterpret_cast<sockaddr*>(&local), &length), 0);
    const std::string takenPort = std::to_string(ntohs(local.sin_port));
    const TemporaryFolder empty;

    const std::vector<Refusal> refusals = {
        {"a port in use", {takenPort, "FOLDER"}, 1, "in use"},
        {"no port", {"eighty", "FOLDER"}, 2, "usage"},
        {"a folder without a page", {"0", empty.path()}, 1, "index.html"},
        {"a folder that is not there", {"0", empty.file("none")}, 1, "index.html"},
        {"too many arguments", {"0", "FOLDER", "more"}, 2, "usage"},
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.what);
        Command command{{SERVE_COMMAND}, {}};
        for (const std::string& argument : refusal.arguments) {
            command.argv.push_back(argument == "FOLDER" ? folder.path() : argument);
        }
        const Finished finished = runToExit(command, commandSeconds);
        EXPECT_EQ(finished.status, ExitStatus::exitedWith(refusal.status));
        EXPECT_EQ(finished.standardOutput, "");
        const std::string& said = finished.standardError;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_NE(said.find(refusal.says), std::string::npos) << said;
        EXPECT_EQ(said.find("Traceback"), std::string::npos) << said;
    }
}

TEST(ServeCommandAlone, ServesBuildWebWithoutAFolder)
{
    const std::string page = std::string(SOURCE_DIR) + "/build/web/index.html";
    if (readFile(page).empty()) GTEST_SKIP() << "no " << page << ": scripts/package-web makes it";
    PageServer serving(SERVE_COMMAND, "");
    ASSERT_GT(serving.port(), 0) << serving.standardError();
    EXPECT_EQ(get(serving.port(), "/index.html").body, readFile(page));
}

}  // namespace
