#pragma once

// Keyboard handler: 'a', 'd' and 'c' (either case) flip colour clearing, depth clearing and chaos mode.
void handleKey(unsigned char key, int x, int y);

// Idle handler: one degree per call, then a redisplay.
void advanceAngle();
