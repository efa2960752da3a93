#pragma once

#include "render/gl_toolkit.h"

constexpr unsigned int displayMode = GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH;
static_assert(displayMode == 18, "double-buffered RGB with a depth buffer");

constexpr int initialWindowWidth = 400;
constexpr int initialWindowHeight = 400;
constexpr const char* windowTitle = "QMV612 - Skelvane";

// Keeps a closed or broken standard output from touching anything but the instructions.
void guardStandardStreams();

// Writes the instruction texts to standard output and flushes them before the window opens.
void printInstructions();

// Sets the fixed OpenGL state once the window's context exists.
void initRendering();
