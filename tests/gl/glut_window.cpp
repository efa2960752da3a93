#include "gl/glut_window.h"

#include <GL/freeglut.h>

#include "shell/startup.h"

namespace {

bool windowShown = false;

void noteShown()
{
    windowShown = true;
}
void ignoreReshape(int, int) {}

}  // namespace

void openWindowLikeTheProgram(const char* title, int width, int height)
{
    int argc = 1;
    char name[] = "skelvane";
    char* argv[] = {name, nullptr};
    glutInit(&argc, argv);
    glutInitDisplayMode(displayMode);
    glutInitWindowSize(width, height);
    glutInitWindowPosition(0, 0);
    glutCreateWindow(title);
    // The caller draws by hand; these only let the toolkit show the window.
    glutDisplayFunc(noteShown);
    glutReshapeFunc(ignoreReshape);
    while (!windowShown) {
        glutMainLoopEvent();
    }
    initRendering();
}
