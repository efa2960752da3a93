#include "render/orbiter.h"

#include <array>

#include "render/gl_helpers.h"
#include "render/gl_toolkit.h"
#include "shell/animation_state.h"

namespace {

constexpr std::array<Rgb, 10> orbiterColors{{
    {1.0f, 0.1f, 0.7f},  // pink
    {1.0f, 0.0f, 1.0f},  // magenta
    {0.0f, 0.0f, 1.0f},  // blue
    {0.0f, 0.5f, 1.0f},  // sky blue
    {0.0f, 1.0f, 0.7f},  // aquamarine
    {0.0f, 1.0f, 0.0f},  // green
    {0.5f, 1.0f, 0.0f},  // chartreuse
    {1.0f, 1.0f, 0.0f},  // yellow
    {1.0f, 0.5f, 0.0f},  // orange
    {1.0f, 0.0f, 0.0f},  // red
}};

constexpr GLdouble torusTubeRadius = 0.2;
constexpr GLdouble torusRadius = 1.0;
constexpr GLint torusSides = 10;
constexpr GLint torusRings = 10;

}  // namespace

void drawOrbiter(int group)
{
    const GLfloat angle = animationState.angle;

    glPushMatrix();
    {
        rotateAbout(angle, diagonalAxis);
        // Drawn before the colour is chosen, so it wears the colour of whatever came before it.
        glutSolidIcosahedron();

        if (group >= 0 && static_cast<std::size_t>(group) < orbiterColors.size()) {
            setColor(orbiterColors[static_cast<std::size_t>(group)]);
        }

        rotateAbout(angle, diagonalAxis);
        glutSolidTorus(torusTubeRadius, torusRadius, torusSides, torusRings);

        // Undoes both turns above: the second torus keeps the orbiter's own orientation.
        rotateAbout(-2.0f * angle, diagonalAxis);
        glutSolidTorus(torusTubeRadius, torusRadius, torusSides, torusRings);
    }
    glPopMatrix();
}
