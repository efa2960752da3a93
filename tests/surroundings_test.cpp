/*
 * Runs the real program with a failing standard output or without a usable X display, and judges
 * it from outside by its window, its exit status and what it wrote.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/observation.h"
#include "support/running_program.h"

namespace {

TEST(Surroundings, AFailingStandardOutputChangesNothingElse)
{
    for (const FailingOutput& c : failingOutputs) {
        SCOPED_TRACE(c.name);
        Launch launch;
        launch.output = c.output;
        RunningProgram program = startProgram(launch);
        EXPECT_NE(program.window, 0u) << program.whyNoWindow;
        if (program.window != 0) {
            EXPECT_TRUE(waitForChangeOfAtLeast(program, 1000, 10.0)) << "it should animate";
            EXPECT_EQ(closeWindow(program), 0);
        }
    }
}

TEST(Surroundings, WithNoDisplayTheToolkitSaysSoAndTheProgramFails)
{
    // A bare name unsets the variable, so the first case takes DISPLAY away, while the other two
    // replace its value for that run.
    const struct {
        const char* name;
        std::vector<std::string> environment;
    } cases[] = {
        {"DISPLAY unset", {"DISPLAY"}},
        {"no server on that display", {"DISPLAY=:4242"}},
        {"no server at that address", {"DISPLAY=127.0.0.1:4242"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Finished run = runToExit(c.environment, 10.0);
        EXPECT_TRUE(run.exitedInTime);
        // When signalled is true, status holds the signal's number, so the nonzero check below
        // would accept a crash without this line.
        EXPECT_FALSE(run.signalled) << "signal " << run.status;
        EXPECT_NE(run.status, 0);
        EXPECT_EQ(run.standardOutput, "");
        EXPECT_NE(run.standardError.find("failed to open display"), std::string::npos)
            << run.standardError;
    }
}

}  // namespace
