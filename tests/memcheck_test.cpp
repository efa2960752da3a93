/*
 * Runs the program under valgrind's memcheck for 30 frames, closes its window and requires a clean
 * exit and a log without errors.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/files.h"
#include "support/observation.h"
#include "support/running_program.h"

#ifndef VALGRIND_SUPPRESSIONS
#error "VALGRIND_SUPPRESSIONS must name the suppression file"
#endif

namespace {

TEST(Memcheck, AFewDozenFramesMakeNoErrorAndLeakNothing)
{
    const TemporaryFolder folder;  // goes, with the log, however the test ends
    const std::string log = folder.file("memcheck.log");
    Launch launch;
    // Every write to /dev/full fails with ENOSPC, so the program's handling of failed output runs
    // under memcheck too.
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
                      "--vgdb=no",  // no gdb server, nor its pipes, when it is killed
                      "--suppressions=" VALGRIND_SUPPRESSIONS,
                      "--log-file=" + log};
    // Far more than a native run needs, as valgrind slows the program down many times.
    launch.windowTimeoutSeconds = 120.0;
    RunningProgram program = startProgram(launch);
    ASSERT_NE(program.window, 0u) << "under valgrind: " << program.whyNoWindow;
    EXPECT_EQ(waitForNewFrames(program, 30, 60.0), 30);

    // The log is read only after the program has ended, since valgrind does its leak check and
    // writes the summary at exit.
    const int status = closeWindow(program, 120.0);
    cleanUp(program);
    const std::string report = readFile(log);
    // Memcheck errors, which include the leak kinds listed above, turn the exit status into 99.
    EXPECT_EQ(status, 0) << report;
    EXPECT_NE(report.find("ERROR SUMMARY: 0 errors"), std::string::npos) << report;
}

}  // namespace
