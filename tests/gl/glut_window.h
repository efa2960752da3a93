#pragma once

// Opens a GLUT window set up the way the program sets up its own, but at the screen's origin so
// the X server can hand back every pixel; returns once it is shown, with initRendering done.
void openWindowLikeTheProgram(const char* title, int width, int height);
