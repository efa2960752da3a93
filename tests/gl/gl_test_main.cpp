#include <gtest/gtest.h>

#include "gl/test_window.h"
#include "harness/x_server.h"

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // gtest takes ownership of the environments, and sets them up in this order.
    testing::AddGlobalTestEnvironment(new OwnXServerEnvironment);
    testing::AddGlobalTestEnvironment(new TestWindowEnvironment);
    return RUN_ALL_TESTS();
}
