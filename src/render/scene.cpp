/*
 * Draws one frame from the angle and switches in animationState: the clears, the core, the ring of
 * orbiters, then the swap. Each matrix push has its pop, so the modelview matrix ends as
 * reshapeView left it and no turn carries over to the next frame.
 */
#include "render/scene.h"

#include "render/gl_helpers.h"
#include "render/gl_toolkit.h"
#include "render/orbiter.h"
#include "shell/animation_state.h"

namespace {

constexpr Rgb coreSphereColor{1.0f, 0.5f, 0.0f};
constexpr Rgb coreCubeColor{1.0f, 0.0f, 0.0f};
constexpr GLdouble coreSphereRadius = 2.5;
constexpr GLint coreSphereSlices = 20;
constexpr GLint coreSphereStacks = 20;
constexpr GLdouble coreCubeEdge = 4.0;

// 32 places at 12 degrees: the last two land again on the first two.
constexpr int orbiterCount = 32;
constexpr int orbiterSpacingDegrees = 12;
constexpr int orbitersPerGroup = 3;
constexpr GLfloat ringRadius = 10.0f;
constexpr GLfloat swingRadius = 2.0f;
constexpr GLfloat swingSpeed = 8.0f;

void drawCore()
{
    setColor(coreSphereColor);
    glutSolidSphere(coreSphereRadius, coreSphereSlices, coreSphereStacks);
    // The cube's faces lie 2 from the centre and its edges at least 2.83, so the sphere of radius
    // 2.5 bulges through the faces only.
    setColor(coreCubeColor);
    glutSolidCube(coreCubeEdge);
}

}  // namespace

void displayFrame()
{
    const GLfloat angle = animationState.angle;

    if (animationState.redrawColor) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    // Matters only while redrawColor is off, since the clear above already covers depth.
    if (animationState.clearDepth) {
        glClear(GL_DEPTH_BUFFER_BIT);
    }

    glPushMatrix();  // scene
    {
        if (animationState.chaos) {
            rotateAbout(angle, diagonalAxis);
        }

        glPushMatrix();  // core
        {
            rotateAbout(angle, diagonalAxis);
            drawCore();
        }
        glPopMatrix();

        rotateAbout(-angle, zAxis);
        glPushMatrix();  // ring
        {
            for (int i = 0; i < orbiterCount; ++i) {
                glPushMatrix();  // orbiter placement
                {
                    // Orbiter 5 is turned to 60 degrees, moved out by 10, then swung on a circle
                    // of radius 2, eight rounds per full turn of the angle; 5 / 3 puts it in group
                    // 1.
                    rotateAbout(static_cast<GLfloat>(i * orbiterSpacingDegrees), zAxis);
                    glTranslatef(ringRadius, 0.0f, 0.0f);
                    rotateAbout(swingSpeed * angle, yAxis);
                    glTranslatef(0.0f, 0.0f, swingRadius);
                    drawOrbiter(i / orbitersPerGroup);
                }
                glPopMatrix();
            }
        }
        glPopMatrix();
    }
    glPopMatrix();

    glutSwapBuffers();
}
