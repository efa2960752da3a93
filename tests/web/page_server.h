#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "harness/temporary_folder.h"
#include "harness/child_process.h"

// Whether anything accepts a connection at this address (http://127.0.0.1:PORT/).
bool answersOnLoopback(const std::string& address);

// The built page served on 127.0.0.1 at a free port for as long as the owner lives: by the
// project's own serve command when there is one, otherwise by a small server in this process.
class PageServer {
public:
    // folder: what to serve; serveCommand: the script that serves it, or "" for the built-in one.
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
    // Who serves it: the serve command or the built-in server.
    const std::string& servedBy() const { return servedBy_; }

private:
    void startCommand(const std::string& folder, const std::string& command);
    void startBuiltIn(const std::string& folder);
    void serve(const std::string& folder);

    TemporaryFolder logFolder_;
    std::unique_ptr<ChildProcess> command_;
    int listener_ = -1;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
    std::string address_;
    std::string servedBy_;
    std::string failure_;
};
