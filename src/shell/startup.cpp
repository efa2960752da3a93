#include "shell/startup.h"

#include <cstdio>

namespace {

constexpr const char* instructions[] = {
    "\n\nInstructions for QMV612 A3 Ostrel Animation:\n",
    "\n\nUse 'a' or 'A' to toggle the color buffer redrawing\n",
    "\n\nUse 'd' or 'D' to togle the depth buffer\n\n",
    "'c' or 'C' toggles chaos mode\n\n",
};

constexpr GLenum enabledCapabilities[] = {
    GL_DEPTH_TEST, GL_LIGHTING, GL_LIGHT0, GL_LIGHT1, GL_CULL_FACE, GL_COLOR_MATERIAL,
};

}  // namespace

void printInstructions()
{
    for (const char* text : instructions) {
        std::fputs(text, stdout);
    }
    // A file or a pipe must already hold the texts when the window appears.
    std::fflush(stdout);
}

void initRendering()
{
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    for (const GLenum capability : enabledCapabilities) {
        glEnable(capability);
    }
}
