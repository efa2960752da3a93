#include "shell/handlers.h"

#include "render/gl_toolkit.h"
#include "shell/animation_state.h"

namespace {

constexpr double angleStepDegrees = 1.0;
constexpr float fullTurnDegrees = 360.0f;

}  // namespace

void handleKey(unsigned char key, int /*x*/, int /*y*/)
{
    for (const SwitchKey& switchKey : switchKeys) {
        if (key == switchKey.lower || key == switchKey.upper) {
            bool& on = animationState.*switchKey.flag;
            on = !on;
        }
    }
}

void advanceAngle()
{
    animationState.angle = static_cast<float>(animationState.angle + angleStepDegrees);
    // Every motion is a whole multiple of the angle, so wrapping changes no picture,
    // while an unwrapped float would stop growing at 2^24 and freeze the scene.
    if (animationState.angle >= fullTurnDegrees) {
        animationState.angle -= fullTurnDegrees;
    }
    glutPostRedisplay();
}
