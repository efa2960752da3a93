// Preloaded with the frame recorder into the Linux build for the native frames of a dense screen:
// the window the program asks for is SKELVANE_WINDOW_SCALE times as large each way, as the page's
// canvas is at that device pixel ratio. The program itself is untouched.

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>

using InitWindowSize = void (*)(int, int);

extern "C" void glutInitWindowSize(int width, int height)
{
    static const auto next =
        reinterpret_cast<InitWindowSize>(dlsym(RTLD_NEXT, "glutInitWindowSize"));
    const char* scale = std::getenv("SKELVANE_WINDOW_SCALE");
    const int factor = scale == nullptr ? 1 : std::max(1, std::atoi(scale));
    next(width * factor, height * factor);
}
