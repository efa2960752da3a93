/*
 * Rebuilds the viewport, projection and camera from scratch at each reshape, so nothing
 * accumulates. It leaves the modelview matrix current, and displayFrame multiplies its turns onto
 * the view set here.
 */
#include "render/camera.h"

#include "render/gl_toolkit.h"

namespace {

constexpr GLdouble fieldOfViewDegrees = 60.0;
constexpr GLdouble nearPlane = 1.0;
// With the eye 25 from the origin, depths 1 to 60 span from 24 in front of it to 35 behind.
constexpr GLdouble farPlane = 60.0;

struct Point {
    GLdouble x, y, z;
};

constexpr Point eye{0.0, 0.0, 25.0};
constexpr Point lookedAt{0.0, 0.0, 0.0};
constexpr Point upDirection{0.0, 1.0, 0.0};

}  // namespace

void reshapeView(int width, int height)
{
    glViewport(0, 0, width, height);

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // A window shrunk to no height would make the aspect ratio infinite.
    const int aspectHeight = height > 0 ? height : 1;
    const GLdouble aspect = static_cast<GLdouble>(width) / static_cast<GLdouble>(aspectHeight);
    gluPerspective(fieldOfViewDegrees, aspect, nearPlane, farPlane);

    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(eye.x, eye.y, eye.z, lookedAt.x, lookedAt.y, lookedAt.z, upDirection.x, upDirection.y,
              upDirection.z);
}
