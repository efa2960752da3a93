// Preloaded into the program by the artwork scripts: just before every SKELVANE_FRAME_EVERY-th
// buffer swap (default 1), writes the finished back buffer to SKELVANE_FRAME_DIR/frame-NNNNN.ppm,
// up to SKELVANE_FRAME_LIMIT frames. The program itself is untouched and prints nothing more.

#include <GL/gl.h>
#include <GL/glx.h>
#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using SwapBuffers = void (*)(Display*, GLXDrawable);

long settingOr(const char* name, long fallback)
{
    const char* value = std::getenv(name);
    return value == nullptr ? fallback : std::strtol(value, nullptr, 10);
}

void writeBackBuffer(const std::string& path)
{
    std::array<GLint, 4> viewport{};
    glGetIntegerv(GL_VIEWPORT, viewport.data());
    const int width = viewport[2];
    const int height = viewport[3];
    if (width <= 0 || height <= 0) return;
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());

    FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) return;
    std::fprintf(out, "P6\n%d %d\n255\n", width, height);
    // OpenGL's rows run bottom-up, an image's top-down.
    for (int row = height - 1; row >= 0; --row) {
        std::fwrite(&pixels[static_cast<std::size_t>(row) * width * 3], 1,
                    static_cast<std::size_t>(width) * 3, out);
    }
    std::fclose(out);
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
        writeBackBuffer(directory + std::string(name));
    }
    next(dpy, drawable);
}
