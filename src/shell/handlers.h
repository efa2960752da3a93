#pragma once

// Keyboard handler: 'a', 'd', 'c' (either case) flip colour clearing, depth clearing, chaos.
void handleKey(unsigned char key, int x, int y);

// Idle handler: one degree per call, then a redisplay.
void advanceAngle();
