// Preloaded into the program, next to apitrace's tracer, by the trace test. It wraps every entry
// point of the GLUT header the program includes, and gluPerspective and gluLookAt, and brackets
// each call the program makes in the traced stream with markers (marker_protocol.h): what lies
// inside a toolkit bracket is the toolkit's own OpenGL calls. It wraps the four handlers the
// program registers in the same way, so the trace shows which handler ran with which arguments,
// and every OpenGL call inside a handler and outside a toolkit bracket is the program's own.
// Calls the toolkit makes to its own entry points, inside a bracket, pass through unmarked.
// apitrace records these markers without handing them to the driver, with or without a context.
// It counts the handlers' runs for the test to wait on, ends the process at a frame limit, and
// dies with the test that started it.

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <tuple>

// Declares every wrapped entry point, so the compiler holds each wrapper to the header's signature.
#include <GL/glut.h>

#include "trace/marker_protocol.h"

namespace {

using StringMarker = void (*)(GLsizei, const void*);

void mark(const std::string& text)
{
    static const auto marker =
        reinterpret_cast<StringMarker>(dlsym(RTLD_DEFAULT, "glStringMarkerGREMEDY"));
    static bool warned = false;
    if (marker == nullptr && !warned) {
        std::fputs("toolkit_brackets: no glStringMarkerGREMEDY; is apitrace preloaded?\n", stderr);
        warned = true;
    }
    if (marker == nullptr) return;
    marker(static_cast<GLsizei>(text.size()), text.data());
}

// "skelvane KIND NAME", to which the arguments are added.
std::string marked(std::string_view kind, std::string_view name)
{
    std::string text(marker::prefix);
    text.append(kind).append(" ").append(name);
    return text;
}

// Arguments as the test reads them back: numbers that convert back to the same value, strings
// quoted with \" \\ and \xHH escapes, pointers only as set or null.
void put(std::string& text, int value)
{
    text += ' ' + std::to_string(value);
}
void put(std::string& text, unsigned int value)
{
    text += ' ' + std::to_string(value);
}
void put(std::string& text, double value)
{
    std::array<char, 32> number{};
    std::snprintf(number.data(), number.size(), " %.17g", value);
    text += number.data();
}
void put(std::string& text, float value)
{
    put(text, static_cast<double>(value));
}
void put(std::string& text, const char* value)
{
    if (value == nullptr) {
        text += " null";
        return;
    }
    text += " \"";
    for (; *value != '\0'; ++value) {
        const auto c = static_cast<unsigned char>(*value);
        if (c == '"' || c == '\\') {
            text += '\\';
            text += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7f) {
            std::array<char, 8> escaped{};
            std::snprintf(escaped.data(), escaped.size(), "\\x%02x", c);
            text += escaped.data();
        } else {
            text += static_cast<char>(c);
        }
    }
    text += '"';
}
void put(std::string& text, const unsigned char* value)
{
    put(text, reinterpret_cast<const char*>(value));
}
void put(std::string& text, const void* value)
{
    text += value == nullptr ? " null" : " set";
}
template <typename R, typename... A>
void put(std::string& text, R (*value)(A...))
{
    text += value == nullptr ? " null" : " set";
}

// The command line as glutInit receives it: the count, then each argument.
struct CommandLine {
    int* count;
    char** arguments;
};
void put(std::string& text, const CommandLine& line)
{
    put(text, *line.count);
    for (int i = 0; i < *line.count; ++i) put(text, line.arguments[i]);
}

// Toolkit calls under way since the program's own code last ran.
int toolkitDepth = 0;

template <typename Call, typename... A>
auto bracket(const char* name, Call call, const std::tuple<A...>& arguments)
{
    if (toolkitDepth > 0) return call();
    std::string text = marked(marker::call, name);
    std::apply([&](const auto&... argument) { (put(text, argument), ...); }, arguments);
    mark(text);
    ++toolkitDepth;
    // Marked once the call is over, whatever it returns; glutMainLoop never returns.
    struct Leave {
        const char* name;
        ~Leave()
        {
            --toolkitDepth;
            mark(marked(marker::toolkitReturn, name));
        }
    } leave{name};
    return call();
}

using Counters = marker::HandlerCounts;

Counters* counters()
{
    static Counters* const mapped = []() -> Counters* {
        const char* path = std::getenv(marker::countersVariable);
        const int fd = path == nullptr ? -1 : open(path, O_RDWR);
        if (fd < 0) return nullptr;
        void* memory = mmap(nullptr, sizeof(Counters), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        close(fd);
        return memory == MAP_FAILED ? nullptr : static_cast<Counters*>(memory);
    }();
    static Counters unshared{};
    return mapped != nullptr ? mapped : &unshared;
}

void count(long Counters::*counter)
{
    long& value = counters()->*counter;
    __atomic_store_n(&value, value + 1, __ATOMIC_RELEASE);
}

template <typename Call, typename... A>
void runHandler(const char* name, long Counters::*counter, Call call, A... arguments)
{
    const int depth = toolkitDepth;
    toolkitDepth = 0;
    std::string text = marked(marker::handler, name);
    (put(text, arguments), ...);
    mark(text);
    call();
    mark(marked(marker::handlerReturn, name));
    toolkitDepth = depth;
    count(counter);
}

void (*programDisplay)() = nullptr;
void (*programReshape)(int, int) = nullptr;
void (*programKeyboard)(unsigned char, int, int) = nullptr;
void (*programIdle)() = nullptr;

void display()
{
    runHandler("display", &Counters::display, [] { programDisplay(); });
    static const long limit = [] {
        const char* value = std::getenv(marker::frameLimitVariable);
        return value == nullptr ? 0L : std::strtol(value, nullptr, 10);
    }();
    if (limit > 0 && counters()->display >= limit) {
        mark(marked(marker::frameLimit, std::to_string(limit)));
        std::exit(marker::frameLimitStatus);
    }
}
void reshape(int width, int height)
{
    runHandler(
        "reshape", &Counters::reshape, [&] { programReshape(width, height); }, width, height);
}
// The key shows as its number.
void keyboard(unsigned char key, int x, int y)
{
    runHandler(
        "keyboard", &Counters::keyboard, [&] { programKeyboard(key, x, y); },
        static_cast<unsigned int>(key), x, y);
}
void idle()
{
    runHandler("idle", &Counters::idle, [] { programIdle(); });
}

// The test process forked this one; should it die (a timeout, say), this one goes with it.
[[gnu::constructor]] void dieWithTheTest()
{
    prctl(PR_SET_PDEATHSIG, SIGKILL);
}

template <typename F>
F next(const char* name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

// The macros below build declarations from names and parameter lists, which parentheses would
// break.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define SKELVANE_NEXT(name) static const auto forward = next<decltype(&name)>(#name)

// Every other entry point: marked with its name and arguments, then handed on.
#define SKELVANE_WRAP(R, name, params, args)                            \
    extern "C" R name params                                            \
    {                                                                   \
        SKELVANE_NEXT(name);                                            \
        return bracket(                                                 \
            #name, [&] { return forward args; }, std::make_tuple args); \
    }

extern "C" void glutInit(int* pargc, char** argv)
{
    SKELVANE_NEXT(glutInit);
    bracket(
        "glutInit", [&] { forward(pargc, argv); }, std::make_tuple(CommandLine{pargc, argv}));
}

// The four handlers the program registers run inside their own brackets.
#define SKELVANE_REGISTER(name, kept, wrapper)                    \
    extern "C" void name(decltype(kept) callback)                 \
    {                                                             \
        SKELVANE_NEXT(name);                                      \
        bracket(                                                  \
            #name,                                                \
            [&] {                                                 \
                kept = callback;                                  \
                forward(callback == nullptr ? nullptr : wrapper); \
            },                                                    \
            std::make_tuple(callback));                           \
    }
// NOLINTEND(bugprone-macro-parentheses)

SKELVANE_REGISTER(glutDisplayFunc, programDisplay, display)
SKELVANE_REGISTER(glutReshapeFunc, programReshape, reshape)
SKELVANE_REGISTER(glutKeyboardFunc, programKeyboard, keyboard)
SKELVANE_REGISTER(glutIdleFunc, programIdle, idle)

SKELVANE_WRAP(void, gluPerspective, (GLdouble fovy, GLdouble aspect, GLdouble zNear, GLdouble zFar),
              (fovy, aspect, zNear, zFar))
SKELVANE_WRAP(void, gluLookAt,
              (GLdouble eyeX, GLdouble eyeY, GLdouble eyeZ, GLdouble centerX, GLdouble centerY,
               GLdouble centerZ, GLdouble upX, GLdouble upY, GLdouble upZ),
              (eyeX, eyeY, eyeZ, centerX, centerY, centerZ, upX, upY, upZ))

// The rest of freeglut_std.h, in its order.
SKELVANE_WRAP(void, glutInitWindowPosition, (int x, int y), (x, y))
SKELVANE_WRAP(void, glutInitWindowSize, (int width, int height), (width, height))
SKELVANE_WRAP(void, glutInitDisplayMode, (unsigned int displayMode), (displayMode))
SKELVANE_WRAP(void, glutInitDisplayString, (const char* displayMode), (displayMode))
SKELVANE_WRAP(void, glutMainLoop, (), ())
SKELVANE_WRAP(int, glutCreateWindow, (const char* title), (title))
SKELVANE_WRAP(int, glutCreateSubWindow, (int window, int x, int y, int width, int height),
              (window, x, y, width, height))
SKELVANE_WRAP(void, glutDestroyWindow, (int window), (window))
SKELVANE_WRAP(void, glutSetWindow, (int window), (window))
SKELVANE_WRAP(int, glutGetWindow, (), ())
SKELVANE_WRAP(void, glutSetWindowTitle, (const char* title), (title))
SKELVANE_WRAP(void, glutSetIconTitle, (const char* title), (title))
SKELVANE_WRAP(void, glutReshapeWindow, (int width, int height), (width, height))
SKELVANE_WRAP(void, glutPositionWindow, (int x, int y), (x, y))
SKELVANE_WRAP(void, glutShowWindow, (), ())
SKELVANE_WRAP(void, glutHideWindow, (), ())
SKELVANE_WRAP(void, glutIconifyWindow, (), ())
SKELVANE_WRAP(void, glutPushWindow, (), ())
SKELVANE_WRAP(void, glutPopWindow, (), ())
SKELVANE_WRAP(void, glutFullScreen, (), ())
SKELVANE_WRAP(void, glutPostWindowRedisplay, (int window), (window))
SKELVANE_WRAP(void, glutPostRedisplay, (), ())
SKELVANE_WRAP(void, glutSwapBuffers, (), ())
SKELVANE_WRAP(void, glutWarpPointer, (int x, int y), (x, y))
SKELVANE_WRAP(void, glutSetCursor, (int cursor), (cursor))
SKELVANE_WRAP(void, glutEstablishOverlay, (), ())
SKELVANE_WRAP(void, glutRemoveOverlay, (), ())
SKELVANE_WRAP(void, glutUseLayer, (GLenum layer), (layer))
SKELVANE_WRAP(void, glutPostOverlayRedisplay, (), ())
SKELVANE_WRAP(void, glutPostWindowOverlayRedisplay, (int window), (window))
SKELVANE_WRAP(void, glutShowOverlay, (), ())
SKELVANE_WRAP(void, glutHideOverlay, (), ())
SKELVANE_WRAP(int, glutCreateMenu, (void (*callback)(int)), (callback))
SKELVANE_WRAP(void, glutDestroyMenu, (int menu), (menu))
SKELVANE_WRAP(int, glutGetMenu, (), ())
SKELVANE_WRAP(void, glutSetMenu, (int menu), (menu))
SKELVANE_WRAP(void, glutAddMenuEntry, (const char* label, int value), (label, value))
SKELVANE_WRAP(void, glutAddSubMenu, (const char* label, int subMenu), (label, subMenu))
SKELVANE_WRAP(void, glutChangeToMenuEntry, (int item, const char* label, int value),
              (item, label, value))
SKELVANE_WRAP(void, glutChangeToSubMenu, (int item, const char* label, int value),
              (item, label, value))
SKELVANE_WRAP(void, glutRemoveMenuItem, (int item), (item))
SKELVANE_WRAP(void, glutAttachMenu, (int button), (button))
SKELVANE_WRAP(void, glutDetachMenu, (int button), (button))
SKELVANE_WRAP(void, glutTimerFunc, (unsigned int time, void (*callback)(int), int value),
              (time, callback, value))
SKELVANE_WRAP(void, glutSpecialFunc, (void (*callback)(int, int, int)), (callback))
SKELVANE_WRAP(void, glutVisibilityFunc, (void (*callback)(int)), (callback))
SKELVANE_WRAP(void, glutMouseFunc, (void (*callback)(int, int, int, int)), (callback))
SKELVANE_WRAP(void, glutMotionFunc, (void (*callback)(int, int)), (callback))
SKELVANE_WRAP(void, glutPassiveMotionFunc, (void (*callback)(int, int)), (callback))
SKELVANE_WRAP(void, glutEntryFunc, (void (*callback)(int)), (callback))
SKELVANE_WRAP(void, glutKeyboardUpFunc, (void (*callback)(unsigned char, int, int)), (callback))
SKELVANE_WRAP(void, glutSpecialUpFunc, (void (*callback)(int, int, int)), (callback))
SKELVANE_WRAP(void, glutJoystickFunc,
              (void (*callback)(unsigned int, int, int, int), int pollInterval),
              (callback, pollInterval))
SKELVANE_WRAP(void, glutMenuStateFunc, (void (*callback)(int)), (callback))
SKELVANE_WRAP(void, glutMenuStatusFunc, (void (*callback)(int, int, int)), (callback))
SKELVANE_WRAP(void, glutOverlayDisplayFunc, (void (*callback)()), (callback))
SKELVANE_WRAP(void, glutWindowStatusFunc, (void (*callback)(int)), (callback))
SKELVANE_WRAP(void, glutSpaceballMotionFunc, (void (*callback)(int, int, int)), (callback))
SKELVANE_WRAP(void, glutSpaceballRotateFunc, (void (*callback)(int, int, int)), (callback))
SKELVANE_WRAP(void, glutSpaceballButtonFunc, (void (*callback)(int, int)), (callback))
SKELVANE_WRAP(void, glutButtonBoxFunc, (void (*callback)(int, int)), (callback))
SKELVANE_WRAP(void, glutDialsFunc, (void (*callback)(int, int)), (callback))
SKELVANE_WRAP(void, glutTabletMotionFunc, (void (*callback)(int, int)), (callback))
SKELVANE_WRAP(void, glutTabletButtonFunc, (void (*callback)(int, int, int, int)), (callback))
SKELVANE_WRAP(int, glutGet, (GLenum query), (query))
SKELVANE_WRAP(int, glutDeviceGet, (GLenum query), (query))
SKELVANE_WRAP(int, glutGetModifiers, (), ())
SKELVANE_WRAP(int, glutLayerGet, (GLenum query), (query))
SKELVANE_WRAP(void, glutBitmapCharacter, (void* font, int character), (font, character))
SKELVANE_WRAP(int, glutBitmapWidth, (void* font, int character), (font, character))
SKELVANE_WRAP(void, glutStrokeCharacter, (void* font, int character), (font, character))
SKELVANE_WRAP(int, glutStrokeWidth, (void* font, int character), (font, character))
SKELVANE_WRAP(GLfloat, glutStrokeWidthf, (void* font, int character), (font, character))
SKELVANE_WRAP(int, glutBitmapLength, (void* font, const unsigned char* string), (font, string))
SKELVANE_WRAP(int, glutStrokeLength, (void* font, const unsigned char* string), (font, string))
SKELVANE_WRAP(GLfloat, glutStrokeLengthf, (void* font, const unsigned char* string), (font, string))
SKELVANE_WRAP(void, glutWireCube, (double size), (size))
SKELVANE_WRAP(void, glutSolidCube, (double size), (size))
SKELVANE_WRAP(void, glutWireSphere, (double radius, GLint slices, GLint stacks),
              (radius, slices, stacks))
SKELVANE_WRAP(void, glutSolidSphere, (double radius, GLint slices, GLint stacks),
              (radius, slices, stacks))
SKELVANE_WRAP(void, glutWireCone, (double base, double height, GLint slices, GLint stacks),
              (base, height, slices, stacks))
SKELVANE_WRAP(void, glutSolidCone, (double base, double height, GLint slices, GLint stacks),
              (base, height, slices, stacks))
SKELVANE_WRAP(void, glutWireTorus,
              (double innerRadius, double outerRadius, GLint sides, GLint rings),
              (innerRadius, outerRadius, sides, rings))
SKELVANE_WRAP(void, glutSolidTorus,
              (double innerRadius, double outerRadius, GLint sides, GLint rings),
              (innerRadius, outerRadius, sides, rings))
SKELVANE_WRAP(void, glutWireDodecahedron, (), ())
SKELVANE_WRAP(void, glutSolidDodecahedron, (), ())
SKELVANE_WRAP(void, glutWireOctahedron, (), ())
SKELVANE_WRAP(void, glutSolidOctahedron, (), ())
SKELVANE_WRAP(void, glutWireTetrahedron, (), ())
SKELVANE_WRAP(void, glutSolidTetrahedron, (), ())
SKELVANE_WRAP(void, glutWireIcosahedron, (), ())
SKELVANE_WRAP(void, glutSolidIcosahedron, (), ())
SKELVANE_WRAP(void, glutWireTeapot, (double size), (size))
SKELVANE_WRAP(void, glutSolidTeapot, (double size), (size))
SKELVANE_WRAP(void, glutGameModeString, (const char* string), (string))
SKELVANE_WRAP(int, glutEnterGameMode, (), ())
SKELVANE_WRAP(void, glutLeaveGameMode, (), ())
SKELVANE_WRAP(int, glutGameModeGet, (GLenum query), (query))
SKELVANE_WRAP(int, glutVideoResizeGet, (GLenum query), (query))
SKELVANE_WRAP(void, glutSetupVideoResizing, (), ())
SKELVANE_WRAP(void, glutStopVideoResizing, (), ())
SKELVANE_WRAP(void, glutVideoResize, (int x, int y, int width, int height), (x, y, width, height))
SKELVANE_WRAP(void, glutVideoPan, (int x, int y, int width, int height), (x, y, width, height))
SKELVANE_WRAP(void, glutSetColor, (int color, GLfloat red, GLfloat green, GLfloat blue),
              (color, red, green, blue))
SKELVANE_WRAP(GLfloat, glutGetColor, (int color, int component), (color, component))
SKELVANE_WRAP(void, glutCopyColormap, (int window), (window))
SKELVANE_WRAP(void, glutIgnoreKeyRepeat, (int ignore), (ignore))
SKELVANE_WRAP(void, glutSetKeyRepeat, (int repeatMode), (repeatMode))
SKELVANE_WRAP(void, glutForceJoystickFunc, (), ())
SKELVANE_WRAP(int, glutExtensionSupported, (const char* extension), (extension))
SKELVANE_WRAP(void, glutReportErrors, (), ())

// What the program writes on standard output shows in the trace too, as "skelvane call stdout
// BYTES", so that its place among the toolkit calls is seen, whichever of these functions the
// compiler chose for it; writes to other streams pass through unmarked. putchar and vprintf are
// glibc's inlines over putc and vfprintf when optimising.
namespace {

template <typename Write>
auto markedIfStandardOutput(FILE* stream, const std::string& bytes, Write write)
{
    if (stream != stdout) return write();
    return bracket(std::string(marker::standardOutput).c_str(), write,
                   std::make_tuple(bytes.c_str()));
}

std::string formatted(const char* format, va_list arguments)
{
    va_list copy;
    va_copy(copy, arguments);
    const int size = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text(size > 0 ? static_cast<std::size_t>(size) : 0, '\0');
    if (size > 0) std::vsnprintf(text.data(), text.size() + 1, format, arguments);
    return text;
}

// The printf family, formatted here and handed on as one write.
int writeFormatted(FILE* stream, const char* format, va_list arguments)
{
    static const auto forward = next<decltype(&fwrite)>("fwrite");
    const std::string text = formatted(format, arguments);
    return markedIfStandardOutput(stream, text, [&] {
        return forward(text.data(), 1, text.size(), stream) == text.size()
                   ? static_cast<int>(text.size())
                   : -1;
    });
}

}  // namespace

extern "C" int fputs(const char* text, FILE* stream)
{
    SKELVANE_NEXT(fputs);
    return markedIfStandardOutput(stream, text, [&] { return forward(text, stream); });
}

extern "C" int puts(const char* text)
{
    SKELVANE_NEXT(puts);
    return markedIfStandardOutput(stdout, std::string(text) + '\n', [&] { return forward(text); });
}

extern "C" std::size_t fwrite(const void* data, std::size_t size, std::size_t count, FILE* stream)
{
    SKELVANE_NEXT(fwrite);
    const std::string bytes(static_cast<const char*>(data), size * count);
    return markedIfStandardOutput(stream, bytes,
                                  [&] { return forward(data, size, count, stream); });
}

extern "C" int fputc(int c, FILE* stream)
{
    SKELVANE_NEXT(fputc);
    return markedIfStandardOutput(stream, std::string(1, static_cast<char>(c)),
                                  [&] { return forward(c, stream); });
}

extern "C" int putc(int c, FILE* stream)
{
    SKELVANE_NEXT(putc);
    return markedIfStandardOutput(stream, std::string(1, static_cast<char>(c)),
                                  [&] { return forward(c, stream); });
}

extern "C" int vfprintf(FILE* stream, const char* format, va_list arguments)
{
    return writeFormatted(stream, format, arguments);
}

extern "C" int fprintf(FILE* stream, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const int written = writeFormatted(stream, format, arguments);
    va_end(arguments);
    return written;
}

extern "C" int printf(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const int written = writeFormatted(stdout, format, arguments);
    va_end(arguments);
    return written;
}

// What _FORTIFY_SOURCE makes of printf and fprintf.
// NOLINTNEXTLINE(bugprone-reserved-identifier,readability-identifier-naming): glibc's name.
extern "C" int __printf_chk(int /*flag*/, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const int written = writeFormatted(stdout, format, arguments);
    va_end(arguments);
    return written;
}

// NOLINTNEXTLINE(bugprone-reserved-identifier,readability-identifier-naming): glibc's name.
extern "C" int __fprintf_chk(FILE* stream, int /*flag*/, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const int written = writeFormatted(stream, format, arguments);
    va_end(arguments);
    return written;
}
