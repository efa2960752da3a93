#pragma once

// What the program is held to, written out here once rather than read from its sources: every
// suite, whichever way it runs the program, and every document test compares against these.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "facts/keyboard.h"

namespace facts {

constexpr std::string_view windowTitle = "QMV612 - Skelvane";
// What the desktop knows the window by (WM_CLASS), which the menu entry's StartupWMClass names.
constexpr std::string_view windowInstance = "skelvane";
constexpr std::string_view windowClass = "Skelvane";
// The sizes of the window's icon, square, that a desktop shell draws it at; each the artwork's.
constexpr std::array<int, 3> windowIconSides{16, 32, 48};
constexpr int windowWidth = 400;
constexpr int windowHeight = 400;

// What the window's buffers are: double-buffered RGB with a depth buffer, no alpha channel, no
// stencil, no multisampling.
struct DisplayMode {
    bool doubleBuffered, depthBuffer, alpha, stencil, multisample;
};
constexpr DisplayMode displayMode{true, true, false, false, false};
// GLUT's mode value for them: GLUT_RGB 0, GLUT_DOUBLE 2, GLUT_ALPHA 8, GLUT_DEPTH 16,
// GLUT_STENCIL 32, GLUT_MULTISAMPLE 128.
constexpr unsigned glutModeOf(DisplayMode mode)
{
    return (mode.doubleBuffered ? 2U : 0U) | (mode.alpha ? 8U : 0U) | (mode.depthBuffer ? 16U : 0U) |
           (mode.stencil ? 32U : 0U) | (mode.multisample ? 128U : 0U);
}

// The instruction texts, in order, as the program writes them, and all of them in one piece.
constexpr std::array<std::string_view, 4> instructionTexts{
    "\n\nInstructions for QMV612 A3 Ostrel Animation:\n",
    "\n\nUse 'a' or 'A' to toggle the color buffer redrawing\n",
    "\n\nUse 'd' or 'D' to togle the depth buffer\n\n",
    "'c' or 'C' toggles chaos mode\n\n",
};
inline const std::string instructions = [] {
    std::string all;
    for (const std::string_view text : instructionTexts) all += text;
    return all;
}();

// What start-up enables, in order, by OpenGL's names and values (glEnable's argument).
struct Capability {
    std::string_view name;
    unsigned value;
};
constexpr std::array<Capability, 6> enabledCapabilities{{
    {"GL_DEPTH_TEST", 0x0B71},
    {"GL_LIGHTING", 0x0B50},
    {"GL_LIGHT0", 0x4000},
    {"GL_LIGHT1", 0x4001},
    {"GL_CULL_FACE", 0x0B44},
    {"GL_COLOR_MATERIAL", 0x0B57},
}};

// The switches, the keys that flip them and whether each is on at start: one row each, in the
// order of the enumerators.
enum class Switch : std::uint8_t { colourClearing, depthClearing, chaos };

struct SwitchKey {
    Switch flips;
    char lower, upper;
    std::string_view name;  // as the documents name what it switches
    bool onAtStart;
};

constexpr std::array<SwitchKey, 3> switchKeys{{
    {Switch::colourClearing, 'a', 'A', "colour buffer", true},
    {Switch::depthClearing, 'd', 'D', "depth buffer", true},
    {Switch::chaos, 'c', 'C', "chaos mode", true},
}};

constexpr bool rowsInEnumeratorOrder()
{
    for (std::size_t i = 0; i < switchKeys.size(); ++i) {
        if (static_cast<std::size_t>(switchKeys[i].flips) != i) return false;
    }
    return true;
}
static_assert(rowsInEnumeratorOrder(), "a switch's row is at its enumerator's index");

// Keys that flip no switch, as every launcher types them: letters beside the switch keys' in both
// cases and a digit, and the keys a keyboard names (Key). All reach the key handler but F1 and F4.
constexpr std::string_view inertCharacters = "bBxZ1ef";
constexpr std::array<Key, 7> inertKeys{Key::space,     Key::escape, Key::enter, Key::tab,
                                       Key::backspace, Key::f1,     Key::f4};

// The switches as a record, as they are at start unless set otherwise, read and set by name, so
// that a test never passes a row of bare booleans.
class Switches {
public:
    constexpr Switches()
    {
        for (const SwitchKey& k : switchKeys) on_[index(k.flips)] = k.onAtStart;
    }
    constexpr bool operator[](Switch which) const { return on_[index(which)]; }
    constexpr bool& operator[](Switch which) { return on_[index(which)]; }
    constexpr bool operator==(const Switches& other) const
    {
        for (std::size_t i = 0; i < on_.size(); ++i) {
            if (on_[i] != other.on_[i]) return false;
        }
        return true;
    }
    constexpr bool operator!=(const Switches& other) const { return !(*this == other); }

private:
    static constexpr std::size_t index(Switch which) { return static_cast<std::size_t>(which); }
    std::array<bool, switchKeys.size()> on_{};
};

// What one key does to the switches: a switch key flips its own, every other key nothing.
constexpr Switches afterKey(Switches on, unsigned char key)
{
    for (const SwitchKey& k : switchKeys) {
        if (key == static_cast<unsigned char>(k.lower) ||
            key == static_cast<unsigned char>(k.upper)) {
            on[k.flips] = !on[k.flips];
        }
    }
    return on;
}

// The switches after these keys, typed one after the other from the start.
constexpr Switches afterKeys(std::string_view keys)
{
    Switches on;
    for (const char key : keys) on = afterKey(on, static_cast<unsigned char>(key));
    return on;
}

// The angle advances a degree per idle run, and so per drawn frame, and wraps at a full turn.
constexpr double degreesPerFrame = 1.0;
constexpr double fullTurnDegrees = 360.0;
// The ring turns about the eye's axis by this much per degree of the angle: the other way.
constexpr double ringTurnPerDegree = -1.0;

struct Rgb {
    double red, green, blue;
};

constexpr Rgb clearColour{0.0, 0.0, 0.0};
constexpr double clearAlpha = 0.0;

// C++17 has no std::numbers.
constexpr double pi = 3.14159265358979323846;
constexpr double radians(double degrees)
{
    return degrees * pi / 180.0;
}

// The camera: a perspective of 60 degrees from (0, 0, 25) towards the origin, y up.
constexpr double fieldOfViewDegrees = 60.0;
constexpr double nearPlane = 1.0;
constexpr double farPlane = 60.0;
constexpr double eyeDistance = 25.0;

// The scene, by the angle a: in chaos mode all of it tumbles by a about the diagonal. The core
// tumbles by a about it too; the ring turns by -a about the eye's axis (ringTurnPerDegree).
// Orbiter i stands at i times the spacing round the ring, at its radius, and swings by 8a about
// its place's y axis at the swing radius; there it tumbles by a, and draws an icosahedron, its
// group's colour (group i / 3, none past the last), a torus, and a second torus turned back by 2a.
struct Axis {
    double x, y, z;
};
constexpr Axis tumbleAxis{1.0, 1.0, 1.0};
constexpr double coreSphereRadius = 2.5;
constexpr int coreSphereSlices = 20;
constexpr int coreSphereStacks = 20;
constexpr double coreCubeEdge = 4.0;
constexpr double orbiterSpacingDegrees = 12.0;
constexpr int orbitersPerGroup = 3;
constexpr double ringRadius = 10.0;
constexpr double swingRadius = 2.0;
constexpr double swingPerDegree = 8.0;
constexpr double torusTubeRadius = 0.2;
constexpr double torusRadius = 1.0;
constexpr int torusSides = 10;
constexpr int torusRings = 10;

// The core, and the ring's colours by group of three orbiters.
constexpr Rgb coreSphereColour{1.0, 0.5, 0.0};
constexpr Rgb coreCubeColour{1.0, 0.0, 0.0};
constexpr std::array<Rgb, 10> groupColours{{
    {1.0, 0.1, 0.7},  // pink
    {1.0, 0.0, 1.0},  // magenta
    {0.0, 0.0, 1.0},  // blue
    {0.0, 0.5, 1.0},  // sky blue
    {0.0, 1.0, 0.7},  // aquamarine
    {0.0, 1.0, 0.0},  // green
    {0.5, 1.0, 0.0},  // chartreuse
    {1.0, 1.0, 0.0},  // yellow
    {1.0, 0.5, 0.0},  // orange
    {1.0, 0.0, 0.0},  // red
}};
// 32 places at 12 degrees: the last two land again on the first two.
constexpr int orbiterCount = 32;

}  // namespace facts
