#include "shell/animation_state.h"

AnimationState animationState;
