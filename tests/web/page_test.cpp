// What a visitor of the page meets, checked in each browser engine: the page itself, its frames
// against the Linux build's, its keys, its memory, a browser without WebGL and a dense screen.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "facts/program_facts.h"
#include "facts/tolerances.h"
#include "frames/frame_likeness.h"
#include "frames/native_frames.h"
#include "harness/files.h"
#include "harness/observation.h"
#include "harness/temporary_folder.h"
#include "harness/wait_until.h"
#include "web/browser_launcher.h"
#include "web/page_cost.h"
#include "web/page_switches.h"

namespace {

// Holds the page's frames at these counts against the Linux build's frames of the same count; a
// fatal failure ends it, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
void expectFramesLikeTheNativeOnes(PageRun& page, const NativeFrames& native,
                                   const std::vector<int>& counts, const std::string& what,
                                   tolerance::FrameLikeness fidelity)
{
    ASSERT_TRUE(native.failure.empty()) << native.failure;
    for (const int count : counts) {
        page.step(count - page.frameCount());
        const PageFrame shown = page.captureWithCount();
        ASSERT_EQ(shown.frames, count);
        const Frame& expected = native.frames[static_cast<std::size_t>(count - 1)];
        ASSERT_EQ(shown.frame.width(), expected.width());
        ASSERT_EQ(shown.frame.height(), expected.height());
        expectAlike(compare(shown.frame, expected), fidelity,
                    what + "_frame_" + std::to_string(count));
        // The count itself: the frames a degree either side fit worse.
        EXPECT_EQ(bestFit(shown.frame, native, count - 2, count + 2).number, count)
            << "frame " << count << " looks like another count's";
    }
}

// The page's own suite, run in each engine.
class WebPage : public PageSuite {};

TEST_P(WebPage, ShowsTheTitleTheTextsAndTheCanvasAsTheWindowWould)
{
    const auto page = openPage();
    ASSERT_TRUE(page->started()) << page->failure();
    EXPECT_EQ(page->title(), facts::windowTitle);
    // Every title the page has had since its first byte: no other one showed while it loaded.
    EXPECT_EQ(page->evaluate("__skelvaneProbe.titles"), Json::array({facts::windowTitle}));

    // The texts, byte for byte, as what an element of the page holds and shows.
    const Json shownTexts = page->evaluate(
        "Array.from(document.body.querySelectorAll('*')).filter(e => e.children.length === 0"
        " && e.textContent.includes('Instructions')).map(e => [e.textContent,"
        " e.getClientRects().length > 0 && getComputedStyle(e).visibility === 'visible'])");
    ASSERT_TRUE(shownTexts.is_array() && shownTexts.size() == 1u) << shownTexts.dump();
    EXPECT_EQ(shownTexts[0][0], std::string(facts::instructions));
    EXPECT_EQ(shownTexts[0][1], true) << "the texts should be visible";
    EXPECT_EQ(page->standardOutput(), facts::instructions) << "on the console too";

    const Json canvas = page->evaluate(
        "(() => { const c = document.querySelector('canvas'), r = c.getBoundingClientRect();"
        " return [r.width, r.height, c.width, c.height, document.activeElement === c,"
        " document.documentElement.scrollWidth <= innerWidth,"
        " document.documentElement.scrollHeight <= innerHeight]; })()");
    ASSERT_TRUE(canvas.is_array()) << page->lastError();
    EXPECT_EQ(canvas[0], facts::windowWidth) << "CSS pixels across";
    EXPECT_EQ(canvas[1], facts::windowHeight) << "CSS pixels down";
    EXPECT_EQ(canvas[2], facts::windowWidth) << "drawing buffer";
    EXPECT_EQ(canvas[3], facts::windowHeight) << "drawing buffer";
    EXPECT_EQ(canvas[4], true) << "the canvas should have the keyboard once the page is up";
    EXPECT_EQ(canvas[5], true) << "no scroll bar across";
    EXPECT_EQ(canvas[6], true) << "no scroll bar down";
}

TEST_P(WebPage, AnUntitledPageTakesTheProgramsWindowTitle)
{
    // The page's own title hides whether the program titles its window: a copy without it shows.
    const TemporaryFolder copy;
    ASSERT_FALSE(copy.path().empty());
    for (const char* name : {"index.html", "skelvane.js", "skelvane.wasm"}) {
        std::filesystem::copy_file(pageFolder() + "/" + name, copy.file(name));
    }
    std::string page = readFile(copy.file("index.html"));
    const std::regex title("<title>[^<]*</title>");
    ASSERT_TRUE(std::regex_search(page, title));
    page = std::regex_replace(page, title, "");
    std::ofstream(copy.file("index.html"), std::ios::binary | std::ios::trunc) << page;

    PageOptions options = stepped();
    options.folder = copy.path();
    const auto untitled = engine().open(options);
    ASSERT_TRUE(untitled->started()) << untitled->failure();
    EXPECT_EQ(untitled->title(), facts::windowTitle);
}

TEST_P(WebPage, SaysNothingButTheTextsAndWhatEmscriptenSays)
{
    const auto page = openPage();
    ASSERT_TRUE(page->started()) << page->failure();
    page->step(120);
    for (const char key : {'a', 'd', 'c', 'x', 'A', 'D', 'C'}) page->typeCharacter(key);
    page->step(60);
    // Beside emscripten's own notes (browser_launcher.cpp names them).
    EXPECT_EQ(page->standardError(), "") << "page errors, warnings or failed loads";
    EXPECT_EQ(page->standardOutput(), facts::instructions);
    EXPECT_EQ(page->evaluate("__skelvaneProbe.errors"), Json::array());
}

TEST_P(WebPage, FramesAreTheLinuxBuildsFramesOfTheSameCount)
{
    const std::vector<int> counts{1, 2, 30, 91, 200};
    const NativeFrames native = recordNativeFrames(counts.back() + 2);
    const auto page = openPage();
    ASSERT_TRUE(page->started()) << page->failure();
    ASSERT_NO_FATAL_FAILURE(expectFramesLikeTheNativeOnes(*page, native, counts, engine().name(),
                                                          engine().row().fidelity));
}

TEST_P(WebPage, TheWindowDrawsWithTheContextThePageSetUpWhileTheProgramLoaded)
{
    const auto page = openPage();
    ASSERT_TRUE(page->started()) << page->failure();
    const Json requests =
        page->evaluate("__skelvaneProbe.contextRequests.map(r => [r.type, r.attributes, r.given])");
    // The page's own request, then the window's, given the same context.
    ASSERT_TRUE(requests.is_array() && requests.size() == 2u) << requests.dump();
    for (const Json& request : requests) {
        EXPECT_EQ(request[0], "webgl") << requests.dump();
        EXPECT_EQ(request[2], true) << requests.dump();
    }
    // What the context is: the window's buffers, and a drawing buffer kept after it is shown as a
    // desktop window keeps it (else clearing could not be switched off).
    const Json has = page->evaluate("__skelvaneProbe.gl.getContextAttributes()");
    ASSERT_TRUE(has.is_object()) << page->lastError();
    EXPECT_EQ(has.value("depth", false), facts::displayMode.depthBuffer) << has.dump();
    EXPECT_EQ(has.value("alpha", true), facts::displayMode.alpha) << has.dump();
    EXPECT_EQ(has.value("stencil", true), facts::displayMode.stencil) << has.dump();
    EXPECT_EQ(has.value("antialias", true), facts::displayMode.multisample) << has.dump();
    EXPECT_EQ(has.value("preserveDrawingBuffer", false), true) << has.dump();
}

TEST_P(WebPage, AFrameKeepsToItsBudgetOfWebGLCalls)
{
    // Measured: 22,283 calls a frame with one draw a strip (693 draws), 3,246 with each solid's
    // strips joined into one draw (each draw of the emulation costs some thirty calls), 1,898
    // with a uniform sent only when its value changes (Chromium and WebKit; Firefox 1,604).
    constexpr long mostCallsAFrame = 3500;
    // The sphere, the cube, and an icosahedron and two tori for each orbiter: a draw at least each.
    constexpr long leastDrawsAFrame = 2 + (3 * facts::orbiterCount);
    constexpr int frames = 20;
    const auto page = openPage();
    ASSERT_TRUE(page->started()) << page->failure();
    // Past the first frame, which also sets the emulation up.
    page->step(2);
    ASSERT_TRUE(startCountingWebGLCalls(*page)) << page->lastError();
    ASSERT_EQ(page->step(frames), 2 + frames);
    const WebGLCalls calls = takeWebGLCalls(*page);
    const std::string figures = describeAFrame(calls, frames);
    std::cout << engine().name() << ": " << figures << "\n";
    testing::Test::RecordProperty(engine().name() + "_webgl_calls", figures);
    EXPECT_GE(calls.draws(), leastDrawsAFrame * frames) << figures;
    EXPECT_LE(calls.total(), mostCallsAFrame * frames) << figures;
    // The lights and the material sent again only where they change: 13 values a draw else.
    EXPECT_LT(calls.of("uniform4fv"), calls.draws()) << figures;
    // The solids' vertices and indices stay in GL's buffers: a frame uploads nothing (else 66
    // uploads of indices a frame, and 164 with the vertices, for 98 draws).
    EXPECT_EQ(calls.of("bufferSubData") + calls.of("bufferData"), 0) << figures;
}

TEST_P(WebPage, OnADenseScreenTheBufferHasTheScreensPixelsAndTheNativeFrame)
{
    const std::vector<int> counts{1, 45, 120};
    const NativeFrames native = recordNativeFrames(counts.back() + 2, 2);
    SKIP_UNLESS_ON_PAGE(engine(), PageNeed::densityChange);
    // On a screen of density 2 with room for the whole 400 x 400 CSS pixels.
    PageOptions options = stepped();
    options.screen = Screen{1280, 1024, 2.0, false};
    const auto page = engine().open(options);
    ASSERT_TRUE(page->started()) << page->failure();
    const Json canvas = page->evaluate(
        "(() => { const c = document.querySelector('canvas'), r = c.getBoundingClientRect();"
        " return [devicePixelRatio, r.width, r.height, c.width, c.height]; })()");
    ASSERT_TRUE(canvas.is_array()) << page->lastError();
    EXPECT_EQ(canvas[0], 2);
    EXPECT_EQ(canvas[1], facts::windowWidth) << "still 400 CSS pixels across";
    EXPECT_EQ(canvas[2], facts::windowHeight);
    EXPECT_EQ(canvas[3], 2 * facts::windowWidth) << "a drawing buffer of the screen's pixels";
    EXPECT_EQ(canvas[4], 2 * facts::windowHeight);
    ASSERT_NO_FATAL_FAILURE(expectFramesLikeTheNativeOnes(
        *page, native, counts, engine().name() + "_at_scale_2", engine().row().fidelity));
}

TEST_P(WebPage, TurnsOneDegreePerFrameTheBrowserShows)
{
    // The browser's own animation frames, as a visitor's: frames counted against the angle drawn.
    const auto page = engine().open(PageOptions{});
    ASSERT_TRUE(page->started()) << page->failure();
    // The browser's pace: 30 frames a second on SwiftShader here, one or two on two busy cores.
    ASSERT_GE(page->waitForNewFrames(5, 15.0), 5);
    const PageFrame first = page->captureWithCount();
    ASSERT_GE(page->waitForNewFrames(60, 60.0), 60);
    const PageFrame second = page->captureWithCount();
    ASSERT_GT(second.frames, first.frames);
    const NativeFrames native = recordNativeFrames(std::max(second.frames * 3, 400));
    ASSERT_TRUE(native.failure.empty()) << native.failure;
    const int last = static_cast<int>(native.frames.size());
    // Frame n shows the angle of the native n-th frame: n - 1 degrees.
    EXPECT_EQ(bestFit(first.frame, native, 1, last).number, first.frames)
        << "after " << first.frames << " frames";
    EXPECT_EQ(bestFit(second.frame, native, 1, last).number, second.frames)
        << "after " << second.frames << " frames";
}

TEST_P(WebPage, AStormOfKeysChangesNothingButTheSwitches)
{
    // One page takes a storm of keys between two frames, another only the switch keys that the
    // storm flips in the end; from then on both draw the same frames, trails and all.
    const auto storm = openPage();
    const auto plain = openPage();
    ASSERT_TRUE(storm->started()) << storm->failure();
    ASSERT_TRUE(plain->started()) << plain->failure();
    storm->step(40);
    plain->step(40);

    // Three of 'a', four of 'd' and three of 'c' in each round, every other key once; eleven
    // rounds, so that any key that flipped a switch would leave it flipped.
    facts::Switches switches;
    const std::string typed = "aAdDcCxyz019bBeEqQwW.,acdD";
    for (int round = 0; round < 11; ++round) {
        for (const char key : typed) {
            storm->typeCharacter(key);
            switches = facts::afterKey(switches, static_cast<unsigned char>(key));
        }
        for (const Key key : facts::inertKeys) {
            // Not Alt+F4: in a browser, as on a desktop, that closes the window.
            storm->typeKey(key, {});
            // Tab takes the keyboard to the page's switches, as on any page: back to the canvas.
            if (key == Key::tab) storm->evaluate("document.querySelector('canvas').focus()");
        }
    }
    // What the storm leaves must show in the frames: colour clearing off, so that trails pile up.
    ASSERT_FALSE(switches[facts::Switch::colourClearing]);
    for (const facts::SwitchKey& k : facts::switchKeys) {
        if (switches[k.flips] != facts::Switches{}[k.flips]) plain->typeCharacter(k.lower);
    }

    storm->step(1);
    plain->step(1);
    const Frame trailsFrom = storm->capture();
    ASSERT_NO_FATAL_FAILURE(expectTheSameFrames(*storm, *plain, {1, 10, 60}));
    // Both equal, and both left as the switches say: trails pile up, the ring lies flat.
    EXPECT_GT(storm->capture().countLit(), trailsFrom.countLit() * tolerance::trailsGrowth)
        << "colour clearing is off";
    EXPECT_TRUE(storm->isRunning());
}

TEST_P(WebPage, TheWasmHeapStaysFlatOverHundredsOfFrames)
{
    const auto page = openPage();
    ASSERT_TRUE(page->started()) << page->failure();
    // The wasm memory cannot grow in this build, so a leak there shows as the heap's top moving
    // up: a block too large for any free space left lands just after one taken before the frames,
    // or beyond what the frames took.
    constexpr double blockBytes = 1 << 20;
    const std::string freshBlock =
        "Module._malloc(" + std::to_string(static_cast<int>(blockBytes)) + ")";
    page->step(100);
    const Json blockBefore = page->evaluate(freshBlock);
    ASSERT_TRUE(blockBefore.is_number()) << page->lastError();
    // 600 frames: malloc's smallest block is 16 bytes, so even the least leak a frame would move
    // the top by 9,600 bytes; more frames would only cost time on a slow renderer.
    for (int i = 0; i < 6; ++i) page->step(100);
    const Json blockAfter = page->evaluate(freshBlock);
    ASSERT_TRUE(blockAfter.is_number()) << page->lastError();
    const double blockMoved = blockAfter.get<double>() - blockBefore.get<double>() - blockBytes;
    std::cout << engine().name() << ", over 600 frames: a fresh block " << blockMoved
              << " bytes beyond the last; wasm memory "
              << page->evaluate("__skelvaneProbe.memory.buffer.byteLength").dump() << " bytes\n";
    // Measured: the block lands 8 bytes beyond the last.
    EXPECT_GT(blockAfter.get<double>(), 0.0) << "the wasm heap is full";
    EXPECT_LT(blockMoved, 1024.0) << "the wasm heap grew";
}

TEST_P(WebPage, TheJavaScriptHeapStaysFlatOverThousandsOfFrames)
{
    SKIP_UNLESS_ON_PAGE(engine(), PageNeed::javaScriptHeap);
    const auto page = openPage();
    ASSERT_TRUE(page->started()) << page->failure();
    page->step(300);
    const std::optional<double> heapBefore = page->javaScriptHeap();
    if (!heapBefore) FAIL() << page->lastError();
    // 3,000 frames: a leak of 22 bytes a frame must outgrow what the heap grows by of itself.
    for (int i = 0; i < 10; ++i) page->step(300);
    const std::optional<double> heapAfter = page->javaScriptHeap();
    if (!heapAfter) FAIL() << page->lastError();
    std::cout << engine().name() << ", over 3000 frames: JavaScript heap " << *heapBefore << " -> "
              << *heapAfter << " bytes\n";
    // Measured: the JavaScript heap grows some 12 KB over the 3000 frames.
    EXPECT_LT(*heapAfter - *heapBefore, 64.0 * 1024) << "the JavaScript heap grew";
}

TEST_P(WebPage, WithoutWebGLThePageSaysSo)
{
    PageOptions options = stepped();
    options.webgl = false;
    const auto page = engine().open(options);
    EXPECT_FALSE(page->started());
    const Json shown = page->evaluate("document.body.innerText");
    ASSERT_TRUE(shown.is_string()) << page->lastError();
    const std::string raised = page->standardError();
    EXPECT_NE(shown.get<std::string>().find("WebGL"), std::string::npos)
        << "the page shows: " << shown.get<std::string>() << "\nit raised: " << raised;
    // Said, not raised (WebKitGTK without WebGL once made emscripten raise a ReferenceError).
    EXPECT_EQ(raised.find("Error"), std::string::npos) << raised;
    EXPECT_EQ(page->title(), facts::windowTitle);
    // Nothing offers to work what does not run.
    const Json controls = page->evaluate(
        "Array.from(document.querySelectorAll('#controls button')).map(b => b.disabled)");
    ASSERT_TRUE(controls.is_array()) << page->lastError();
    EXPECT_EQ(controls, Json(std::vector<bool>(facts::switchKeys.size() + 1, true)))
        << "the switches and the pause are disabled";
}

TEST_P(WebPage, LeavesNoBrowserOrServerRunning)
{
    // The program's own page, drawing, let go as a failing test lets it go.
    ASSERT_NO_FATAL_FAILURE(expectTheRunEndsEveryProcess(openPage(), Ending::letGo));
}

INSTANTIATE_TEST_SUITE_P(Browsers, WebPage, testing::ValuesIn(browsers()), browserName);

}  // namespace
