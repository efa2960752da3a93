#include <gtest/gtest.h>

#include <string>

#include "harness/files.h"
#include "harness/native_launcher.h"
#include "harness/observation.h"
#include "harness/temporary_folder.h"

#ifndef VALGRIND_SUPPRESSIONS
#error "VALGRIND_SUPPRESSIONS must name the suppression file"
#endif

namespace {

TEST(Memcheck, AFewDozenFramesMakeNoErrorAndLeakNothing)
{
    const TemporaryFolder folder;  // goes, with the log, however the test ends
    const std::string log = folder.file("memcheck.log");
    Options options;
    options.output = OutputTo::fullDevice;
    const std::vector<std::string> valgrind = {
        "valgrind",
        "--tool=memcheck",
        "--leak-check=full",
        "--show-leak-kinds=definite,indirect",
        "--errors-for-leak-kinds=definite,indirect",
        "--keep-debuginfo=yes",
        "--num-callers=40",
        "--error-exitcode=99",
        "--vgdb=no",  // no gdb server, nor its pipes, when it is killed
        std::string("--suppressions=") + VALGRIND_SUPPRESSIONS,
        "--log-file=" + log};
    // softpipe has no JIT, which valgrind could not follow.
    std::unique_ptr<XRun> run =
        builtProgram().startX(options, valgrind, {"GALLIUM_DRIVER=softpipe"}, 120.0);
    ASSERT_TRUE(run->started()) << "under valgrind: " << run->failure();
    // Under valgrind softpipe draws a few frames a second, and on two busy cores one in four.
    EXPECT_EQ(waitForNewFrames(*run, 30, 240.0), 30);

    const ExitStatus status = run->close();
    run.reset();
    const std::string report = readFile(log);
    EXPECT_EQ(status, ExitStatus::exitedWith(0)) << report;
    EXPECT_NE(report.find("ERROR SUMMARY: 0 errors"), std::string::npos) << report;
}

}  // namespace
