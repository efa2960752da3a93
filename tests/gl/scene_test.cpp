/*
 * Draws frames for chosen animation states and checks them against an independent model of the
 * scene, or against other frames. A position probe runs from an orbiter's own frame through
 * onScreen to window pixels, where pixelAt reads the captured frame. Other tests compare whole
 * frames, in one case with the depth values from readDepth. The window's buffers and the global
 * animationState outlive a frame, so where a clearing switch is off, the order of the renderFrame
 * calls is part of the test.
 */
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <array>
#include <cmath>
#include <initializer_list>
#include <vector>

#include "facts/program_facts.h"
#include "facts/tolerances.h"
#include "gl/program_state.h"
#include "gl/scene_math.h"
#include "gl/test_window.h"
#include "harness/frame.h"
#include "render/camera.h"
#include "render/scene.h"
#include "shell/animation_state.h"

namespace {

using scene_math::Vec3;
using scene_math::WindowPoint;

Color colourOf(facts::Rgb rgb)
{
    return {rgb.red, rgb.green, rgb.blue};
}

Color groupColour(int group)
{
    return colourOf(facts::groupColours.at(static_cast<std::size_t>(group)));
}

AnimationState stateAt(float angle, facts::Switches on = {})
{
    return stateWith(on, angle);
}

// The switches with these of them off.
facts::Switches switchedOff(std::initializer_list<facts::Switch> off)
{
    facts::Switches on;
    for (const facts::Switch which : off) on[which] = false;
    return on;
}

WindowPoint onScreen(double angle, bool chaos, int orbiter, Vec3 local = {0.0, 0.0, 0.0})
{
    const Vec3 scenePoint =
        scene_math::transformPoint(scene_math::orbiterFrame(angle, chaos, orbiter), local);
    return scene_math::project(scenePoint, testWindowSize, testWindowSize);
}

Vec3 orbiterCentre(double angle, bool chaos, int orbiter)
{
    return scene_math::transformPoint(scene_math::orbiterFrame(angle, chaos, orbiter), {0, 0, 0});
}

// Whether, by bounding spheres, nothing but the orbiter itself can cover its centre on screen.
bool unobstructed(double angle, bool chaos, int orbiter)
{
    constexpr double orbiterBound = facts::torusRadius + facts::torusTubeRadius;
    // Half the diagonal: a cube of edge 4 reaches 2 * 1.732 = 3.46 from its centre.
    const double coreBound = facts::coreCubeEdge / 2.0 * std::sqrt(3.0);  // the cube's corners
    const auto distanceFromEye = [](Vec3 p) {
        return std::hypot(p.x, p.y, p.z - facts::eyeDistance);
    };
    // Size of a sphere in pixels: half the window spans the tangent of half the field of view.
    // With a 90 degree field, a bound of 1 at distance 10 gives 0.1 * 200 / 1 = 20 pixels.
    const auto radiusOnScreen = [](double bound, double distance) {
        return bound / distance * (testWindowSize / 2.0) /
               std::tan(facts::radians(facts::fieldOfViewDegrees / 2.0));
    };
    const Vec3 centre = orbiterCentre(angle, chaos, orbiter);
    const WindowPoint probe = scene_math::project(centre, testWindowSize, testWindowSize);
    const double probeDistance = distanceFromEye(centre);
    const auto covers = [&](Vec3 other, double bound) {
        const WindowPoint p = scene_math::project(other, testWindowSize, testWindowSize);
        const double d = distanceFromEye(other);
        const bool overlaps =
            std::hypot(p.x - probe.x, p.y - probe.y) <= radiusOnScreen(bound, d) + 1.0;
        // The other sphere's nearest point must lie beyond this orbiter's farthest one. With the
        // probe at 30, an orbiter bound of 2 and another bound of 1, d must exceed 33.
        const bool clearlyBehind = d - bound > probeDistance + orbiterBound;
        return overlaps && !clearlyBehind;
    };
    if (covers({0, 0, 0}, coreBound)) return false;
    for (int other = 0; other < facts::orbiterCount; ++other) {
        if (other != orbiter && covers(orbiterCentre(angle, chaos, other), orbiterBound))
            return false;
    }
    return true;
}

Pixel pixelAt(const Frame& frame, WindowPoint point)
{
    return frame.at(static_cast<int>(point.x), static_cast<int>(point.y));
}

// OpenGL keeps one depth buffer for both colour buffers, so this gives the depth the last frame
// left behind and has to be called before another is drawn. Floats fill whole four-byte units, so
// the rows come without padding.
std::vector<float> readDepth()
{
    std::vector<float> depth(static_cast<std::size_t>(testWindowSize) *
                             static_cast<std::size_t>(testWindowSize));
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, testWindowSize, testWindowSize, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
    return depth;
}

// Depth is read bottom-up by OpenGL, frames top-down by X.
float depthAt(const std::vector<float>& depth, int x, int y)
{
    // In the 400 pixel window, y = 0 at the top is row 399 and y = 399 is row 0.
    const auto row = static_cast<std::size_t>(testWindowSize - 1 - y);
    return depth[(row * static_cast<std::size_t>(testWindowSize)) + static_cast<std::size_t>(x)];
}

// Sets the projection anew for each test but leaves animationState alone, so each test gives its
// own state.
class SceneTest : public testing::Test {
protected:
    void SetUp() override { reshapeView(testWindowSize, testWindowSize); }
};

// The matrices are compared exactly, so displayFrame has to restore the saved one; undoing its
// rotations by turning back could leave rounding errors and fail.
TEST_F(SceneTest, LeavesTheModelViewMatrixAndStackAsItFoundThem)
{
    for (const bool chaos : {true, false}) {
        for (const float angle : {0.0f, 1.0f, 45.0f, 217.0f, 359.0f}) {
            animationState =
                stateAt(angle, chaos ? facts::Switches{} : switchedOff({facts::Switch::chaos}));
            std::array<GLdouble, 16> before{};
            std::array<GLdouble, 16> after{};
            GLint depthBefore = 0;
            GLint depthAfter = 0;
            glGetDoublev(GL_MODELVIEW_MATRIX, before.data());
            glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depthBefore);
            displayFrame();
            glGetDoublev(GL_MODELVIEW_MATRIX, after.data());
            glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depthAfter);
            EXPECT_EQ(after, before) << "angle " << angle << " chaos " << chaos;
            EXPECT_EQ(depthAfter, depthBefore);
            EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        }
    }
}

TEST_F(SceneTest, SameStateDrawsTheSamePicture)
{
    const Frame first = renderFrame(stateAt(123.0f));
    // A different angle and mode in between, so that anything left over from the last frame would
    // show in the repeat.
    renderFrame(stateAt(7.0f, switchedOff({facts::Switch::chaos})));
    const Frame again = renderFrame(stateAt(123.0f));
    // Two black frames would be equal too, so something must have been drawn.
    EXPECT_GT(first.countLit(), 0);
    EXPECT_TRUE(first.pixels() == again.pixels());
}

TEST_F(SceneTest, AFullTurnMoreDrawsTheSamePictureUpToRounding)
{
    // Wrapping at 360 may only move edge pixels by float rounding, far less than a degree does.
    for (const float angle : {0.0f, 10.0f, 45.0f, 200.0f, 359.0f}) {
        const Frame wrapped = renderFrame(stateAt(angle));
        const Frame unwrapped = renderFrame(stateAt(angle + 360.0f));
        const Frame nextDegree = renderFrame(stateAt(angle + 1.0f));
        const Likeness byTheWrap = compare(wrapped, unwrapped);
        const Likeness byADegree = compare(wrapped, nextDegree);
        ASSERT_EQ(byTheWrap.mismatch + byADegree.mismatch, "") << "angle " << angle;
        // If a degree changes 4000 pixels, the wrap may change at most 199. The comparison is
        // strict, so a scene that does not turn at all fails as 0 < 0.
        EXPECT_LT(byTheWrap.differing * 20, byADegree.differing) << "angle " << angle;
        EXPECT_LT(byTheWrap.differing, wrapped.countLit() / 50) << "angle " << angle;
    }
}

TEST_F(SceneTest, CoreStandsAxisAlignedAtTheCentre)
{
    const Frame frame = renderFrame(stateAt(0.0f));
    const auto at = [&](Vec3 p) {
        return pixelAt(frame, scene_math::project(p, testWindowSize, testWindowSize));
    };
    // The sphere's pole faces the light: 1.2 times orange, red clamped.
    const Pixel centre = at({0.0, 0.0, 0.0});
    EXPECT_NEAR(centre.red, 255, tolerance::shadeLevels);
    EXPECT_NEAR(centre.green, 153, tolerance::shadeLevels);
    EXPECT_NEAR(centre.blue, 0, tolerance::shadeLevels);
    // Just inside the sphere's rim and just outside it.
    const Vec3 inside{facts::coreSphereRadius - 0.2, 0.0, 0.0};
    const Vec3 outside{facts::coreSphereRadius + 0.2, 0.0, 0.0};
    EXPECT_LE(shadeError(at(inside), colourOf(facts::coreSphereColour)), tolerance::shadeLevels)
        << at(inside);
    EXPECT_TRUE(at(outside).isBlack()) << at(outside);
    // The cube's front face corners stand out of the sphere, half an edge out.
    const double half = facts::coreCubeEdge / 2.0;
    EXPECT_EQ(at({half - 0.1, half - 0.1, half}), (Pixel{255, 0, 0}));
    EXPECT_EQ(at({-(half - 0.1), -(half - 0.1), half}), (Pixel{255, 0, 0}));
    EXPECT_TRUE(at({half + 0.1, half + 0.1, half}).isBlack()) << at({half + 0.1, half + 0.1, half});
}

TEST_F(SceneTest, EachGroupWearsItsColourAtStart)
{
    const Frame frame = renderFrame(stateAt(0.0f));
    for (int group = 0; group < static_cast<int>(facts::groupColours.size()); ++group) {
        SCOPED_TRACE(testing::Message() << "group " << group);
        // Orbiters are numbered in threes: group 2 has 6, 7 and 8.
        const int first = group * 3;
        // The third orbiter of a group is its colour all through.
        const Pixel third = pixelAt(frame, onScreen(0.0, true, first + 2));
        EXPECT_LE(shadeError(third, groupColour(group)), tolerance::shadeLevels) << third;
        // The first one's torus takes the group colour, chosen after its icosahedron...
        const Pixel torus = pixelAt(
            frame, onScreen(0.0, true, first, {-facts::torusRadius, 0.0, facts::torusTubeRadius}));
        EXPECT_LE(shadeError(torus, groupColour(group)), tolerance::shadeLevels) << torus;
        // ...which still wears the colour of whatever was drawn before it.
        const Color before = group == 0 ? colourOf(facts::coreCubeColour) : groupColour(group - 1);
        const Pixel icosahedron = pixelAt(frame, onScreen(0.0, true, first));
        EXPECT_LE(shadeError(icosahedron, before), tolerance::shadeLevels) << icosahedron;
    }
}

TEST_F(SceneTest, RingTurnsInTheScreenPlaneWithChaosOff)
{
    // At these angles every orbiter has swung back to 2 units in front of its anchor.
    for (const float angle : {45.0f, 90.0f, 135.0f, 315.0f}) {
        SCOPED_TRACE(testing::Message() << "angle " << angle);
        const Frame flat = renderFrame(stateAt(angle, switchedOff({facts::Switch::chaos})));
        const Frame tumbling = renderFrame(stateAt(angle));
        int probedTumbling = 0;
        int movedAway = 0;
        for (int group = 0; group < static_cast<int>(facts::groupColours.size()); ++group) {
            const int orbiter = (group * 3) + 2;
            // A covered centre would say nothing about the ring, so with chaos off a clear view is
            // required rather than skipped.
            ASSERT_TRUE(unobstructed(angle, false, orbiter)) << "group " << group;
            const Pixel seen = pixelAt(flat, onScreen(angle, false, orbiter));
            EXPECT_LE(shadeError(seen, groupColour(group)), tolerance::shadeLevels)
                << "group " << group << ' ' << seen;

            const Pixel notThere = pixelAt(tumbling, onScreen(angle, false, orbiter));
            if (shadeError(notThere, groupColour(group)) > tolerance::shadeLevels) ++movedAway;
            // Tilting can bring one orbiter in front of another, so covered ones are passed over
            // in this picture.
            if (!unobstructed(angle, true, orbiter)) continue;
            ++probedTumbling;
            const Pixel tilted = pixelAt(tumbling, onScreen(angle, true, orbiter));
            EXPECT_LE(shadeError(tilted, groupColour(group)), tolerance::shadeLevels)
                << "chaos, group " << group << ' ' << tilted;
        }
        EXPECT_GE(probedTumbling, 3);
        EXPECT_GE(movedAway, 5) << "chaos mode should tilt the ring out of the screen plane";
    }
}

TEST_F(SceneTest, TrailsStayWhereTheNewFrameDrawsNothing)
{
    const Frame later = renderFrame(stateAt(20.0f));
    // Twice, so that both buffers hold the earlier frame whichever way swapping works.
    renderFrame(stateAt(0.0f));
    const Frame earlier = renderFrame(stateAt(0.0f));
    const Frame trails =
        renderFrame(stateAt(20.0f, switchedOff({facts::Switch::colourClearing})));

    int kept = 0;
    for (std::size_t i = 0; i < trails.pixels().size(); ++i) {
        // Black stands for nothing drawn: where the later frame is black the earlier pixel must
        // remain, elsewhere the later one wins whatever the old depth was, as depth is still
        // cleared.
        const Pixel expected = later.pixels()[i].isBlack() ? earlier.pixels()[i] : later.pixels()[i];
        ASSERT_EQ(trails.pixels()[i], expected) << "pixel " << i;
        if (later.pixels()[i].isBlack() && !earlier.pixels()[i].isBlack()) ++kept;
    }
    EXPECT_GT(kept, 1000) << "the earlier frame should show through in many places";
}

TEST_F(SceneTest, WithNeitherClearOnlyNearerSurfacesShow)
{
    const Frame later = renderFrame(stateAt(20.0f));
    // Read before the next renderFrame, which overwrites the depth buffer.
    const std::vector<float> laterDepth = readDepth();
    renderFrame(stateAt(0.0f));
    const Frame earlier = renderFrame(stateAt(0.0f));
    const std::vector<float> earlierDepth = readDepth();
    const Frame uncleared = renderFrame(stateAt(
        20.0f, switchedOff({facts::Switch::colourClearing, facts::Switch::depthClearing})));

    int hidden = 0;
    for (int y = 0; y < testWindowSize; ++y) {
        for (int x = 0; x < testWindowSize; ++x) {
            // Strictly less, like OpenGL's default depth test: at equal depth the older pixel
            // stays. A later surface at 0.95 over an earlier one at 0.90 is hidden, and one at
            // 0.85 shows.
            const bool nearer = !later.at(x, y).isBlack() &&
                                depthAt(laterDepth, x, y) < depthAt(earlierDepth, x, y);
            const Pixel expected = nearer ? later.at(x, y) : earlier.at(x, y);
            ASSERT_EQ(uncleared.at(x, y), expected) << "at " << x << ", " << y;
            // Only a pixel whose colour differs shows that something was hidden; equal colours
            // would look the same either way.
            if (!nearer && !later.at(x, y).isBlack() && !(later.at(x, y) == earlier.at(x, y))) {
                ++hidden;
            }
        }
    }
    EXPECT_GT(hidden, 100) << "the earlier frame's depth should hide parts of the new one";
}

TEST_F(SceneTest, ClearingDepthChangesNothingWhileColourIsCleared)
{
    for (const float angle : {0.0f, 30.0f, 300.0f}) {
        // A frame a quarter turn on leaves other depth values behind in both runs. Were they kept
        // in the second run, they would hide parts of the new frame and the pictures would differ.
        renderFrame(stateAt(angle + 90.0f));
        const Frame both = renderFrame(stateAt(angle));
        renderFrame(stateAt(angle + 90.0f));
        const Frame colourOnly =
            renderFrame(stateAt(angle, switchedOff({facts::Switch::depthClearing})));
        EXPECT_TRUE(both.pixels() == colourOnly.pixels()) << "angle " << angle;
    }
}

}  // namespace
