#pragma once

// The program's record for the switches and angle the facts name, and back: the one place where a
// switch of the facts meets the program's field for it.

#include "facts/program_facts.h"
#include "shell/animation_state.h"

inline bool AnimationState::*fieldOf(facts::Switch which)
{
    switch (which) {
    case facts::Switch::colourClearing:
        return &AnimationState::redrawColor;
    case facts::Switch::depthClearing:
        return &AnimationState::clearDepth;
    case facts::Switch::chaos:
        break;
    }
    return &AnimationState::chaos;
}

inline AnimationState stateWith(facts::Switches on, float angle = 0.0f)
{
    AnimationState state{};
    state.angle = angle;
    for (const facts::SwitchKey& k : facts::switchKeys) state.*fieldOf(k.flips) = on[k.flips];
    return state;
}

inline facts::Switches switchesOf(const AnimationState& state)
{
    facts::Switches on;
    for (const facts::SwitchKey& k : facts::switchKeys) on[k.flips] = state.*fieldOf(k.flips);
    return on;
}
