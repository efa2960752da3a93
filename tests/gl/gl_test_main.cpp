#include <gtest/gtest.h>

#include "gl/test_window.h"

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // gtest takes ownership of the environment.
    testing::AddGlobalTestEnvironment(new TestWindowEnvironment);
    return RUN_ALL_TESTS();
}
