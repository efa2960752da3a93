// The main of the suites that run the exe under Wine: an X server and a Wine prefix of the test
// process's own, so that they run side by side.
#include <gtest/gtest.h>

#include "harness/x_server.h"
#include "windows/wine_launcher.h"

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // gtest takes ownership of the environments, sets them up in this order and tears them down
    // in the other.
    testing::AddGlobalTestEnvironment(new OwnXServerEnvironment);
    testing::AddGlobalTestEnvironment(new OwnWinePrefixEnvironment);
    return RUN_ALL_TESTS();
}
