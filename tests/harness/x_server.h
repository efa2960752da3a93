#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "harness/child_process.h"
#include "harness/temporary_folder.h"

// An Xvfb of this test process's own, on a display number it picked itself (-displayfd), not
// listening on TCP: a ChildProcess, so it ends with its owner, at the test process's exit and
// (PR_SET_PDEATHSIG) at its death too, however the test ends.
class XServer {
public:
    XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;
    XServer(XServer&&) = delete;
    XServer& operator=(XServer&&) = delete;

    // ":N" once it accepts clients; empty if it did not start, and failure() says why.
    [[nodiscard]] const std::string& display() const { return display_; }
    [[nodiscard]] const std::string& failure() const { return failure_; }
    [[nodiscard]] pid_t pid() const { return server_ ? server_->pid() : -1; }

private:
    TemporaryFolder folder_;  // its log
    std::string display_;
    std::string failure_;
    std::unique_ptr<ChildProcess> server_;  // last, so that it goes first
};

// Ends the test process, failed, saying why, before any test has run: what an environment does
// when the tests cannot run at all. (A failed ASSERT there would show in CTest as tests skipped.)
[[noreturn]] void failBeforeTheTests(const std::string& why);

// Starts an XServer before the first test and sets DISPLAY to it, for the test process and every
// child it starts. Its failure to start fails the test process. The server ends at the process's
// exit, after every client that connected to it: GLUT closes its display in a handler of exit's,
// which some GoogleTest versions reach only after they have deleted their environments.
// skelvane_test_main registers it; a suite with a main of its own adds it before its other
// environments.
class OwnXServerEnvironment : public testing::Environment {
public:
    void SetUp() override;
};
