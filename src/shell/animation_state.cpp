/*
 * Fills the starting record from switchKeys, so that table alone decides each switch's initial
 * value.
 */
#include "shell/animation_state.h"

namespace {

constexpr AnimationState startingState()
{
    AnimationState state{};
    for (const SwitchKey& key : switchKeys) {
        state.*key.flag = key.onAtStart;
    }
    return state;
}

}  // namespace

AnimationState animationState = startingState();
