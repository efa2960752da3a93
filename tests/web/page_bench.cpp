// Run by scripts/bench: the page in the same headless Chromium as the web tests, under the
// browser's own animation frames. Prints the frames it shows a second, the median time of one pass
// of the program's loop (the display handler, then the idle handler's degree), and the renderer.

#include <algorithm>
#include <cstdio>
#include <exception>
#include <vector>

#include "harness/wait_until.h"
#include "web/browser_launcher.h"

namespace {

constexpr double warmUpSeconds = 2.0;
constexpr double measuredSeconds = 10.0;

int measure()
{
    PageRun page(PageOptions{});
    if (!page.started()) {
        std::fprintf(stderr, "page_bench: %s\n", page.failure().c_str());
        return 1;
    }
    pause(warmUpSeconds);
    const int passesBefore = page.evaluate("__skelvaneProbe.passMilliseconds.length").get<int>();
    const int framesBefore = page.frameCount();
    const auto start = Clock::now();
    pause(measuredSeconds);
    const int framesAfter = page.frameCount();
    const double seconds = secondsSince(start);
    const Json passes = page.evaluate("__skelvaneProbe.passMilliseconds.slice(" +
                                      std::to_string(passesBefore) + ")");
    std::vector<double> costs = passes.get<std::vector<double>>();
    if (costs.empty()) {
        std::fprintf(stderr, "page_bench: no loop pass was timed\n");
        return 1;
    }
    std::nth_element(costs.begin(), costs.begin() + static_cast<long>(costs.size() / 2),
                     costs.end());
    const double median = costs[costs.size() / 2];
    const Json renderer = page.evaluate(
        "(() => { const gl = __skelvaneProbe.gl, info = "
        "gl.getExtension('WEBGL_debug_renderer_info');"
        " return info ? gl.getParameter(info.UNMASKED_RENDERER_WEBGL) : "
        "gl.getParameter(gl.RENDERER);"
        " })()");
    std::printf("| the page in %s, 400 x 400 | %9.3f ms | %9.0f |          |\n",
                page.browserVersion().c_str(), median,
                (framesAfter - framesBefore) / seconds);
    std::printf(
        "\nThe page: %d frames shown in %.1f s; the time is the median of %zu passes of the "
        "program's loop (display handler and idle handler), as the page's JavaScript "
        "timed them (to 0.1 ms), drawing with %s.\n",
        framesAfter - framesBefore, seconds, costs.size(),
        renderer.is_string() ? renderer.get<std::string>().c_str() : "an unknown renderer");
    return 0;
}

}  // namespace

int main()
{
    try {
        return measure();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "page_bench: %s\n", error.what());
        return 1;
    }
}
