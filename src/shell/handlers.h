#pragma once

// Keyboard handler: each key of switchKeys, in either case, flips its switch; others do nothing.
void handleKey(unsigned char key, int x, int y);

// Idle handler: one degree per call, then a redisplay.
void advanceAngle();
