#include "gl/test_window.h"

#include <GL/glx.h>

#include <cstdlib>

#include "gl/glut_window.h"
#include "harness/x_client.h"
#include "render/camera.h"
#include "render/scene.h"

void TestWindowEnvironment::SetUp()
{
    // The test process's own X server failing to start has failed the tests already.
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "these tests draw for real, on an X display";
    openWindowLikeTheProgram("skelvane tests", testWindowSize, testWindowSize);
    reshapeView(testWindowSize, testWindowSize);
}

Frame renderFrame(const AnimationState& state)
{
    animationState = state;
    displayFrame();
    return captureTestWindow();
}

Frame captureTestWindow()
{
    return captureWindow(glXGetCurrentDisplay(), glXGetCurrentDrawable());
}
