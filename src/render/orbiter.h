#pragma once

// Draws one orbiter at the current model-view matrix; groups 0 to 9 choose a colour, later ones none.
void drawOrbiter(int group);
