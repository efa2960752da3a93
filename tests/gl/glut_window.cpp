#include "gl/glut_window.h"

#include <GL/freeglut.h>

#include <array>

#include "shell/startup.h"

namespace {

bool windowShown = false;

void noteShown()
{
    windowShown = true;
}
void ignoreReshape(int /*width*/, int /*height*/) {}

}  // namespace

void openWindowLikeTheProgram(const char* title, int width, int height)
{
    int argc = 1;
    std::array<char, 9> name{"skelvane"};
    std::array<char*, 2> argv{name.data(), nullptr};
    glutInit(&argc, argv.data());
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
