#pragma once

#include <gtest/gtest.h>

#include "support/running_program.h"

// A test that starts the real program in SetUp and leaves nothing running after it.
class ProgramTest : public testing::Test {
protected:
    void SetUp() override
    {
        program = startProgram();
        ASSERT_NE(program.window, 0u) << "the window never appeared";
    }
    void TearDown() override { cleanUp(program); }

    RunningProgram program;
};
