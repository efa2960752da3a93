#pragma once

// Everything that moves reads this record; only the key and idle handlers write it.
struct AnimationState {
    float angle = 0.0f;  // degrees, kept in [0, 360)
    bool redrawColor = true;
    bool clearDepth = true;
    bool chaos = true;
};

extern AnimationState animationState;
