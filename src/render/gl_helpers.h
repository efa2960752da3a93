/*
 * Passes an axis or a colour to OpenGL as one value; both helpers change current state, the matrix
 * or the colour, which stays until changed again.
 */
#pragma once

#include "render/gl_toolkit.h"

struct Axis {
    GLfloat x, y, z;
};

// Passed unnormalised: OpenGL normalises the rotation axis itself.
constexpr Axis diagonalAxis{1.0f, 1.0f, 1.0f};
constexpr Axis yAxis{0.0f, 1.0f, 0.0f};
constexpr Axis zAxis{0.0f, 0.0f, 1.0f};

struct Rgb {
    GLfloat red, green, blue;
};

inline void rotateAbout(GLfloat degrees, const Axis& axis)
{
    glRotatef(degrees, axis.x, axis.y, axis.z);
}

inline void setColor(const Rgb& color)
{
    glColor3f(color.red, color.green, color.blue);
}
