// Before Xlib, whose None and Bool macros would break GoogleTest's headers.
#include <gtest/gtest.h>

#include "harness/observation.h"

#include <algorithm>
#include <cmath>

#include "facts/program_facts.h"
#include "facts/tolerances.h"
#include "harness/wait_until.h"

double pixelsPerUnit(int height)
{
    return height /
           (2.0 * facts::eyeDistance * std::tan(facts::radians(facts::fieldOfViewDegrees / 2.0)));
}

int litBetweenCoreAndRing(const Frame& frame)
{
    const double scale = pixelsPerUnit(frame.height());
    const double cx = frame.width() / 2.0;
    const double cy = frame.height() / 2.0;
    int lit = 0;
    for (int y = 0; y < frame.height(); ++y) {
        for (int x = 0; x < frame.width(); ++x) {
            const double r = std::hypot(x + 0.5 - cx, y + 0.5 - cy) / scale;
            if (r > tolerance::coreReach && r < tolerance::ringInnerReach &&
                !frame.at(x, y).isBlack()) {
                ++lit;
            }
        }
    }
    return lit;
}

namespace {

// Whether a pixel, lit enough to tell, is a shade of the colour: its channels in the colour's
// proportions, the brightest shade's clamping allowed for.
bool isShadeOf(const Pixel& pixel, facts::Rgb colour)
{
    const int brightest = std::max({pixel.red, pixel.green, pixel.blue});
    if (brightest < tolerance::hueLeastLevel) return false;
    const double strongest = std::max({colour.red, colour.green, colour.blue});
    const auto near = [&](int channel, double wanted) {
        return std::abs((channel / static_cast<double>(brightest)) - (wanted / strongest)) <=
               tolerance::hueProportion;
    };
    return near(pixel.red, colour.red) && near(pixel.green, colour.green) &&
           near(pixel.blue, colour.blue);
}

}  // namespace

Bearing ringBearingOf(const Frame& frame, facts::Rgb colour)
{
    const double scale = pixelsPerUnit(frame.height());
    const double cx = frame.width() / 2.0;
    const double cy = frame.height() / 2.0;
    double across = 0.0;
    double up = 0.0;
    Bearing bearing;
    for (int y = 0; y < frame.height(); ++y) {
        for (int x = 0; x < frame.width(); ++x) {
            const double dx = x + 0.5 - cx;
            const double dy = cy - (y + 0.5);  // up the screen, as the scene's y
            if (std::hypot(dx, dy) / scale <= tolerance::coreReach ||
                !isShadeOf(frame.at(x, y), colour)) {
                continue;
            }
            across += dx;
            up += dy;
            ++bearing.pixels;
        }
    }
    bearing.degrees = std::atan2(up, across) / facts::radians(1.0);
    return bearing;
}

Observation watch(ProgramRun& run, int captures)
{
    Observation seen;
    Frame previous = run.capture();
    for (int i = 0; i < captures; ++i) {
        // Spread over about a second, and at least one frame apart however slow the frames come,
        // so that a picture that stays the same has been drawn again and not merely not yet.
        pause(0.04);
        // No frame in seconds: the program has stopped drawing, and more captures would only wait.
        if (waitForNewFrames(run, 1, 5.0) == 0 && i > 0) break;
        const Frame frame = run.capture();
        seen.mostLitBetween = std::max(seen.mostLitBetween, litBetweenCoreAndRing(frame));
        seen.leastLitArea = std::min(seen.leastLitArea, frame.countLit());
        seen.mostLitArea = std::max(seen.mostLitArea, frame.countLit());
        const int changed = differingPixels(previous, frame);
        if (changed < 0) break;
        seen.leastChange = std::min(seen.leastChange, changed);
        previous = frame;
    }
    return seen;
}

int waitForNewFrames(ProgramRun& run, int frames, double timeoutSeconds)
{
    return run.waitForNewFrames(frames, timeoutSeconds);
}

int differingPixels(const Frame& a, const Frame& b)
{
    const Likeness likeness = compare(a, b);
    if (!likeness.mismatch.empty()) {
        ADD_FAILURE() << "frames that cannot be compared: " << likeness.mismatch;
        return -1;
    }
    return likeness.differing;
}

bool waitForChangeOfAtLeast(ProgramRun& run, int pixels, double timeoutSeconds)
{
    Frame previous = run.capture();
    bool changed = false;
    waitUntil(
        [&] {
            // No new frame in all that time, or frames that cannot be compared: no change to see.
            if (waitForNewFrames(run, 1, timeoutSeconds) == 0) return true;
            Frame frame = run.capture();
            const int differing = differingPixels(previous, frame);
            changed = differing >= pixels;
            previous = std::move(frame);
            return changed || differing < 0;
        },
        timeoutSeconds * run.patience(), 0.0);
    return changed;
}

bool ringTiltsOutOfTheScreenPlane(ProgramRun& run, double timeoutSeconds)
{
    return waitUntil([&] { return litBetweenCoreAndRing(run.capture()) > 0; },
                     timeoutSeconds * run.patience(), 0.02);
}

Box coreExtent(ProgramRun& run, int captures)
{
    Box box{1 << 30, -1, 1 << 30, -1};
    for (int i = 0; i < captures; ++i) {
        const Frame frame = run.capture();
        const double reach = tolerance::coreReach * pixelsPerUnit(frame.height());
        const double cx = frame.width() / 2.0;
        const double cy = frame.height() / 2.0;
        for (int y = 0; y < frame.height(); ++y) {
            for (int x = 0; x < frame.width(); ++x) {
                if (frame.at(x, y).isBlack() || std::hypot(x + 0.5 - cx, y + 0.5 - cy) > reach) {
                    continue;
                }
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x);
                box.top = std::min(box.top, y);
                box.bottom = std::max(box.bottom, y);
            }
        }
        pause(0.03);
    }
    return box;
}

void expectTitledWindowOfTheProgramsSize(ProgramRun& run)
{
    const Size size = run.size();
    EXPECT_EQ(size.width, facts::windowWidth);
    EXPECT_EQ(size.height, facts::windowHeight);
    EXPECT_EQ(run.title(), facts::windowTitle);
    EXPECT_GT(run.capture().countLit(), tolerance::litPixelsOfTheScene)
        << "the scene should be drawn";
}

void expectCoreRoundAndCentred(ProgramRun& run, int width, int height)
{
    const Frame frame = run.capture();
    ASSERT_EQ(frame.width(), width);
    ASSERT_EQ(frame.height(), height);
    // Over many captures the core turns through its poses, whose widest extents match across and
    // up.
    const Box core = coreExtent(run);
    EXPECT_NEAR(core.width() / core.height(), 1.0, tolerance::coreRoundness)
        << core.width() << " x " << core.height();
    EXPECT_NEAR(core.centreX(), width / 2.0, tolerance::coreCentringPixels);
    EXPECT_NEAR(core.centreY(), height / 2.0, tolerance::coreCentringPixels);
    const double reach = tolerance::coreExtent * pixelsPerUnit(height);
    EXPECT_NEAR(core.height() / 2.0, reach, tolerance::coreExtentShare * reach);
}
