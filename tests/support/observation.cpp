// Before Xlib, whose None and Bool macros would break GoogleTest's headers.
#include <gtest/gtest.h>

#include "support/observation.h"

#include <algorithm>
#include <chrono>
#include <cmath>

double pixelsPerUnit(int height)
{
    return height / (2.0 * 25.0 * std::tan(30.0 * 3.14159265358979323846 / 180.0));
}

int litBetweenCoreAndRing(const Frame& frame)
{
    const double scale = pixelsPerUnit(frame.height);
    const double cx = frame.width / 2.0;
    const double cy = frame.height / 2.0;
    int lit = 0;
    for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x) {
            const double r = std::hypot(x + 0.5 - cx, y + 0.5 - cy) / scale;
            if (r > 4.6 && r < 6.4 && !frame.at(x, y).isBlack()) ++lit;
        }
    }
    return lit;
}

namespace {

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

Observation watch(const RunningProgram& program, int captures)
{
    Observation seen;
    Frame previous = capture(program);
    for (int i = 0; i < captures; ++i) {
        // Spread over about a second, and at least one frame apart however slow the frames come,
        // so that a picture that stays the same has been drawn again and not merely not yet.
        pause(0.04);
        // No frame in seconds: the program has stopped drawing, and more captures would only wait.
        if (waitForNewFrames(program, 1, 5.0) == 0 && i > 0) break;
        const Frame frame = capture(program);
        seen.mostLitBetween = std::max(seen.mostLitBetween, litBetweenCoreAndRing(frame));
        seen.leastLitArea = std::min(seen.leastLitArea, frame.countLit());
        seen.mostLitArea = std::max(seen.mostLitArea, frame.countLit());
        seen.leastChange = std::min(seen.leastChange, countDifferences(previous, frame));
        previous = frame;
    }
    return seen;
}

int waitForNewFrames(const RunningProgram& program, int frames, double timeoutSeconds)
{
    takeDrawnFrames(program);  // those drawn before the call do not count
    int seen = 0;
    const auto start = std::chrono::steady_clock::now();
    while (seen < frames && secondsSince(start) < timeoutSeconds) {
        pause(0.002);
        seen += takeDrawnFrames(program);
    }
    return std::min(seen, frames);
}

bool waitForChangeOfAtLeast(const RunningProgram& program, int pixels, double timeoutSeconds)
{
    Frame previous = capture(program);
    const auto start = std::chrono::steady_clock::now();
    while (secondsSince(start) < timeoutSeconds) {
        waitForNewFrames(program, 1, timeoutSeconds);
        Frame frame = capture(program);
        if (countDifferences(previous, frame) >= pixels) return true;
        previous = std::move(frame);
    }
    return false;
}

bool ringTiltsOutOfTheScreenPlane(const RunningProgram& program, double timeoutSeconds)
{
    const auto start = std::chrono::steady_clock::now();
    while (secondsSince(start) < timeoutSeconds) {
        if (litBetweenCoreAndRing(capture(program)) > 0) return true;
        pause(0.02);
    }
    return false;
}

Box coreExtent(const RunningProgram& program, int captures)
{
    Box box{1 << 30, -1, 1 << 30, -1};
    for (int i = 0; i < captures; ++i) {
        const Frame frame = capture(program);
        const double reach = 4.6 * pixelsPerUnit(frame.height);
        const double cx = frame.width / 2.0;
        const double cy = frame.height / 2.0;
        for (int y = 0; y < frame.height; ++y) {
            for (int x = 0; x < frame.width; ++x) {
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

void expectTitledWindowOf400By400(const RunningProgram& program)
{
    XWindowAttributes attributes{};
    XGetWindowAttributes(program.display, program.window, &attributes);
    EXPECT_EQ(attributes.width, 400);
    EXPECT_EQ(attributes.height, 400);
    char* name = nullptr;
    ASSERT_NE(XFetchName(program.display, program.window, &name), 0);
    EXPECT_STREQ(name, "QMV612 - Skelvane");
    XFree(name);
    EXPECT_GT(capture(program).countLit(), 5000) << "the scene should be drawn";
}

void expectCoreRoundAndCentred(const RunningProgram& program, int width, int height)
{
    const Frame frame = capture(program);
    ASSERT_EQ(frame.width, width);
    ASSERT_EQ(frame.height, height);
    // Over many captures the core turns through its poses, whose widest extents match across and
    // up.
    const Box core = coreExtent(program);
    EXPECT_NEAR(core.width() / core.height(), 1.0, 0.08) << core.width() << " x " << core.height();
    EXPECT_NEAR(core.centreX(), width / 2.0, 3.0);
    EXPECT_NEAR(core.centreY(), height / 2.0, 3.0);
    // The cube's corners reach about 3 units out at the core's depth.
    const double reach = 3.0 * pixelsPerUnit(height);
    EXPECT_NEAR(core.height() / 2.0, reach, 0.35 * reach);
}
