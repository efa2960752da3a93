/*
 * Speaks to the X server for one run of the program: finds its window, counts its drawings, copies
 * its pixels, and sends it keys, sizes and a close request. A client notes the top-level windows
 * when it is built, and windows missing from that note are later offered as new. adopt() then
 * fixes the window that typing, resizing, frame counting and closing act on, so it has to succeed
 * before they are used. Requests that change something are followed by XSync, so the server has
 * processed them when the method returns.
 */
#include "harness/x_client.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>

#include <array>
#include <cctype>
#include <climits>
#include <cstdlib>

#include "harness/wait_until.h"

namespace {

// An X error (a window gone between listing it and asking for its name, say) is no reason to
// end the test process, as Xlib's default handler would.
int ignoreXError(Display* /*display*/, XErrorEvent* /*error*/)
{
    // Xlib ignores this value. Once the handler returns, the failed request shows only in its own
    // result, such as a zero status or a null image.
    return 0;
}

// Reads the root's direct children afresh on each call; a failed query gives an empty set.
std::set<Window> topLevelWindows(Display* display)
{
    std::set<Window> windows;
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) != 0) {
        windows.insert(children, children + count);
    }
    if (children != nullptr) XFree(children);
    return windows;
}

}  // namespace

Frame captureWindow(Display* display, Window window)
{
    // False keeps the events already queued, so damage reports not yet counted by
    // takeDrawnFrames() survive a capture.
    XSync(display, False);
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, window, &attributes);
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    // A window that has gone, been unmapped or shrunk since its size was read makes XGetImage
    // fail, and the caller gets an empty frame.
    if (image == nullptr) return {};
    std::vector<Pixel> pixels;
    pixels.reserve(static_cast<std::size_t>(attributes.width) *
                   static_cast<std::size_t>(attributes.height));
    for (int y = 0; y < attributes.height; ++y) {
        for (int x = 0; x < attributes.width; ++x) {
            // Eight bits a channel with red highest, so 0x12A0FF becomes 18, 160, 255. Pixels are
            // pushed row by row from the top, the order the frame is built from.
            const unsigned long value = XGetPixel(image, x, y);
            pixels.push_back({static_cast<int>((value >> 16) & 0xff),
                              static_cast<int>((value >> 8) & 0xff),
                              static_cast<int>(value & 0xff)});
        }
    }
    XDestroyImage(image);
    return {attributes.width, attributes.height, std::move(pixels)};
}

Display* holdDisplayOpen()
{
    // Initialised once, so a failure to connect is remembered as null too. The error handler
    // belongs to the whole process and is set before the connection opens, which covers each
    // client's connection as well.
    static Display* const display = [] {
        XSetErrorHandler(ignoreXError);
        // The test process's own server takes clients once it has told its display number.
        return XOpenDisplay(nullptr);
    }();
    return display;
}

XClient::XClient()
{
    if (holdDisplayOpen() == nullptr) return;
    display_ = XOpenDisplay(nullptr);
    // The program must start after this point: a window already in this set is never reported as
    // new.
    if (display_ != nullptr) windowsBefore_ = topLevelWindows(display_);
}

XClient::~XClient()
{
    // The damage object goes with the connection.
    if (display_ != nullptr) XCloseDisplay(display_);
}

std::vector<Window> XClient::newTopLevelWindows() const
{
    std::vector<Window> windows;
    if (display_ == nullptr) return windows;
    for (const Window window : topLevelWindows(display_)) {
        if (windowsBefore_.count(window) == 0) windows.push_back(window);
    }
    return windows;
}

std::string XClient::nameOf(Window window) const
{
    char* name = nullptr;
    std::string text;
    // Xlib allocates the name, so it is copied and then freed; a window that is gone or has no
    // name gives an empty string.
    if (XFetchName(display_, window, &name) != 0 && name != nullptr) {
        text = name;
        XFree(name);
    }
    return text;
}

std::string XClient::instanceNameOf(Window window) const
{
    XClassHint hint{};
    std::string text;
    if (XGetClassHint(display_, window, &hint) != 0) {
        if (hint.res_name != nullptr) {
            text = hint.res_name;
            XFree(hint.res_name);
        }
        if (hint.res_class != nullptr) XFree(hint.res_class);
    }
    return text;
}

namespace {

// A property of 32-bit items as Xlib hands them over, a long each; empty if there is none.
std::vector<long> cardinals(Display* display, Window window, const char* name)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::vector<long> values;
    // As many items as there are: the length is counted in 32-bit units.
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, LONG_MAX / 4,
                           False, XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
        data != nullptr) {
        // Xlib stores 32-bit items as longs even where a long has 64 bits, so reading them as
        // 32-bit integers would misplace them. A property of another type comes back with a count
        // of 0 and so gives no values.
        if (format == 32) {
            const auto* items = reinterpret_cast<const long*>(data);
            values.assign(items, items + count);
        }
        XFree(data);
    }
    return values;
}

// Each icon of a _NET_WM_ICON: its width and height, then its pixels, 0xAARRGGBB, row by row.
std::vector<WindowIcon> iconsOf(const std::vector<long>& property)
{
    std::vector<WindowIcon> icons;
    std::size_t at = 0;
    while (at + 2 <= property.size()) {
        const long width = property[at];
        const long height = property[at + 1];
        at += 2;
        // A size that is not positive or claims more pixels than remain ends the list, keeping the
        // icons already read: with 10 items left, 4 by 3 needs 12 and stops here.
        if (width <= 0 || height <= 0 ||
            static_cast<unsigned long>(width * height) > property.size() - at) {
            break;
        }
        WindowIcon icon;
        icon.opaque = true;
        std::vector<Pixel> pixels;
        for (long i = 0; i < width * height; ++i) {
            const auto argb = static_cast<unsigned long>(property[at++]);
            pixels.push_back({static_cast<int>((argb >> 16U) & 0xFFU),
                              static_cast<int>((argb >> 8U) & 0xFFU),
                              static_cast<int>(argb & 0xFFU)});
            // One pixel with an alpha below 0xFF makes the whole icon count as not opaque.
            icon.opaque = icon.opaque && (argb >> 24U & 0xFFU) == 0xFFU;
        }
        icon.picture = Frame(static_cast<int>(width), static_cast<int>(height), std::move(pixels));
        icons.push_back(std::move(icon));
    }
    return icons;
}

}  // namespace

WindowIdentity XClient::identity(pid_t process) const
{
    WindowIdentity identity;
    XClassHint hint{};
    if (XGetClassHint(display_, window_, &hint) != 0) {
        if (hint.res_name != nullptr) identity.instance = hint.res_name;
        if (hint.res_class != nullptr) identity.className = hint.res_class;
        XFree(hint.res_name);
        XFree(hint.res_class);
    }
    const std::vector<long> pid = cardinals(display_, window_, "_NET_WM_PID");
    // A missing property gives no items and therefore false, as does any count but one.
    identity.namesItsProcess = pid.size() == 1 && pid[0] == process;
    identity.icons = iconsOf(cardinals(display_, window_, "_NET_WM_ICON"));
    return identity;
}

bool XClient::isViewable(Window window) const
{
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display_, window, &attributes) != 0 &&
           attributes.map_state == IsViewable;
}

bool XClient::adopt(Window window)
{
    XWindowAttributes attributes{};
    XGetWindowAttributes(display_, window, &attributes);
    // Must be read before the move below, which would otherwise make it the origin.
    positionAtFirstSight_ = {attributes.x, attributes.y};
    int damageEventBase = 0;
    int damageErrorBase = 0;
    // Returning here leaves window_ unset on a first adoption, which is how XRun::started() can
    // tell that no window was taken.
    if (XDamageQueryExtension(display_, &damageEventBase, &damageErrorBase) == 0) return false;
    // The server assigns extension event numbers at run time, so the type to look for is the base
    // plus the offset.
    damageNotify_ = damageEventBase + XDamageNotify;
    // Raw rectangles report each drawing as it happens. The other levels report only growth of the
    // damaged area, and would fall silent unless the damage were subtracted after each report.
    damage_ = XDamageCreate(display_, window, XDamageReportRawRectangles);
    // What a window manager puts on every top-level window it maps (the ICCCM's WM_STATE: the
    // normal state, no icon window). Wine 10 waits for it after mapping a window that has a
    // title bar, and until it comes takes no move or resize from outside as its window's.
    const Atom wmState = XInternAtom(display_, "WM_STATE", False);
    const std::array<long, 2> normalState{NormalState, 0};
    XChangeProperty(display_, window, wmState, wmState, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(normalState.data()), 2);
    XMoveWindow(display_, window, 0, 0);
    XSync(display_, False);
    window_ = window;
    return true;
}

int XClient::takeDrawnFrames() const
{
    if (display_ == nullptr || damage_ == 0) return 0;
    int frames = 0;
    XEvent event;
    // Takes matching events off the queue without blocking, so each is counted once. A damage
    // event holds its drawable where other events hold their window, which lets the window filter
    // work. A drawing of three rectangles arrives as three events, of which only the last adds a
    // frame.
    while (XCheckTypedWindowEvent(display_, window_, damageNotify_, &event) != 0) {
        // One report per rectangle drawn; the last of a drawing says no more follow.
        if (reinterpret_cast<XDamageNotifyEvent&>(event).more == 0) ++frames;
    }
    return frames;
}

Size XClient::sizeOf(Window window) const
{
    XWindowAttributes attributes{};
    XGetWindowAttributes(display_, window, &attributes);
    return {attributes.width, attributes.height};
}

Size XClient::size() const
{
    return sizeOf(window_);
}

void XClient::typeKeysym(unsigned long keysym, Modifiers held) const
{
    // XTest keys go to whichever window has the focus, and with no window manager nothing else
    // hands it over. The server refuses the focus to a window that is not viewable.
    XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
    std::vector<KeyCode> keys;
    if (held.alt) keys.push_back(XKeysymToKeycode(display_, XK_Alt_L));
    if (held.shift) keys.push_back(XKeysymToKeycode(display_, XK_Shift_L));
    // XTest takes physical keys, not symbols: a keysym found on a shifted level needs Shift in
    // `held` to come out as itself.
    keys.push_back(XKeysymToKeycode(display_, keysym));
    // Held down in this order and let go in reverse.
    for (const KeyCode key : keys) XTestFakeKeyEvent(display_, key, True, CurrentTime);
    for (auto key = keys.rbegin(); key != keys.rend(); ++key) {
        XTestFakeKeyEvent(display_, *key, False, CurrentTime);
    }
    XSync(display_, False);
}

void XClient::typeCharacter(char character) const
{
    // 'Q' becomes the key named "q" with Shift held. The casts matter because the ctype functions
    // are undefined for negative char values.
    const bool capital = std::isupper(static_cast<unsigned char>(character)) != 0;
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(character)));
    const std::array<char, 2> name{lower, '\0'};
    Modifiers held;
    held.shift = capital;
    // Looks the key up by its X name, which is the character itself for letters and digits but not
    // for punctuation: "+" is named "plus".
    typeKeysym(XStringToKeysym(name.data()), held);
}

bool XClient::resize(Size size) const
{
    XResizeWindow(display_, window_, static_cast<unsigned>(size.width),
                  static_cast<unsigned>(size.height));
    XSync(display_, False);
    // True means the server's window has the size, not that the program has redrawn for it; false
    // means it did not within the timeout.
    return waitUntil(
        [&] {
            const Size now = this->size();
            return now.width == size.width && now.height == size.height;
        },
        5.0, 0.01);
}

void XClient::sendClose() const
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window_;
    event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With no event mask the message goes to the client that created the window, whatever events
    // it selected. It is a request, so the program itself decides how to end.
    XSendEvent(display_, window_, False, NoEventMask, &event);
    XSync(display_, False);
}

unsigned long keysymOf(Key key)
{
    switch (key) {
    case Key::space:
        return XK_space;
    case Key::escape:
        return XK_Escape;
    case Key::enter:
        return XK_Return;
    case Key::tab:
        return XK_Tab;
    case Key::backspace:
        return XK_BackSpace;
    case Key::f1:
        return XK_F1;
    case Key::f4:
        return XK_F4;
    }
    // Reached only by a value that matches no case; having no default label lets a compiler warn
    // about a Key left out.
    return NoSymbol;
}
