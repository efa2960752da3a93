#include "shell/startup.h"

#include <array>
#include <cstdio>

#if defined(__unix__) || defined(__APPLE__)
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#endif

namespace {

constexpr std::array<const char*, 4> instructions{
    "\n\nInstructions for QMV612 A3 Ostrel Animation:\n",
    "\n\nUse 'a' or 'A' to toggle the color buffer redrawing\n",
    "\n\nUse 'd' or 'D' to togle the depth buffer\n\n",
    "'c' or 'C' toggles chaos mode\n\n",
};

struct Rgba {
    GLfloat red, green, blue, alpha;
};

constexpr Rgba clearColor{0.0f, 0.0f, 0.0f, 0.0f};  // black, transparent

constexpr std::array<GLenum, 6> enabledCapabilities{
    GL_DEPTH_TEST, GL_LIGHTING, GL_LIGHT0, GL_LIGHT1, GL_CULL_FACE, GL_COLOR_MATERIAL,
};

}  // namespace

void guardStandardStreams()
{
#if defined(__unix__) || defined(__APPLE__)
    // A closed 0, 1 or 2 would go to the display connection, and the instructions into its socket.
    for (int descriptor = STDIN_FILENO; descriptor <= STDERR_FILENO; ++descriptor) {
        if (fcntl(descriptor, F_GETFD) == -1) {
            // open() takes the lowest free descriptor, which is this one.
            const int reopened = open("/dev/null", O_RDWR);
            static_cast<void>(reopened);
        }
    }
    // A reader that has gone away may cost the instructions, never the process.
    std::signal(SIGPIPE, SIG_IGN);
#endif
}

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
    glClearColor(clearColor.red, clearColor.green, clearColor.blue, clearColor.alpha);
    for (const GLenum capability : enabledCapabilities) {
        glEnable(capability);
    }
}
