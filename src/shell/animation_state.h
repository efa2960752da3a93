#pragma once

#include <array>

// Everything that moves reads this record; only the key and idle handlers write it.
struct AnimationState {
    float angle = 0.0f;  // degrees, kept in [0, 360)
    bool redrawColor;
    bool clearDepth;
    bool chaos;
};

// The display switches: the two keys that flip each, and whether it is on at start.
struct SwitchKey {
    unsigned char lower;
    unsigned char upper;
    bool AnimationState::*flag;
    bool onAtStart;
};

inline constexpr std::array<SwitchKey, 3> switchKeys{{
    {'a', 'A', &AnimationState::redrawColor, true},
    {'d', 'D', &AnimationState::clearDepth, true},
    {'c', 'C', &AnimationState::chaos, true},
}};

extern AnimationState animationState;
