/*
 * Opens the window that the drawing tests share, draws states into it and captures the result;
 * SetUp must have run before the other two functions are called.
 */
#include "gl/test_window.h"

#include <GL/glx.h>

#include <cstdlib>

#include "gl/glut_window.h"
#include "harness/x_client.h"
#include "harness/x_server.h"
#include "render/camera.h"
#include "render/scene.h"

void TestWindowEnvironment::SetUp()
{
    if (std::getenv("DISPLAY") == nullptr) {
        failBeforeTheTests("these tests draw for real: OwnXServerEnvironment must come first");
    }
    openWindowLikeTheProgram("skelvane tests", testWindowSize, testWindowSize);
    reshapeView(testWindowSize, testWindowSize);
}

Frame renderFrame(const AnimationState& state)
{
    // The state stays in the global after the call.
    animationState = state;
    displayFrame();
    return captureTestWindow();
}

Frame captureTestWindow()
{
    return captureWindow(glXGetCurrentDisplay(), glXGetCurrentDrawable());
}
