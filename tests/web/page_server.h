#pragma once

#include <memory>
#include <string>

#include "harness/child_process.h"
#include "harness/temporary_folder.h"

// Whether anything accepts a connection at this address (http://127.0.0.1:PORT/).
bool answersOnLoopback(const std::string& address);

// The project's serve command (scripts/serve-web PORT [FOLDER]) serving a page folder on
// 127.0.0.1, its address read from the first line it prints, for as long as the owner lives:
// the one way the tests start it.
class PageServer {
public:
    // serveCommand: the project's scripts/serve-web; folder: what to serve, "" for none (the
    // command's own build/web); port: "0" for a free one.
    PageServer(const std::string& serveCommand, const std::string& folder,
               const std::string& port = "0");
    ~PageServer();
    PageServer(const PageServer&) = delete;
    PageServer& operator=(const PageServer&) = delete;
    PageServer(PageServer&&) = delete;
    PageServer& operator=(PageServer&&) = delete;

    [[nodiscard]] bool ready() const { return failure_.empty(); }
    [[nodiscard]] const std::string& failure() const { return failure_; }
    // The page's address, such as http://127.0.0.1:43127/ (ending in a slash), and its port.
    [[nodiscard]] const std::string& address() const { return address_; }
    [[nodiscard]] int port() const { return port_; }
    // Who serves it, and what: the command line.
    [[nodiscard]] const std::string& servedBy() const { return servedBy_; }
    // What the command wrote on its standard error so far.
    [[nodiscard]] std::string standardError() const;
    ChildProcess& command() { return *command_; }

private:
    TemporaryFolder logFolder_;
    std::unique_ptr<ChildProcess> command_;
    std::string address_;
    int port_ = 0;
    std::string servedBy_;
    std::string failure_;
};
