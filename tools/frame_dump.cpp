// Preloaded into the program by the artwork scripts and the tests: just before every
// SKELVANE_FRAME_EVERY-th buffer swap (default 1), writes the finished back buffer to
// SKELVANE_FRAME_DIR/frame-NNNNN.ppm, up to SKELVANE_FRAME_LIMIT frames. The program itself is
// untouched and prints nothing more; a frame that cannot be kept ends it, saying why on standard
// error, as its reader would wait for it.

#include <GL/gl.h>
#include <GL/glx.h>
#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using SwapBuffers = void (*)(Display*, GLXDrawable);

long settingOr(const char* name, long fallback)
{
    const char* value = std::getenv(name);
    return value == nullptr ? fallback : std::strtol(value, nullptr, 10);
}

// Writes the finished back buffer to PATH, whole or not at all: 0, or the error that stopped it.
int keepBackBuffer(const std::string& path)
{
    std::array<GLint, 4> viewport{};
    glGetIntegerv(GL_VIEWPORT, viewport.data());
    const int width = viewport[2];
    const int height = viewport[3];
    if (width <= 0 || height <= 0) return EINVAL;
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());

    // Under a name of its own until it is whole, so that a reader never takes a part for a frame.
    const std::string part = path + ".part";
    FILE* out = std::fopen(part.c_str(), "wb");
    if (out == nullptr) return errno;
    bool written = std::fprintf(out, "P6\n%d %d\n255\n", width, height) > 0;
    // OpenGL's rows run bottom-up, an image's top-down.
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
    for (int row = height - 1; row >= 0 && written; --row) {
        written = std::fwrite(&pixels[static_cast<std::size_t>(row) * rowBytes], 1, rowBytes,
                              out) == rowBytes;
    }
    int error = written ? 0 : errno;
    if (std::fclose(out) != 0 && error == 0) error = errno;
    if (error == 0 && std::rename(part.c_str(), path.c_str()) != 0) error = errno;
    if (error != 0) std::remove(part.c_str());
    return error;
}

}  // namespace

// Its parameters named as GL/glx.h names them.
extern "C" void glXSwapBuffers(Display* dpy, GLXDrawable drawable)
{
    static const auto next = reinterpret_cast<SwapBuffers>(dlsym(RTLD_NEXT, "glXSwapBuffers"));
    static const char* directory = std::getenv("SKELVANE_FRAME_DIR");
    static const long every = std::max(1L, settingOr("SKELVANE_FRAME_EVERY", 1));
    static const long limit = settingOr("SKELVANE_FRAME_LIMIT", 1);
    static long swaps = 0;
    static long written = 0;

    if (directory != nullptr && swaps++ % every == 0 && written < limit) {
        char name[32];
        std::snprintf(name, sizeof name, "/frame-%05ld.ppm", ++written);
        const std::string path = directory + std::string(name);
        if (const int error = keepBackBuffer(path); error != 0) {
            std::fprintf(stderr, "frame_dump: cannot keep %s: %s\n", path.c_str(),
                         std::strerror(error));
            std::_Exit(EXIT_FAILURE);
        }
    }
    next(dpy, drawable);
}
