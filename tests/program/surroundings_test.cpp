/*
 * Runs the built program to its exit in three environments that offer no reachable X display, and
 * checks that each run fails by an ordinary exit, leaves standard output empty and reports the
 * display on standard error.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness/child_process.h"
#include "harness/native_launcher.h"

namespace {

TEST(Surroundings, WithNoDisplayTheToolkitSaysSoAndTheProgramFails)
{
    struct Case {
        const char* name;
        std::vector<std::string> environment;
    };
    const std::vector<Case> cases = {
        {"DISPLAY unset", {"DISPLAY"}},
        {"no server on that display", {"DISPLAY=:4242"}},
        {"no server at that address", {"DISPLAY=127.0.0.1:4242"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Finished run = runToExit({{builtProgram().executable()}, c.environment}, 10.0);
        // Any end other than exit 0 would satisfy the next check, a crash included, so the manner
        // of ending is checked apart.
        EXPECT_EQ(run.status.how, ExitStatus::How::exited) << run.status;
        EXPECT_NE(run.status, ExitStatus::exitedWith(0));
        EXPECT_EQ(run.standardOutput, "");
        EXPECT_NE(run.standardError.find("failed to open display"), std::string::npos)
            << run.standardError;
    }
}

}  // namespace
