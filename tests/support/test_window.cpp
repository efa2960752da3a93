/*
 * Opens one real GLUT window for tests that draw in their own process, then renders a chosen
 * animation state into it and reads the picture back. SetUp has to run first, as the capture takes
 * whatever GLX display and drawable are current.
 */
#include "support/test_window.h"

#include <GL/freeglut.h>
#include <GL/glx.h>

#include <cstdlib>

#include "render/camera.h"
#include "render/scene.h"
#include "shell/startup.h"

namespace {

bool windowShown = false;

void noteShown()
{
    windowShown = true;
}
void ignoreReshape(int, int) {}

}  // namespace

void TestWindowEnvironment::SetUp()
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr)
        << "these tests draw for real: run them under xvfb-run";
    int argc = 1;
    char name[] = "skelvane-tests";
    char* argv[] = {name, nullptr};
    glutInit(&argc, argv);
    glutInitDisplayMode(displayMode);
    glutInitWindowSize(testWindowSize, testWindowSize);
    // Fully on screen, so the X server can hand back every pixel.
    glutInitWindowPosition(0, 0);
    glutCreateWindow("skelvane tests");
    glutDisplayFunc(noteShown);
    glutReshapeFunc(ignoreReshape);
    // The first display callback is the sign that the window can be drawn in, so events are pumped
    // until noteShown has set the flag; rendering is set up after that.
    while (!windowShown) {
        glutMainLoopEvent();
    }
    initRendering();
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
