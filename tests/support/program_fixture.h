#pragma once

#include <gtest/gtest.h>

#include "support/observation.h"
#include "support/running_program.h"

// A test that starts the real program in SetUp and leaves nothing running after it, however it
// ends: TearDown runs after a failed SetUp too, and the program cleans itself up when it goes.
class ProgramTest : public testing::Test {
protected:
    void SetUp() override
    {
        program = startProgram();
        ASSERT_NE(program.window, 0u) << program.whyNoWindow;
        // A program that shows its window but stops drawing would make every wait below run out.
        ASSERT_EQ(waitForNewFrames(program, 2, program.windowTimeoutSeconds), 2)
            << "the program draws no new frames";
    }
    void TearDown() override { cleanUp(program); }

    RunningProgram program;
};
