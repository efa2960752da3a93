#pragma once

// Reshape handler: viewport, projection and camera; the only code that sets them.
void reshapeView(int width, int height);
