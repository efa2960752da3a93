#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/observation.h"
#include "support/running_program.h"
#include "support/scene_math.h"

// The program's own OpenGL calls, as apitrace records them from the running program, held against
// the calls each frame, each reshape and start-up are meant to make.

namespace {

// One traced call: its name, its numbers (lists flattened) and its words (enums and masks).
struct Call {
    std::string name;
    std::vector<double> numbers;
    std::set<std::string> words;
};

std::ostream& operator<<(std::ostream& out, const Call& call)
{
    out << call.name << '(';
    for (const double n : call.numbers) out << n << ' ';
    for (const std::string& w : call.words) out << w << ' ';
    return out << ')';
}

// Calls the program makes itself, and those GLU makes for gluPerspective and gluLookAt.
const std::set<std::string> programCalls = {
    "glClearColor",  "glEnable",      "glViewport",   "glMatrixMode", "glLoadIdentity",
    "glMultMatrixd", "glMultMatrixf", "glTranslated", "glClear",      "glPushMatrix",
    "glPopMatrix",   "glRotatef",     "glTranslatef", "glColor3f",    "glXSwapBuffers",
};

void addValue(Call& call, const std::string& value)
{
    std::string text = value;
    for (char& c : text) {
        if (c == '{' || c == '}' || c == ',') c = ' ';
    }
    std::istringstream parts(text);
    std::string part;
    std::string word;
    while (parts >> part) {
        char* end = nullptr;
        const double number = std::strtod(part.c_str(), &end);
        if (end != part.c_str() && *end == '\0') {
            call.numbers.push_back(number);
        } else if (part != "|") {
            call.words.insert(part);
        }
    }
}

// Parses a dump line such as "42 glRotatef(angle = 1, x = 1, y = 1, z = 1)".
bool parseLine(const std::string& line, Call& call)
{
    const std::size_t space = line.find(' ');
    const std::size_t open = line.find('(');
    const std::size_t close = line.rfind(')');
    if (space == std::string::npos || open == std::string::npos || close == std::string::npos ||
        open < space || line.find("// fake") != std::string::npos) {
        return false;
    }
    call = Call{line.substr(space + 1, open - space - 1), {}, {}};
    if (programCalls.count(call.name) == 0) return false;
    if (call.name == "glXSwapBuffers") return true;  // its arguments are addresses
    const std::string arguments = line.substr(open + 1, close - open - 1);
    // "name = value" pairs; a value may be a braced list, so split on " = " and keep what follows.
    std::size_t at = 0;
    while ((at = arguments.find(" = ", at)) != std::string::npos) {
        at += 3;
        std::size_t end = at;
        int depth = 0;
        while (end < arguments.size() && (depth > 0 || arguments[end] != ',')) {
            if (arguments[end] == '{') ++depth;
            if (arguments[end] == '}') --depth;
            ++end;
        }
        addValue(call, arguments.substr(at, end - at));
        at = end;
    }
    return true;
}

Call call(const std::string& name, std::vector<double> numbers = {},
          std::set<std::string> words = {})
{
    return Call{name, std::move(numbers), std::move(words)};
}

bool same(const Call& actual, const Call& expected)
{
    if (actual.name != expected.name || actual.words != expected.words ||
        actual.numbers.size() != expected.numbers.size()) {
        return false;
    }
    for (std::size_t i = 0; i < actual.numbers.size(); ++i) {
        const double scale = std::max(1.0, std::abs(expected.numbers[i]));
        if (std::abs(actual.numbers[i] - expected.numbers[i]) > 1e-6 * scale) return false;
    }
    return true;
}

struct Switches {
    bool redrawColor, clearDepth, chaos;
};

constexpr std::array<std::array<float, 3>, 10> groupColors{{
    {1.0f, 0.1f, 0.7f},
    {1.0f, 0.0f, 1.0f},
    {0.0f, 0.0f, 1.0f},
    {0.0f, 0.5f, 1.0f},
    {0.0f, 1.0f, 0.7f},
    {0.0f, 1.0f, 0.0f},
    {0.5f, 1.0f, 0.0f},
    {1.0f, 1.0f, 0.0f},
    {1.0f, 0.5f, 0.0f},
    {1.0f, 0.0f, 0.0f},
}};

// The calls one frame is meant to make, apart from those inside the toolkit's solid shapes.
std::vector<Call> expectedFrame(float angle, Switches on)
{
    std::vector<Call> calls;
    const auto rotate = [&](float degrees, double x, double y, double z) {
        calls.push_back(call("glRotatef", {degrees, x, y, z}));
    };
    const auto color = [&](float r, float g, float b) {
        calls.push_back(call("glColor3f", {r, g, b}));
    };
    const auto push = [&] { calls.push_back(call("glPushMatrix")); };
    const auto pop = [&] { calls.push_back(call("glPopMatrix")); };

    if (on.redrawColor)
        calls.push_back(call("glClear", {}, {"GL_COLOR_BUFFER_BIT", "GL_DEPTH_BUFFER_BIT"}));
    if (on.clearDepth) calls.push_back(call("glClear", {}, {"GL_DEPTH_BUFFER_BIT"}));
    push();
    if (on.chaos) rotate(angle, 1, 1, 1);
    push();
    rotate(angle, 1, 1, 1);
    color(1.0f, 0.5f, 0.0f);
    color(1.0f, 0.0f, 0.0f);
    pop();
    rotate(-angle, 0, 0, 1);
    push();
    for (int i = 0; i < 32; ++i) {
        push();
        rotate(static_cast<float>(i * 12), 0, 0, 1);
        calls.push_back(call("glTranslatef", {10, 0, 0}));
        rotate(8.0f * angle, 0, 1, 0);
        calls.push_back(call("glTranslatef", {0, 0, 2}));
        push();
        rotate(angle, 1, 1, 1);
        if (i / 3 < 10) color(groupColors[i / 3][0], groupColors[i / 3][1], groupColors[i / 3][2]);
        rotate(angle, 1, 1, 1);
        rotate(-2.0f * angle, 1, 1, 1);
        pop();
        pop();
    }
    pop();
    pop();
    calls.push_back(call("glXSwapBuffers"));
    return calls;
}

std::vector<Call> expectedReshape(int width, int height)
{
    const scene_math::Mat4 projection = scene_math::expectedProjection(width, height);
    return {
        call("glViewport", {0, 0, static_cast<double>(width), static_cast<double>(height)}),
        call("glMatrixMode", {}, {"GL_PROJECTION"}),
        call("glLoadIdentity"),
        call("glMultMatrixd", std::vector<double>(projection.begin(), projection.end())),
        call("glMatrixMode", {}, {"GL_MODELVIEW"}),
        call("glLoadIdentity"),
        // GLU's gluLookAt: the rotation, identity for this eye, then the move to the eye.
        call("glMultMatrixf", {1, 0, -0.0, 0, -0.0, 1, -0.0, 0, 0, 0, 1, 0, 0, 0, 0, 1}),
        call("glTranslated", {-0.0, -0.0, -25}),
    };
}

// Whether the calls from `at` on begin with `expected`; if so, moves `at` past them.
bool matchesAt(const std::vector<Call>& calls, std::size_t& at, const std::vector<Call>& expected)
{
    if (at + expected.size() > calls.size()) return false;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (!same(calls[at + i], expected[i])) return false;
    }
    at += expected.size();
    return true;
}

std::vector<Call> readTrace(const std::string& path)
{
    std::vector<Call> calls;
    FILE* dump = popen(("apitrace dump --color=never '" + path + "' 2>/dev/null").c_str(), "r");
    if (dump == nullptr) return calls;
    std::string line;
    char buffer[8192];
    while (std::fgets(buffer, sizeof buffer, dump) != nullptr) {
        line += buffer;
        if (line.back() != '\n') continue;
        Call parsed;
        if (parseLine(line.substr(0, line.size() - 1), parsed)) calls.push_back(std::move(parsed));
        line.clear();
    }
    pclose(dump);
    return calls;
}

TEST(Trace, EveryCallOfStartUpReshapesAndFramesComesInItsOrder)
{
    const std::string trace = "/tmp/skelvane-" + std::to_string(getpid()) + ".trace";
    Launch launch;
    launch.wrapper = {"apitrace", "trace", "--output=" + trace};
    RunningProgram program = startProgram(launch);
    ASSERT_NE(program.window, 0u);
    // Past a full turn, with chaos mode, then colour clearing, then depth clearing switched off.
    const char keys[] = {'c', 'a', 'd'};
    for (const char key : keys) {
        waitForNewFrames(program, 130);
        typeCharacter(program, key);
    }
    pause(0.5);
    ASSERT_TRUE(resizeWindow(program, 800, 400));
    pause(0.3);
    EXPECT_EQ(closeWindow(program), 0);
    cleanUp(program);
    const std::vector<Call> calls = readTrace(trace);
    unlink(trace.c_str());

    std::size_t at = 0;
    ASSERT_TRUE(
        matchesAt(calls, at,
                  {call("glClearColor", {0, 0, 0, 0}), call("glEnable", {}, {"GL_DEPTH_TEST"}),
                   call("glEnable", {}, {"GL_LIGHTING"}), call("glEnable", {}, {"GL_LIGHT0"}),
                   call("glEnable", {}, {"GL_LIGHT1"}), call("glEnable", {}, {"GL_CULL_FACE"}),
                   call("glEnable", {}, {"GL_COLOR_MATERIAL"})}))
        << "start-up";
    ASSERT_TRUE(matchesAt(calls, at, expectedReshape(400, 400)))
        << "the first reshape, before any frame";

    // The switches after each key, in the order the keys were typed.
    const Switches states[] = {
        {true, true, true}, {true, true, false}, {false, true, false}, {false, false, false}};
    std::size_t state = 0;
    float angle = 0.0f;
    int frames = 0;
    bool wrapped = false;
    bool reshapedWide = false;
    while (at < calls.size()) {
        if (matchesAt(calls, at, expectedReshape(400, 400))) continue;  // the window was moved
        if (matchesAt(calls, at, expectedReshape(800, 400))) {
            reshapedWide = true;
            continue;
        }
        // A frame is drawn at the same angle (a repaint) or one degree on, wrapping at 360, and
        // with the same switches or those of the next key.
        const float next = angle + 1.0f >= 360.0f ? 0.0f : angle + 1.0f;
        bool matched = false;
        for (const float candidate :
             frames == 0 ? std::vector<float>{0.0f} : std::vector<float>{next, angle}) {
            for (std::size_t s = state; s < std::size(states) && s <= state + 1 && !matched; ++s) {
                if (matchesAt(calls, at, expectedFrame(candidate, states[s]))) {
                    matched = true;
                    wrapped = wrapped || (candidate == 0.0f && frames > 0 && angle == 359.0f);
                    angle = candidate;
                    state = s;
                }
            }
            if (matched) break;
        }
        if (!matched) {
            const std::vector<Call> nearest =
                expectedFrame(frames == 0 ? 0.0f : next, states[state]);
            std::size_t i = 0;
            while (at + i < calls.size() && i < nearest.size() && same(calls[at + i], nearest[i]))
                ++i;
            FAIL() << "frame " << frames << " at angle " << (frames == 0 ? 0.0f : next)
                   << ", switches " << state << ": call " << i << " is "
                   << (at + i < calls.size() ? calls[at + i] : call("(end of trace)"))
                   << ", expected " << (i < nearest.size() ? nearest[i] : call("(end of frame)"));
        }
        ++frames;
    }
    EXPECT_EQ(state, std::size(states) - 1) << "every key should have flipped its switch";
    EXPECT_TRUE(wrapped) << "the trace should pass a full turn (" << frames << " frames)";
    EXPECT_TRUE(reshapedWide);
}

}  // namespace
