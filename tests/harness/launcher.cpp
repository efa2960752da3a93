/*
 * Names test instances after their launcher and readies a drawing run, stopping with the
 * launcher's reason if it fails.
 */
#include "harness/launcher.h"

std::string launcherName(const testing::TestParamInfo<const Launcher*>& info)
{
    return info.param->name();
}

void StartedRunTest::SetUp()
{
    run = launcher().start({});
    ASSERT_TRUE(run->started()) << launcher().name() << ": " << run->failure();
    ASSERT_EQ(run->waitForNewFrames(2, 30.0), 2) << "the program draws no new frames";
}
