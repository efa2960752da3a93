#pragma once

// Draws one orbiter here; groups 0 to 9 pick a colour, later groups keep the current one.
void drawOrbiter(int group);
