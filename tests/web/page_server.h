#pragma once

#include <memory>
#include <string>

#include "harness/child_process.h"
#include "harness/temporary_folder.h"

// Whether anything accepts a connection at this address (http://127.0.0.1:PORT/).
bool answersOnLoopback(const std::string& address);

// A page folder served on 127.0.0.1 at a free port by the project's serve command
// (scripts/serve-web 0 FOLDER), for as long as the owner lives.
class PageServer {
public:
    // folder: what to serve; serveCommand: the project's scripts/serve-web.
    PageServer(const std::string& folder, const std::string& serveCommand);
    ~PageServer();
    PageServer(const PageServer&) = delete;
    PageServer& operator=(const PageServer&) = delete;
    PageServer(PageServer&&) = delete;
    PageServer& operator=(PageServer&&) = delete;

    bool ready() const { return failure_.empty(); }
    const std::string& failure() const { return failure_; }
    // The page's address, such as http://127.0.0.1:43127/ (ending in a slash).
    const std::string& address() const { return address_; }
    // Who serves it, and what: the command line.
    const std::string& servedBy() const { return servedBy_; }

private:
    TemporaryFolder logFolder_;
    std::unique_ptr<ChildProcess> command_;
    std::string address_;
    std::string servedBy_;
    std::string failure_;
};
