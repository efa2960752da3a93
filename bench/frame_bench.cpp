// Times one frame of the scene against a bare frame (clear and swap) at two window sizes, then
// measures the real program's frame rate and resident memory, and prints one table.

#include <GL/freeglut.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>

#include <X11/Xlib.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "gl/glut_window.h"
#include "harness/child_process.h"
#include "harness/file_descriptor.h"
#include "harness/temporary_folder.h"
#include "render/camera.h"
#include "render/scene.h"
#include "shell/animation_state.h"

#ifndef SKELVANE_EXECUTABLE
#error "SKELVANE_EXECUTABLE and SWAP_COUNTER must name the program and the preloaded counter"
#endif

namespace {

struct Size {
    int width, height;
};

constexpr std::array<Size, 2> sizes{{{400, 400}, {1280, 1024}}};

void resizeTo(Size size)
{
    glutReshapeWindow(size.width, size.height);
    while (glutGet(GLUT_WINDOW_WIDTH) != size.width || glutGet(GLUT_WINDOW_HEIGHT) != size.height) {
        glutMainLoopEvent();
    }
    reshapeView(size.width, size.height);
}

void bareFrame(benchmark::State& state)
{
    resizeTo(sizes.at(static_cast<std::size_t>(state.range(0))));
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glutSwapBuffers();
    }
    glFinish();
}

void sceneFrame(benchmark::State& state)
{
    resizeTo(sizes.at(static_cast<std::size_t>(state.range(0))));
    animationState.angle = 0.0f;
    for (auto _ : state) {
        displayFrame();
        animationState.angle = animationState.angle >= 359.0f ? 0.0f : animationState.angle + 1.0f;
    }
    glFinish();
}

BENCHMARK(bareFrame)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(sceneFrame)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// Keeps each run's time per frame, in seconds, as the console shows it.
class CollectingReporter : public benchmark::ConsoleReporter {
public:
    // Plain text: the output usually goes to a file or a log.
    CollectingReporter() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            seconds.push_back(run.real_accumulated_time / static_cast<double>(run.iterations));
        }
    }
    std::vector<double> seconds;  // bare 400, bare 1280, scene 400, scene 1280
};

struct ProgramRun {
    double framesPerSecond = 0.0;
    double seconds = 0.0;
    long residentAt1000 = 0;
    long residentAt20000 = 0;
    double firstFrameMilliseconds = 0.0;  // from its start to its first buffer swap
};

// Seconds on CLOCK_MONOTONIC, the swap counter's clock.
double monotonicSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Runs the real program with the swap counter preloaded until it has drawn 20,000 frames.
ProgramRun measureProgram()
{
    const TemporaryFolder folder;
    const std::string log = folder.file("swaps.log");
    const FileDescriptor devnull(open("/dev/null", O_WRONLY | O_CLOEXEC));
    const double started = monotonicSeconds();
    ChildProcess program(
        {{SKELVANE_EXECUTABLE}, {"LD_PRELOAD=" SWAP_COUNTER, "SKELVANE_SWAP_LOG=" + log}},
        devnull.get(), -1);
    ProgramRun result;
    double at1000 = 0.0;
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::minutes(10)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        std::ifstream in(log);
        long frames = 0;
        double time = 0.0;
        long resident = 0;
        bool done = false;
        while (in >> frames >> time >> resident) {
            if (frames == 1) result.firstFrameMilliseconds = (time - started) * 1e3;
            if (frames == 1000) {
                at1000 = time;
                result.residentAt1000 = resident;
            }
            if (frames == 20000) {
                result.seconds = time - at1000;
                result.framesPerSecond = 19000.0 / result.seconds;
                result.residentAt20000 = resident;
                done = true;
            }
        }
        if (done) break;
    }
    return result;
}

void printTable(const std::vector<double>& seconds, const ProgramRun& program)
{
    const auto row = [](const char* what, double secondsPerFrame, double bare) {
        std::printf("| %-34s | %10.3f ms | %9.0f | %8.2f |\n", what, secondsPerFrame * 1e3,
                    1.0 / secondsPerFrame, secondsPerFrame / bare);
    };
    std::printf("\nRenderer: %s (%s), %u cores\n\n", glGetString(GL_RENDERER),
                glGetString(GL_VERSION), std::thread::hardware_concurrency());
    std::printf("| %-34s | %13s | %9s | %8s |\n", "frame", "time/frame", "frames/s", "vs bare");
    std::printf("|%s|%s|%s|%s|\n", std::string(36, '-').c_str(), std::string(15, '-').c_str(),
                std::string(11, '-').c_str(), std::string(10, '-').c_str());
    row("bare frame, 400 x 400", seconds[0], seconds[0]);
    row("displayFrame, 400 x 400", seconds[2], seconds[0]);
    row("bare frame, 1280 x 1024", seconds[1], seconds[1]);
    row("displayFrame, 1280 x 1024", seconds[3], seconds[1]);
    if (program.framesPerSecond > 0.0) {
        row("skelvane itself, 400 x 400", 1.0 / program.framesPerSecond, seconds[0]);
        std::printf(
            "\nskelvane ran frames 1,000 to 20,000 in %.1f s. Resident memory: %.1f MiB after "
            "1,000 frames, %.1f MiB after 20,000.\n",
            program.seconds, static_cast<double>(program.residentAt1000) / 1024.0,
            static_cast<double>(program.residentAt20000) / 1024.0);
        std::printf("Its first frame was shown %.0f ms after it was started.\n",
                    program.firstFrameMilliseconds);
    } else {
        std::printf("\nskelvane did not reach 20,000 frames in ten minutes.\n");
    }
}

// For the page's benchmark, which sets its figures beside these: "name value" lines.
void writeFigures(const std::string& path, const ProgramRun& program)
{
    std::ofstream out(path, std::ios::trunc);
    out << "frames_per_second " << program.framesPerSecond << "\n"
        << "first_frame_milliseconds " << program.firstFrameMilliseconds << "\n";
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // --figures=FILE, left by Google Benchmark: where the program's own figures go as well.
    std::string figures;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.rfind("--figures=", 0) == 0) figures = argument.substr(10);
    }
    openWindowLikeTheProgram("skelvane bench", sizes[0].width, sizes[0].height);
    CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // A filtered run shows Google Benchmark's own lines; the table needs all four.
    if (reporter.seconds.size() != 4) return 0;
    const ProgramRun program = measureProgram();
    printTable(reporter.seconds, program);
    if (!figures.empty()) writeFigures(figures, program);
    return 0;
}
