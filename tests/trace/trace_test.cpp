// Everything the running program hands OpenGL and the toolkit, as apitrace records it, held call
// by call against the test's own model of what the program is meant to do (model.h). The shim
// preloaded beside apitrace's tracer (toolkit_brackets.cpp) marks each toolkit call and each
// handler run: what lies inside a toolkit bracket is the toolkit's own, everything else is the
// program's and must be exactly what the model says, call for call, whatever its name.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <fcntl.h>

#include <string>
#include <utility>
#include <vector>

#include "facts/program_facts.h"
#include "harness/child_process.h"
#include "harness/native_launcher.h"
#include "harness/temporary_folder.h"
#include "harness/wait_until.h"
#include "trace/marker_protocol.h"
#include "trace/model.h"
#include "trace/walk.h"

#if !defined(APITRACE_GLXTRACE) || !defined(TOOLKIT_BRACKETS)
#error "APITRACE_GLXTRACE and TOOLKIT_BRACKETS must name apitrace's tracer and the shim"
#endif

namespace {

using marker::HandlerCounts;

// Given on the program's command line, which freeglut leaves alone.
constexpr const char* ignoredArgument = "an-argument-the-toolkit-ignores";

constexpr std::size_t countsSize = 4096;

// The built program run traced: its folder, with the trace and the handler counts, and the
// program, all gone on every way out of the test.
class TracedRun {
public:
    TracedRun()
    {
        if (folder_.path().empty()) return;
        const FileDescriptor fd(open(countsPath().c_str(), O_RDWR | O_CREAT | O_EXCL, 0600));
        if (fd.isOpen() && ftruncate(fd.get(), countsSize) == 0) {
            void* memory = mmap(nullptr, countsSize, PROT_READ, MAP_SHARED, fd.get(), 0);
            if (memory != MAP_FAILED) counts_ = static_cast<const HandlerCounts*>(memory);
        }
    }

    ~TracedRun()
    {
        program.reset();
        if (counts_ != nullptr) munmap(const_cast<HandlerCounts*>(counts_), countsSize);
    }

    TracedRun(const TracedRun&) = delete;
    TracedRun& operator=(const TracedRun&) = delete;
    TracedRun(TracedRun&&) = delete;
    TracedRun& operator=(TracedRun&&) = delete;

    [[nodiscard]] bool ready() const { return counts_ != nullptr; }
    [[nodiscard]] std::string tracePath() const { return folder_.file("skelvane.trace"); }
    [[nodiscard]] std::string countsPath() const { return folder_.file("handler-counts"); }

    // The program runs at most this many frames, so that a run the test does not end stays small.
    void start(int frameLimit)
    {
        Options options;
        // The whole command line goes to the toolkit, here with an argument it ignores.
        options.arguments = {ignoredArgument};
        program = builtProgram().startX(
            options, {},
            {
                std::string("LD_PRELOAD=") + APITRACE_GLXTRACE + ":" + TOOLKIT_BRACKETS,
                "TRACE_FILE=" + tracePath(),
                std::string(marker::countersVariable) + "=" + countsPath(),
                std::string(marker::frameLimitVariable) + "=" + std::to_string(frameLimit),
            });
    }

    [[nodiscard]] long count(long HandlerCounts::*which) const
    {
        return __atomic_load_n(&(counts_->*which), __ATOMIC_ACQUIRE);
    }

    // Waits until a handler has run `atLeast` times in all, however slowly, as long as it keeps
    // running: false if the program ends or the handler stops for `stallSeconds`.
    [[nodiscard]] bool waitFor(long HandlerCounts::*which, long atLeast,
                               double stallSeconds = 15.0) const
    {
        for (long last = count(which); last < atLeast; last = count(which)) {
            const bool moved =
                waitUntil([&] { return count(which) != last || !program->isRunning(); },
                          stallSeconds * program->patience());
            if (!moved || !program->isRunning()) return count(which) >= atLeast;
        }
        return true;
    }

private:
    TemporaryFolder folder_;
    const HandlerCounts* counts_ = nullptr;

public:
    std::unique_ptr<XRun> program;  // after the folder, so that it ends first
};

TEST(Trace, EveryCallTheProgramMakesIsTheModelledOne)
{
    ASSERT_EQ(access(APITRACE_GLXTRACE, R_OK), 0)
        << APITRACE_GLXTRACE << ": is apitrace installed?";
    TracedRun run;
    ASSERT_TRUE(run.ready()) << "no folder for the trace";
    // A few hundred frames make the whole run; anything far past that is a run gone astray.
    run.start(1000);
    ASSERT_TRUE(run.program->started()) << run.program->failure();
    ASSERT_TRUE(run.waitFor(&HandlerCounts::display, 10)) << "the program draws no frames";

    // Each switch flipped by its lower-case key and back by its upper-case one, last first, with
    // the keys that do nothing between, each followed by frames drawn with the switches it leaves.
    std::string keys(facts::inertCharacters);
    for (const facts::SwitchKey& k : facts::switchKeys) {
        keys.insert(keys.begin(), k.lower);
        keys.push_back(k.upper);
    }
    for (std::size_t i = 0; i < keys.size(); ++i) {
        run.program->typeCharacter(keys[i]);
        ASSERT_TRUE(run.waitFor(&HandlerCounts::keyboard, static_cast<long>(i) + 1))
            << "key '" << keys[i] << "' never reached the key handler";
        ASSERT_TRUE(run.waitFor(&HandlerCounts::display, run.count(&HandlerCounts::display) + 5));
    }
    ASSERT_TRUE(run.waitFor(&HandlerCounts::idle, 370)) << "the angle should pass a full turn";
    // An aspect that is not a whole number: 1.75.
    const long reshapes = run.count(&HandlerCounts::reshape);
    ASSERT_TRUE(run.program->resize({700, 400}));
    ASSERT_TRUE(run.waitFor(&HandlerCounts::reshape, reshapes + 1)) << "no reshape to 700 x 400";
    ASSERT_TRUE(run.waitFor(&HandlerCounts::display, run.count(&HandlerCounts::display) + 5));
    ASSERT_EQ(run.program->close(), ExitStatus::exitedWith(0));

    Model model;
    TraceWalk walk(model);
    const ExitStatus dumped =
        forEachOutputLine({{"apitrace", "dump", "--color=never", run.tracePath()}, {}},
                          [&walk](const std::string& line) { walk.line(line); });
    const std::string error = walk.finish();
    ASSERT_EQ(firstDifference(walk.startUp(),
                              expectedStartUp(builtProgram().executable(), ignoredArgument)),
              "")
        << "start-up, in main";
    ASSERT_EQ(error, "");
    ASSERT_EQ(dumped, ExitStatus::exitedWith(0)) << "apitrace could not dump the whole trace";
    EXPECT_EQ(model.keys, std::vector<unsigned>(keys.begin(), keys.end()))
        << "the key handler should see each key typed, once";
    EXPECT_EQ(model.sizes, (std::vector<std::pair<int, int>>{{400, 400}, {700, 400}}));
    EXPECT_GE(model.idles, 370);
}

}  // namespace
