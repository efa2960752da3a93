/*
 * Prepares the process, window and OpenGL state in turn, then leaves the animation to GLUT's
 * callbacks.
 */
#include "render/camera.h"
#include "render/gl_toolkit.h"
#include "render/scene.h"
#include "shell/handlers.h"
#include "shell/startup.h"
#include "shell/window_identity.h"

int main(int argc, char** argv)
{
    // Must precede glutInit, which can open the display connection.
    guardStandardStreams();
    glutInit(&argc, argv);
    glutInitDisplayMode(displayMode);
    glutInitWindowSize(initialWindowWidth, initialWindowHeight);
    printInstructions();
    glutCreateWindow(windowTitle);
    // This and initRendering rely on the context glutCreateWindow has just made current.
    nameTheWindow();
    initRendering();

    glutDisplayFunc(displayFrame);
    glutReshapeFunc(reshapeView);
    glutKeyboardFunc(handleKey);
    glutIdleFunc(advanceAngle);

    glutMainLoop();
    return 0;
}
