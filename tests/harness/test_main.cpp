// The main of every suite that needs an X display: an Xvfb of the test process's own
// (x_server.h), so that suites run side by side without sharing a screen.
#include <gtest/gtest.h>

#include "harness/x_server.h"

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // gtest takes ownership of the environment.
    testing::AddGlobalTestEnvironment(new OwnXServerEnvironment);
    return RUN_ALL_TESTS();
}
