// The main of the suites that open the page in the engines: an X server of the test process's
// own, as every display suite has, and each test's record for the check of the run's skips.
#include <gtest/gtest.h>

#include "harness/x_server.h"
#include "web/skips.h"

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // gtest takes ownership of the environment and of the listener.
    testing::AddGlobalTestEnvironment(new OwnXServerEnvironment);
    testing::UnitTest::GetInstance()->listeners().Append(new OutcomeRecorder);
    return RUN_ALL_TESTS();
}
