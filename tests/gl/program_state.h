#pragma once

// The program's record for the switches and angle the facts name, and back. A switch of the facts
// meets the program's field for it through its key: the field the program's own table flips with
// that key. So a key wired to the wrong field passes the handler's tests here, and fails the
// scene's, which draw what the field does (scene_test.cpp), and the shared key suite and the
// trace from outside.

#include <stdexcept>
#include <string>

#include "facts/program_facts.h"
#include "shell/animation_state.h"

inline bool AnimationState::*fieldOf(facts::Switch which)
{
    const facts::SwitchKey& fact = facts::switchKeys[static_cast<std::size_t>(which)];
    for (const SwitchKey& row : switchKeys) {
        if (row.lower == static_cast<unsigned char>(fact.lower)) return row.flag;
    }
    throw std::logic_error("the program has no switch on the key '" + std::string(1, fact.lower) +
                           "' (" + std::string(fact.name) + ")");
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
