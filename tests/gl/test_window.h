#pragma once

#include <gtest/gtest.h>

#include "harness/frame.h"
#include "shell/animation_state.h"

constexpr int testWindowSize = 400;

// One real GLUT window per test process, set up the way the program sets up its own.
class TestWindowEnvironment : public testing::Environment {
public:
    void SetUp() override;
};

// Draws one frame for this state and returns what the window then shows.
Frame renderFrame(const AnimationState& state);

// The window's current contents, without drawing.
Frame captureTestWindow();
