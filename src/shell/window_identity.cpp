#include "shell/window_identity.h"

#if defined(SKELVANE_X11)
#include <GL/glx.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <array>

#include "shell/window_icon.h"

namespace {

// Xlib hands a property of 32-bit items over as longs, whatever a long's size.
std::array<long, windowIcon.size()> iconProperty{};

void setCardinals(Display* display, Window window, const char* name, const long* values,
                  int count)
{
    XChangeProperty(display, window, XInternAtom(display, name, False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(values), count);
}

}  // namespace

void nameTheWindow()
{
    // The toolkit's own connection and window, as its context is current on them.
    Display* display = glXGetCurrentDisplay();
    const GLXDrawable window = glXGetCurrentDrawable();
    if (display == nullptr || window == 0) {
        return;
    }

    // Xlib's structure has no const, and only reads the names.
    XClassHint hint{const_cast<char*>(windowInstance), const_cast<char*>(windowClass)};
    XSetClassHint(display, window, &hint);

    // A process id means something only with the machine it runs on (EWMH's _NET_WM_PID).
    utsname host{};
    if (uname(&host) == 0) {
        XTextProperty machine{};
        char* hostName = host.nodename;
        if (XStringListToTextProperty(&hostName, 1, &machine) != 0) {
            XSetWMClientMachine(display, window, &machine);
            XFree(machine.value);
            const long process = getpid();
            setCardinals(display, window, "_NET_WM_PID", &process, 1);
        }
    }

    std::copy(windowIcon.begin(), windowIcon.end(), iconProperty.begin());
    setCardinals(display, window, "_NET_WM_ICON", iconProperty.data(),
                 static_cast<int>(iconProperty.size()));
    XFlush(display);
}

#else

void nameTheWindow() {}

#endif
