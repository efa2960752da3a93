// Run by scripts/bench: the page in a headless browser under the browser's own animation frames,
// its figures beside the native program's, pair by pair: frames a second, the first frame, the
// work of one frame, and a bare WebGL page's first frame beside the page's; then the WebGL calls
// of a frame and the page's download, gzip-compressed.
//   page_bench [--engine=NAME] [--native=FILE]
// NAME is an engine of the tests' table (web/engines.cpp), in any case; without it, every engine
// in turn.
// Firefox and WebKitGTK draw WebGL only with an X display: run it under one (scripts/bench does).
// FILE holds frame_bench's figures for the program itself (frame_bench --figures=FILE).

#include <sched.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <exception>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "harness/temporary_folder.h"
#include "harness/wait_until.h"
#include "web/browser_launcher.h"
#include "web/page_cost.h"

namespace {

constexpr double warmUpSeconds = 2.0;
constexpr double measuredSeconds = 10.0;
constexpr int countedFrames = 60;
// Fresh pages whose first frame is timed: the median of them is printed.
constexpr int firstFrameLoads = 5;

// The page as a visitor's browser opens it, on a machine of as many cores as this process may run
// on (scripts/bench gives it two).
PageOptions visitorsBrowser()
{
    PageOptions options;
    cpu_set_t usable;
    options.cpusOnline = sched_getaffinity(0, sizeof usable, &usable) == 0 ? CPU_COUNT(&usable) : 0;
    return options;
}

std::string lowerCase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

double median(std::vector<double> values)
{
    if (values.empty()) return 0.0;
    std::nth_element(values.begin(), values.begin() + static_cast<long>(values.size() / 2),
                     values.end());
    return values[values.size() / 2];
}

std::string text(const Json& value, const std::string& otherwise)
{
    return value.is_string() ? value.get<std::string>() : otherwise;
}

// frame_bench's "name value" lines.
std::map<std::string, double> readFigures(const std::string& path)
{
    std::map<std::string, double> figures;
    std::ifstream in(path);
    std::string name;
    double value = 0.0;
    while (in >> name >> value) figures[name] = value;
    return figures;
}

// From the page being asked for to the end of the first pass of its loop: in a fresh browser, and
// the page opened again in the same one after a blank page; and how long getContext took of it.
struct FirstFrames {
    std::vector<double> fresh;
    std::vector<double> freshContexts;
    std::vector<double> again;
    std::vector<double> againContexts;
};

struct PageFigures {
    std::string engine;
    std::string browser;
    std::string renderer;
    double framesPerSecond = 0.0;
    int framesShown = 0;
    double passMilliseconds = 0.0;
    std::size_t passes = 0;
    FirstFrames page;
    // The least a page can take to its first WebGL frame in this browser: a context, then one
    // animation frame that clears it.
    FirstFrames barePage;
    WebGLCalls calls;
    int callFrames = 0;
    long gzipped = 0;
};


bool measureRunning(const BrowserLauncher& engine, PageFigures& figures)
{
    const std::unique_ptr<PageRun> page = engine.open(visitorsBrowser());
    if (!page->started()) {
        std::fprintf(stderr, "page_bench: %s\n", page->failure().c_str());
        return false;
    }
    pause(warmUpSeconds);
    const int passesBefore = page->evaluate("__skelvaneProbe.passMilliseconds.length").get<int>();
    const int framesBefore = page->frameCount();
    const auto start = Clock::now();
    pause(measuredSeconds);
    const int framesAfter = page->frameCount();
    const double seconds = secondsSince(start);
    const Json passes = page->evaluate("__skelvaneProbe.passMilliseconds.slice(" +
                                       std::to_string(passesBefore) + ")");
    const std::vector<double> costs = passes.get<std::vector<double>>();
    if (costs.empty()) {
        std::fprintf(stderr, "page_bench: no loop pass was timed\n");
        return false;
    }
    figures.framesShown = framesAfter - framesBefore;
    figures.framesPerSecond = figures.framesShown / seconds;
    figures.passMilliseconds = median(costs);
    figures.passes = costs.size();

    // The calls cost time of their own: counted after the frames were timed.
    if (!startCountingWebGLCalls(*page)) {
        std::fprintf(stderr, "page_bench: cannot count WebGL calls: %s\n",
                     page->lastError().c_str());
        return false;
    }
    const int countedFrom = page->frameCount();
    if (page->waitForNewFrames(countedFrames, 120.0) < countedFrames) {
        std::fprintf(stderr, "page_bench: the page drew fewer than %d frames while counted\n",
                     countedFrames);
        return false;
    }
    figures.calls = takeWebGLCalls(*page);
    figures.callFrames = page->frameCount() - countedFrom;

    figures.renderer =
        text(page->evaluate("(() => { const gl = __skelvaneProbe.gl, info = "
                            "gl.getExtension('WEBGL_debug_renderer_info');"
                            " return info ? gl.getParameter(info.UNMASKED_RENDERER_WEBGL) : "
                            "gl.getParameter(gl.RENDERER); })()"),
             "an unknown renderer");
    // As the driver names it (WebKitGTK's user agent says Safari's version, not its own).
    figures.browser = page->browserVersion().empty() ? engine.name() : page->browserVersion();
    return true;
}

// The page's first frame and its getContext, once the page has drawn it: false if it has not.
bool readFirstFrame(PageRun& page, std::vector<double>& frames, std::vector<double>& contexts)
{
    const Json first = page.evaluate(
        "__skelvaneProbe.firstFrameMilliseconds === null ? null : [__skelvaneProbe"
        ".firstFrameMilliseconds, __skelvaneProbe.contextRequests.map(r => r.milliseconds)"
        ".reduce((a, b) => a + b, 0)]");
    if (!first.is_array()) return false;
    frames.push_back(first[0].get<double>());
    contexts.push_back(first[1].get<double>());
    return true;
}

// In a fresh browser, then opened again in it: the page in the folder, pageFolder()'s if "".
void measureFirstFrame(const BrowserLauncher& engine, const std::string& folder,
                       FirstFrames& figures)
{
    PageOptions options = visitorsBrowser();
    options.folder = folder;
    const std::unique_ptr<PageRun> page = engine.open(options);
    if (!page->started()) return;
    waitUntil([&] { return readFirstFrame(*page, figures.fresh, figures.freshContexts); }, 60.0,
              0.01);
    // Opened again: the browser has set up WebGL once already, as a visitor's usually has.
    // By way of a blank page, so that the time is not the old page's going too.
    const Json address = page->evaluate("location.href");
    if (!address.is_string()) return;
    page->evaluate("location.href = 'about:blank'; true");
    waitUntil(
        [&] {
            const Json blank = page->evaluate("location.href === 'about:blank'");
            return blank.is_boolean() && blank.get<bool>();
        },
        60.0, 0.01);
    pause(1.0);
    page->evaluate("location.href = " + Json(address).dump() + "; true");
    waitUntil(
        [&] {
            const Json back = page->evaluate("location.href !== 'about:blank'");
            return back.is_boolean() && back.get<bool>() &&
                   readFirstFrame(*page, figures.again, figures.againContexts);
        },
        60.0, 0.01);
}

// A figure to so many decimals, with its unit; "" for none measured.
std::string figure(double value, int decimals, const std::string& unit = "")
{
    if (value <= 0.0) return "";
    std::ostringstream shown;
    shown.precision(decimals);
    shown << std::fixed << value << unit;
    return shown.str();
}

void printTable(const PageFigures& page, const std::map<std::string, double>& native)
{
    const auto nativeFigure = [&native](const std::string& name) {
        const auto found = native.find(name);
        return found == native.end() ? 0.0 : found->second;
    };
    const auto row = [](const std::string& what, const std::string& onThePage,
                        const std::string& itself) {
        std::printf("| %-26s | %17s | %15s |\n", what.c_str(), onThePage.c_str(), itself.c_str());
    };
    const double nativeFramesPerSecond = nativeFigure("frames_per_second");
    const std::string nativeFirstFrame = figure(nativeFigure("first_frame_milliseconds"), 0, " ms");
    std::printf("\n| %-26s | %17s | %15s |\n", "400 x 400", ("the page, " + page.engine).c_str(),
                "skelvane itself");
    std::printf("|%s|%s|%s|\n", std::string(28, '-').c_str(), std::string(19, '-').c_str(),
                std::string(17, '-').c_str());
    row("frames/s", figure(page.framesPerSecond, 0), figure(nativeFramesPerSecond, 0));
    row("first frame after", figure(median(page.page.fresh), 0, " ms"), nativeFirstFrame);
    row("  of it getContext", figure(median(page.page.freshContexts), 0, " ms"), "");
    row("  a bare WebGL page's", figure(median(page.barePage.fresh), 0, " ms"), "");
    row("first frame, opened again", figure(median(page.page.again), 0, " ms"), nativeFirstFrame);
    row("  of it getContext", figure(median(page.page.againContexts), 0, " ms"), "");
    row("  a bare WebGL page's", figure(median(page.barePage.again), 0, " ms"), "");
    row("one frame's work", figure(page.passMilliseconds, 1, " ms"),
        nativeFramesPerSecond > 0.0 ? figure(1e3 / nativeFramesPerSecond, 1, " ms") : "");
    const int frames = std::max(page.callFrames, 1);
    row("WebGL calls a frame", withThousands(page.calls.total() / frames), "");
    row("draws a frame", withThousands(page.calls.draws() / frames), "");
    row("download, gzip -9", withThousands(page.gzipped) + " bytes", "");

    std::printf(
        "\nThe page in %s, drawing with %s: %d frames shown in %.0f s of the browser's own "
        "animation frames; the first frame is the median of %zu fresh browsers, from the page "
        "being asked for to the end of the first pass of the program's loop, then of the page "
        "opened again in each browser (%zu); a bare WebGL page's, the same for a page that only "
        "gets its context and clears it in one animation frame (%zu and %zu), a browser of its "
        "own after each of the page's; one frame's work is the median of %zu passes of the loop "
        "(display and idle handlers) as the page's JavaScript "
        "timed them (to 0.1 ms), the program's its time per frame; the calls were counted over "
        "%d frames. The program itself: frame_bench's figures above.\n",
        page.browser.c_str(), page.renderer.c_str(), page.framesShown, measuredSeconds,
        page.page.fresh.size(), page.page.again.size(), page.barePage.fresh.size(),
        page.barePage.again.size(), page.passes, page.callFrames);
}

int measure(const BrowserLauncher* engine, const std::string& nativeFile)
{
    PageFigures figures;
    figures.engine = engine->name();
    for (const char* name : pageFiles) {
        const long bytes = gzippedBytes(pageFolder() + "/" + name);
        if (bytes < 0) {
            std::fprintf(stderr, "page_bench: cannot compress %s/%s\n", pageFolder().c_str(), name);
            return 1;
        }
        figures.gzipped += bytes;
    }
    if (!measureRunning(*engine, figures)) return 1;
    const TemporaryFolder bare;
    std::ofstream(bare.file("index.html"), std::ios::binary) << pageScript("bare_page.html");
    // Taken in turns, so that a machine growing busier or quieter weighs on both alike.
    for (int load = 0; load < firstFrameLoads; ++load) {
        measureFirstFrame(*engine, "", figures.page);
        measureFirstFrame(*engine, bare.path(), figures.barePage);
    }
    printTable(figures,
               nativeFile.empty() ? std::map<std::string, double>{} : readFigures(nativeFile));
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string engine;
    std::string native;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.rfind("--engine=", 0) == 0) {
            engine = argument.substr(9);
        } else if (argument.rfind("--native=", 0) == 0) {
            native = argument.substr(9);
        } else {
            std::fprintf(stderr, "usage: page_bench [--engine=NAME] [--native=FILE]\n");
            return 2;
        }
    }
    std::vector<const BrowserLauncher*> measured;
    for (const BrowserLauncher* launcher : browsers()) {
        if (engine.empty() || lowerCase(launcher->name()) == lowerCase(engine)) {
            measured.push_back(launcher);
        }
    }
    if (measured.empty()) {
        std::fprintf(stderr, "page_bench: no engine %s\n", engine.c_str());
        return 2;
    }
    try {
        for (const BrowserLauncher* launcher : measured) {
            const int status = measure(launcher, native);
            if (status != 0) return status;
        }
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "page_bench: %s\n", error.what());
        return 1;
    }
}
