// Preloaded into the program by the benchmark: counts buffer swaps and notes, at chosen counts,
// the time and the resident memory, in the file named by SKELVANE_SWAP_LOG. It prints nothing.

#include <GL/glx.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

using SwapBuffers = void (*)(Display*, GLXDrawable);

long swaps = 0;

long residentKilobytes()
{
    long pages = 0;
    long resident = 0;
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr) return 0;
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(statm);
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

void note()
{
    static const int log = [] {
        const char* path = std::getenv("SKELVANE_SWAP_LOG");
        return path == nullptr ? -1 : open(path, O_WRONLY | O_CREAT | O_APPEND, 0644);
    }();
    if (log < 0) return;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::array<char, 96> line{};
    const double seconds =
        static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
    const int length = std::snprintf(line.data(), line.size(), "%ld %.6f %ld\n", swaps, seconds,
                                     residentKilobytes());
    if (length > 0) static_cast<void>(write(log, line.data(), static_cast<std::size_t>(length)));
}

}  // namespace

// Its parameters named as GL/glx.h names them.
extern "C" void glXSwapBuffers(Display* dpy, GLXDrawable drawable)
{
    static const auto next = reinterpret_cast<SwapBuffers>(dlsym(RTLD_NEXT, "glXSwapBuffers"));
    next(dpy, drawable);
    ++swaps;
    // The first swap too: when the first frame was shown.
    if (swaps == 1 || swaps % 250 == 0) note();
}
