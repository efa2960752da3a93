#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/running_program.h"

// Everything the running program hands OpenGL and the toolkit, as apitrace records it, held call
// by call against the test's own model of what the program is meant to do. A shim preloaded beside
// apitrace's tracer (support/toolkit_brackets.cpp) brackets each toolkit call and each handler run
// with markers that carry their names and arguments: what lies inside a toolkit bracket is the
// toolkit's own, everything else is the program's and must be exactly what the model says, call
// for call, whatever its name.

#ifndef APITRACE_GLXTRACE
#error "APITRACE_GLXTRACE must name apitrace's preloaded tracer"
#endif

namespace {

// One call the program makes: an OpenGL call as apitrace dumps it, or a toolkit call as its
// marker names it.
struct Call {
    std::string name;
    std::vector<double> numbers;
    std::vector<std::string> words;    // enums, masks (parts sorted), "set" and "null" pointers
    std::vector<std::string> strings;  // string arguments
    bool toolkit = false;              // read from a marker, its numbers exact
};

std::ostream& operator<<(std::ostream& out, const Call& call)
{
    out << call.name << '(';
    const char* separator = "";
    for (const double n : call.numbers) {
        out << separator << n;
        separator = ", ";
    }
    for (const std::string& w : call.words) {
        out << separator << w;
        separator = ", ";
    }
    for (const std::string& s : call.strings) {
        out << separator << '"' << s << '"';
        separator = ", ";
    }
    return out << ')';
}

std::string describe(const Call& call)
{
    std::ostringstream text;
    text << call;
    return text.str();
}

// apitrace prints a float with 7 significant digits; the model's floats are compared as printed.
double asPrinted(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.7g", value);
    return std::strtod(text, nullptr);
}

bool same(const Call& actual, const Call& expected)
{
    if (actual.name != expected.name || actual.toolkit != expected.toolkit ||
        actual.words != expected.words || actual.strings != expected.strings ||
        actual.numbers.size() != expected.numbers.size()) {
        return false;
    }
    for (std::size_t i = 0; i < actual.numbers.size(); ++i) {
        const double wanted =
            expected.toolkit ? expected.numbers[i] : asPrinted(expected.numbers[i]);
        if (actual.numbers[i] != wanted) return false;
    }
    return true;
}

// Empty if the calls are the expected ones, else where and how they first differ.
std::string firstDifference(const std::vector<Call>& actual, const std::vector<Call>& expected)
{
    for (std::size_t i = 0; i < actual.size() || i < expected.size(); ++i) {
        if (i < actual.size() && i < expected.size() && same(actual[i], expected[i])) continue;
        std::ostringstream text;
        text << "call " << i << " is "
             << (i < actual.size() ? describe(actual[i]) : "(none: no more calls)") << ", expected "
             << (i < expected.size() ? describe(expected[i]) : "(none)");
        return text.str();
    }
    return {};
}

// ---- The model: what the program is meant to call, in order -----------------------------------

Call gl(const std::string& name, std::vector<double> numbers = {},
        std::vector<std::string> words = {})
{
    return Call{name, std::move(numbers), std::move(words), {}, false};
}

Call toolkit(const std::string& name, std::vector<double> numbers = {},
             std::vector<std::string> words = {}, std::vector<std::string> strings = {})
{
    return Call{name, std::move(numbers), std::move(words), std::move(strings), true};
}

struct Switches {
    bool redrawColor = true;
    bool clearDepth = true;
    bool chaos = true;
};

constexpr float groupColors[10][3] = {
    {1.0f, 0.1f, 0.7f}, {1.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 0.5f, 1.0f},
    {0.0f, 1.0f, 0.7f}, {0.0f, 1.0f, 0.0f}, {0.5f, 1.0f, 0.0f}, {1.0f, 1.0f, 0.0f},
    {1.0f, 0.5f, 0.0f}, {1.0f, 0.0f, 0.0f},
};

// Given on the program's command line, which freeglut leaves alone.
constexpr const char* ignoredArgument = "an-argument-the-toolkit-ignores";

std::vector<Call> expectedStartUp()
{
    std::vector<Call> calls = {
        toolkit("glutInit", {2}, {}, {SKELVANE_EXECUTABLE, ignoredArgument}),
        toolkit("glutInitDisplayMode", {0 + 2 + 16}),  // GLUT_RGB, GLUT_DOUBLE, GLUT_DEPTH
        toolkit("glutInitWindowSize", {400, 400}),
        toolkit("stdout", {}, {}, {expectedInstructions}),
        toolkit("glutCreateWindow", {}, {}, {"QMV612 - Skelvane"}),
        gl("glClearColor", {0, 0, 0, 0}),
    };
    for (const char* capability : {"GL_DEPTH_TEST", "GL_LIGHTING", "GL_LIGHT0", "GL_LIGHT1",
                                   "GL_CULL_FACE", "GL_COLOR_MATERIAL"}) {
        calls.push_back(gl("glEnable", {}, {capability}));
    }
    for (const char* registration :
         {"glutDisplayFunc", "glutReshapeFunc", "glutKeyboardFunc", "glutIdleFunc"}) {
        calls.push_back(toolkit(registration, {}, {"set"}));
    }
    calls.push_back(toolkit("glutMainLoop"));
    return calls;
}

std::vector<Call> expectedReshape(int width, int height)
{
    const double aspect = static_cast<double>(width) / static_cast<double>(height);
    return {
        gl("glViewport", {0, 0, static_cast<double>(width), static_cast<double>(height)}),
        gl("glMatrixMode", {}, {"GL_PROJECTION"}),
        gl("glLoadIdentity"),
        toolkit("gluPerspective", {60, aspect, 1, 60}),
        gl("glMatrixMode", {}, {"GL_MODELVIEW"}),
        gl("glLoadIdentity"),
        toolkit("gluLookAt", {0, 0, 25, 0, 0, 0, 0, 1, 0}),
    };
}

std::vector<Call> expectedFrame(float angle, Switches on)
{
    std::vector<Call> calls;
    const auto rotate = [&](float degrees, double x, double y, double z) {
        calls.push_back(gl("glRotatef", {degrees, x, y, z}));
    };
    const auto color = [&](const float(&rgb)[3]) {
        calls.push_back(gl("glColor3f", {rgb[0], rgb[1], rgb[2]}));
    };
    const auto push = [&] { calls.push_back(gl("glPushMatrix")); };
    const auto pop = [&] { calls.push_back(gl("glPopMatrix")); };
    const auto torus = [&] { calls.push_back(toolkit("glutSolidTorus", {0.2, 1.0, 10, 10})); };

    if (on.redrawColor)
        calls.push_back(gl("glClear", {}, {"GL_COLOR_BUFFER_BIT|GL_DEPTH_BUFFER_BIT"}));
    if (on.clearDepth) calls.push_back(gl("glClear", {}, {"GL_DEPTH_BUFFER_BIT"}));
    push();  // scene
    if (on.chaos) rotate(angle, 1, 1, 1);
    push();  // core
    rotate(angle, 1, 1, 1);
    color({1.0f, 0.5f, 0.0f});
    calls.push_back(toolkit("glutSolidSphere", {2.5, 20, 20}));
    color({1.0f, 0.0f, 0.0f});
    calls.push_back(toolkit("glutSolidCube", {4}));
    pop();
    rotate(-angle, 0, 0, 1);
    push();  // ring
    for (int i = 0; i < 32; ++i) {
        push();
        rotate(static_cast<float>(i * 12), 0, 0, 1);
        calls.push_back(gl("glTranslatef", {10, 0, 0}));
        rotate(8.0f * angle, 0, 1, 0);
        calls.push_back(gl("glTranslatef", {0, 0, 2}));
        push();  // the orbiter of group i / 3
        rotate(angle, 1, 1, 1);
        calls.push_back(toolkit("glutSolidIcosahedron"));
        if (i / 3 < 10) color(groupColors[i / 3]);
        rotate(angle, 1, 1, 1);
        torus();
        rotate(-2.0f * angle, 1, 1, 1);
        torus();
        pop();
        pop();
    }
    pop();
    pop();
    calls.push_back(toolkit("glutSwapBuffers"));
    return calls;
}

// One run of a handler: its name and arguments, and the calls the program made in it.
struct HandlerRun {
    Call handler;
    std::vector<Call> calls;
};

// Replays the handler runs in their order, knowing the angle and the switches at every frame.
struct Model {
    float angle = 0.0f;
    Switches on;
    bool reshaped = false;
    int idles = 0;
    int frames = 0;
    std::vector<unsigned> keys;
    std::vector<std::pair<int, int>> sizes;  // each new size the reshape handler was given

    // Empty if the run is the modelled one.
    std::string check(const HandlerRun& run)
    {
        const std::string& name = run.handler.name;
        const std::vector<double>& arguments = run.handler.numbers;
        std::vector<Call> expected;
        std::ostringstream where;
        where << run.handler;
        if (name == "reshape" && arguments.size() == 2) {
            const int width = static_cast<int>(arguments[0]);
            const int height = static_cast<int>(arguments[1]);
            expected = expectedReshape(width, height);
            if (sizes.empty() || sizes.back() != std::make_pair(width, height)) {
                sizes.emplace_back(width, height);
            }
            reshaped = true;
        } else if (name == "keyboard" && arguments.size() == 3) {
            // No calls at all: a key flips a switch and requests nothing.
            const unsigned key = static_cast<unsigned>(arguments[0]);
            keys.push_back(key);
            if (key == 'a' || key == 'A') on.redrawColor = !on.redrawColor;
            if (key == 'd' || key == 'D') on.clearDepth = !on.clearDepth;
            if (key == 'c' || key == 'C') on.chaos = !on.chaos;
        } else if (name == "idle" && arguments.empty()) {
            expected = {toolkit("glutPostRedisplay")};
            // One degree per idle call, summed in double and kept as a float; a full turn wraps.
            angle = static_cast<float>(static_cast<double>(angle) + 1.0);
            if (angle >= 360.0f) angle -= 360.0f;
            ++idles;
        } else if (name == "display" && arguments.empty()) {
            if (!reshaped) return where.str() + " came before any reshape";
            expected = expectedFrame(angle, on);
            where << " (frame " << frames << ", angle " << angle << ", colour clearing "
                  << on.redrawColor << ", depth clearing " << on.clearDepth << ", chaos "
                  << on.chaos << ')';
            ++frames;
        } else {
            return where.str() + ": not a handler the program registers";
        }
        const std::string difference = firstDifference(run.calls, expected);
        return difference.empty() ? difference : where.str() + ": " + difference;
    }
};

// ---- Reading the trace --------------------------------------------------------------------------

// Undoes apitrace's escapes (\" and \\) or the shim's (those and \xHH) in a quoted string at `at`,
// leaving `at` past its closing quote.
std::string unquote(const std::string& text, std::size_t& at)
{
    std::string value;
    for (++at; at < text.size() && text[at] != '"'; ++at) {
        if (text[at] == '\\' && at + 1 < text.size()) {
            ++at;
            if (text[at] == 'x' && at + 2 < text.size()) {
                value += static_cast<char>(std::stoi(text.substr(at + 1, 2), nullptr, 16));
                at += 2;
                continue;
            }
        }
        value += text[at];
    }
    ++at;
    return value;
}

bool isNumber(const std::string& word, double& number)
{
    char* end = nullptr;
    number = std::strtod(word.c_str(), &end);
    return !word.empty() && end != word.c_str() && *end == '\0';
}

// Sorts the parts of a mask such as "GL_DEPTH_BUFFER_BIT | GL_COLOR_BUFFER_BIT".
std::string mask(std::vector<std::string> parts)
{
    std::sort(parts.begin(), parts.end());
    std::string joined;
    for (const std::string& part : parts) joined += (joined.empty() ? "" : "|") + part;
    return joined;
}

// The arguments of a dumped call, "x = 1, mask = A | B, m = {1, 2}, s = \"text\"": their values
// in order, numbers apart from words and strings.
void readArguments(const std::string& text, Call& call)
{
    std::vector<std::string> parts;  // of the value being read
    const auto endValue = [&] {
        if (parts.empty()) return;
        double number = 0;
        if (parts.size() == 1 && isNumber(parts[0], number)) {
            call.numbers.push_back(number);
        } else {
            call.words.push_back(mask(parts));
        }
        parts.clear();
    };
    std::size_t at = 0;
    while (at < text.size()) {
        const char c = text[at];
        if (c == '"') {
            call.strings.push_back(unquote(text, at));
        } else if (c == ',' || c == '{' || c == '}') {
            endValue();
            ++at;
        } else if (c == ' ' || c == '|') {
            ++at;
        } else {
            const std::size_t end = text.find_first_of(" ,{}|\"", at);
            const std::string word = text.substr(at, end - at);
            at = end == std::string::npos ? text.size() : end;
            if (text.compare(at, 3, " = ") == 0) {
                at += 3;  // a parameter's name
            } else {
                parts.push_back(word);
            }
        }
    }
    endValue();
}

// A shim marker: "call NAME ARGS", "return NAME", "handler NAME ARGS", "handler-return NAME"
// or "frame-limit N", after "skelvane ".
struct Marker {
    std::string kind;
    Call call;
};

Marker readMarker(const std::string& text)
{
    Marker marker;
    std::size_t at = 0;
    std::vector<std::string> words;
    while (at < text.size()) {
        if (text[at] == ' ') {
            ++at;
        } else if (text[at] == '"') {
            marker.call.strings.push_back(unquote(text, at));
        } else {
            const std::size_t end = text.find(' ', at);
            words.push_back(text.substr(at, end - at));
            at = end == std::string::npos ? text.size() : end;
        }
    }
    if (words.size() >= 2) {
        marker.kind = words[1];
        marker.call.toolkit = true;
        if (words.size() >= 3) marker.call.name = words[2];
        for (std::size_t i = 3; i < words.size(); ++i) {
            double number = 0;
            if (isNumber(words[i], number)) {
                marker.call.numbers.push_back(number);
            } else {
                marker.call.words.push_back(words[i]);
            }
        }
    }
    return marker;
}

// Walks the dumped calls in order, sorting each into start-up, a handler run or the toolkit's
// own, and hands every finished handler run to the model.
class TraceWalk {
public:
    explicit TraceWalk(Model& model) : model_(model) {}

    void line(const std::string& text)
    {
        if (!error_.empty()) return;
        // "123 glRotatef(angle = 1, x = 1, y = 1, z = 1)", perhaps with " = result" or a comment.
        const std::size_t space = text.find(' ');
        const std::size_t open = text.find('(');
        if (space == std::string::npos || open == std::string::npos || open < space ||
            text.find_first_not_of("0123456789") != space) {
            return;  // the header, blank lines between frames
        }
        Call call;
        call.name = text.substr(space + 1, open - space - 1);
        readArguments(closingParenthesis(text, open), call);
        if (call.name == "glStringMarkerGREMEDY" && !call.strings.empty() &&
            call.strings[0].rfind("skelvane ", 0) == 0) {
            marker(readMarker(call.strings[0]));
        } else if (!insideToolkit()) {
            current().push_back(std::move(call));
        }
    }

    // Empty if the trace was whole and every handler run the modelled one.
    std::string finish()
    {
        if (error_.empty() && !(stack_.size() == 1 && stack_[0].name == "glutMainLoop")) {
            error_ = "the trace ends " +
                     (stack_.empty() ? std::string("outside the main loop") : "inside " + path());
        }
        return error_;
    }

    const std::vector<Call>& startUp() const { return startUp_; }

private:
    struct Open {
        std::string name;
        bool handler;
    };

    // The text between the parentheses that open at `open`, strings and nesting minded.
    static std::string closingParenthesis(const std::string& text, std::size_t open)
    {
        int depth = 0;
        bool quoted = false;
        for (std::size_t i = open; i < text.size(); ++i) {
            if (quoted) {
                if (text[i] == '\\')
                    ++i;
                else if (text[i] == '"')
                    quoted = false;
            } else if (text[i] == '"') {
                quoted = true;
            } else if (text[i] == '(') {
                ++depth;
            } else if (text[i] == ')' && --depth == 0) {
                return text.substr(open + 1, i - open - 1);
            }
        }
        return text.substr(open + 1);
    }

    bool insideToolkit() const { return !stack_.empty() && !stack_.back().handler; }

    std::vector<Call>& current() { return stack_.empty() ? startUp_ : run_.calls; }

    std::string path() const
    {
        std::string text;
        for (const Open& open : stack_) text += (text.empty() ? "" : " > ") + open.name;
        return text;
    }

    void marker(const Marker& marker)
    {
        const std::string& name = marker.call.name;
        if (marker.kind == "call") {
            // However the program splits what it writes, the model holds the bytes in one piece.
            std::vector<Call>& calls = current();
            if (!insideToolkit() && name == "stdout" && !calls.empty() &&
                calls.back().name == "stdout" && !marker.call.strings.empty()) {
                calls.back().strings[0] += marker.call.strings[0];
            } else if (!insideToolkit()) {
                calls.push_back(marker.call);
            }
            stack_.push_back({name, false});
        } else if (marker.kind == "return") {
            if (!insideToolkit() || stack_.back().name != name) {
                error_ = name + " returned inside " + path();
                return;
            }
            stack_.pop_back();
        } else if (marker.kind == "handler") {
            // The toolkit runs handlers from its main loop, and only there.
            if (!(stack_.size() == 1 && stack_[0].name == "glutMainLoop")) {
                error_ = "the " + name + " handler ran inside " + path();
                return;
            }
            stack_.push_back({name, true});
            run_ = HandlerRun{marker.call, {}};
        } else if (marker.kind == "handler-return" && !stack_.empty() && stack_.back().handler &&
                   stack_.back().name == name) {
            stack_.pop_back();
            error_ = model_.check(run_);
            run_ = {};
        } else if (marker.kind == "frame-limit") {
            error_ = "the program drew its limit of " + name + " frames and was ended";
        } else {
            error_ = "unexpected marker: " + marker.kind + " " + name + " inside " + path();
        }
    }

    Model& model_;
    std::vector<Open> stack_;  // toolkit calls and the handler run under way
    std::vector<Call> startUp_;
    HandlerRun run_;
    std::string error_;
};

// Streams `apitrace dump` of the trace through the walk; false if the dump failed.
bool walkTrace(const std::string& path, TraceWalk& walk)
{
    FILE* dump = popen(("apitrace dump --color=never '" + path + "' 2>&1").c_str(), "r");
    if (dump == nullptr) return false;
    std::string line;
    char buffer[8192];
    while (std::fgets(buffer, sizeof buffer, dump) != nullptr) {
        line += buffer;
        if (line.back() != '\n') continue;
        line.pop_back();
        walk.line(line);
        line.clear();
    }
    return pclose(dump) == 0;
}

// ---- Running the program traced ----------------------------------------------------------------

// The handler counts the shim keeps in a shared file.
struct HandlerCounts {
    long display, reshape, keyboard, idle;
};

// The run's own folder, its trace and counts, and the program: gone on every way out of the test.
class TracedRun {
public:
    TracedRun()
    {
        const char* base = std::getenv("TMPDIR");
        folder_ = std::string(base != nullptr && *base != '\0' ? base : "/tmp") +
                  "/skelvane-trace-XXXXXX";
        if (mkdtemp(folder_.data()) == nullptr) {
            folder_.clear();
            return;
        }
        const int fd = open(countsPath().c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
        if (fd >= 0 && ftruncate(fd, 4096) == 0) {
            void* memory = mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0);
            if (memory != MAP_FAILED) counts_ = static_cast<const HandlerCounts*>(memory);
        }
        if (fd >= 0) close(fd);
    }

    ~TracedRun()
    {
        cleanUp(program);
        if (counts_ != nullptr) munmap(const_cast<HandlerCounts*>(counts_), 4096);
        if (folder_.empty()) return;
        unlink(tracePath().c_str());
        unlink(countsPath().c_str());
        rmdir(folder_.c_str());
    }

    TracedRun(const TracedRun&) = delete;
    TracedRun& operator=(const TracedRun&) = delete;

    bool ready() const { return counts_ != nullptr; }
    std::string tracePath() const { return folder_ + "/skelvane.trace"; }
    std::string countsPath() const { return folder_ + "/handler-counts"; }

    // The program runs at most this many frames, so that a run the test does not end stays small.
    void start(int frameLimit)
    {
        Launch launch;
        // The whole command line goes to the toolkit, here with an argument it ignores.
        launch.arguments = {ignoredArgument};
        launch.environment = {
            std::string("LD_PRELOAD=") + APITRACE_GLXTRACE + ":" + TOOLKIT_BRACKETS,
            "TRACE_FILE=" + tracePath(),
            "SKELVANE_TRACE_COUNTERS=" + countsPath(),
            "SKELVANE_TRACE_FRAME_LIMIT=" + std::to_string(frameLimit),
        };
        program = startProgram(launch);
    }

    long count(long HandlerCounts::*which) const
    {
        return __atomic_load_n(&(counts_->*which), __ATOMIC_ACQUIRE);
    }

    // Waits until a handler has run `atLeast` times in all, however slowly, as long as it keeps
    // running: false if the program ends or the handler stops for `stallSeconds`.
    bool waitFor(long HandlerCounts::*which, long atLeast, double stallSeconds = 15.0)
    {
        long last = count(which);
        for (double stalled = 0.0; stalled < stallSeconds; stalled += 0.002) {
            const long now = count(which);
            if (now >= atLeast) return true;
            if (now != last) stalled = 0.0;
            last = now;
            if (!isRunning(program)) return false;
            pause(0.002);
        }
        return false;
    }

    RunningProgram program;

private:
    std::string folder_;
    const HandlerCounts* counts_ = nullptr;
};

TEST(Trace, EveryCallTheProgramMakesIsTheModelledOne)
{
    ASSERT_EQ(access(APITRACE_GLXTRACE, R_OK), 0)
        << APITRACE_GLXTRACE << ": is apitrace installed?";
    TracedRun run;
    ASSERT_TRUE(run.ready()) << "no folder for the trace";
    // A few hundred frames make the whole run; anything far past that is a run gone astray.
    run.start(1000);
    ASSERT_NE(run.program.window, 0u) << "the window never appeared";
    ASSERT_TRUE(run.waitFor(&HandlerCounts::display, 10)) << "the program draws no frames";

    // Each switch off and on again in either case, and a key that does nothing, each followed by
    // frames drawn with the switches it leaves.
    const std::string keys = "cadxADC";
    for (std::size_t i = 0; i < keys.size(); ++i) {
        typeCharacter(run.program, keys[i]);
        ASSERT_TRUE(run.waitFor(&HandlerCounts::keyboard, static_cast<long>(i) + 1))
            << "key '" << keys[i] << "' never reached the key handler";
        ASSERT_TRUE(run.waitFor(&HandlerCounts::display, run.count(&HandlerCounts::display) + 5));
    }
    ASSERT_TRUE(run.waitFor(&HandlerCounts::idle, 370)) << "the angle should pass a full turn";
    // An aspect that is not a whole number: 1.75.
    const long reshapes = run.count(&HandlerCounts::reshape);
    ASSERT_TRUE(resizeWindow(run.program, 700, 400));
    ASSERT_TRUE(run.waitFor(&HandlerCounts::reshape, reshapes + 1)) << "no reshape to 700 x 400";
    ASSERT_TRUE(run.waitFor(&HandlerCounts::display, run.count(&HandlerCounts::display) + 5));
    ASSERT_EQ(closeWindow(run.program), 0);

    Model model;
    TraceWalk walk(model);
    const bool dumped = walkTrace(run.tracePath(), walk);
    const std::string error = walk.finish();
    ASSERT_EQ(firstDifference(walk.startUp(), expectedStartUp()), "") << "start-up, in main";
    ASSERT_EQ(error, "");
    ASSERT_TRUE(dumped) << "apitrace could not dump the whole trace";
    EXPECT_EQ(model.keys, std::vector<unsigned>(keys.begin(), keys.end()))
        << "the key handler should see each key typed, once";
    EXPECT_EQ(model.sizes, (std::vector<std::pair<int, int>>{{400, 400}, {700, 400}}));
    EXPECT_GE(model.idles, 370);
}

}  // namespace
