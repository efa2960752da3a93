#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "support/frame.h"
#include "support/running_program.h"

#ifndef VALGRIND_SUPPRESSIONS
#error "VALGRIND_SUPPRESSIONS must name the suppression file"
#endif

namespace {

std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(Memcheck, AFewDozenFramesMakeNoErrorAndLeakNothing)
{
    const std::string log = "/tmp/skelvane-memcheck-" + std::to_string(getpid()) + ".log";
    Launch launch;
    launch.output = OutputTo::fullDevice;
    // softpipe has no JIT, which valgrind could not follow.
    launch.environment = {"GALLIUM_DRIVER=softpipe"};
    launch.wrapper = {"valgrind",
                      "--tool=memcheck",
                      "--leak-check=full",
                      "--show-leak-kinds=definite,indirect",
                      "--errors-for-leak-kinds=definite,indirect",
                      "--keep-debuginfo=yes",
                      "--num-callers=40",
                      "--error-exitcode=99",
                      "--suppressions=" VALGRIND_SUPPRESSIONS,
                      "--log-file=" + log};
    launch.windowTimeoutSeconds = 120.0;
    RunningProgram program = startProgram(launch);
    ASSERT_NE(program.window, 0u) << "the window never appeared under valgrind";

    // Each capture that differs from the one before shows at least one new frame.
    int newFrames = 0;
    Frame previous = capture(program);
    for (int attempt = 0; attempt < 600 && newFrames < 30; ++attempt) {
        pause(0.1);
        Frame frame = capture(program);
        if (countDifferences(previous, frame) > 0) ++newFrames;
        previous = std::move(frame);
    }
    EXPECT_GE(newFrames, 30);

    const int status = closeWindow(program, 120.0);
    cleanUp(program);
    const std::string report = readFile(log);
    unlink(log.c_str());
    EXPECT_EQ(status, 0) << report;
    EXPECT_NE(report.find("ERROR SUMMARY: 0 errors"), std::string::npos) << report;
}

}  // namespace
