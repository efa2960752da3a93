// The program in a real Wayland session, as a user of a Wayland desktop runs it, built here and as
// its package installs it: it draws there the frames it draws under Xvfb, as the compositor's
// own screenshot shows them, takes its keys through Xwayland, is known to the compositor by its
// class and its process, and a close from the compositor ends it with status 0.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "facts/program_facts.h"
#include "facts/tolerances.h"
#include "frames/frame_likeness.h"
#include "harness/temporary_folder.h"
#include "harness/wait_until.h"
#include "packaging/package_launcher.h"
#include "wayland/sway_session.h"

namespace {

namespace fs = std::filesystem;

// How long the program's window may take to show, and the program to end once closed, and the
// trails to pile up, each times the machine's patience.
constexpr double windowSeconds = 30.0;
constexpr double endSeconds = 15.0;
constexpr double trailsSeconds = 15.0;

// Which program runs in the session.
struct ProgramCase {
    const char* name;
    bool installed;  // the package's, unpacked, else the one built here
};

// NOLINTNEXTLINE(readability-identifier-naming): the name GoogleTest looks for.
void PrintTo(const ProgramCase& c, std::ostream* out)
{
    *out << c.name;
}

const std::vector<ProgramCase> programCases{{"built_program", false},
                                            {"installed_package", true}};

class WaylandSession : public testing::TestWithParam<ProgramCase> {
protected:
    void SetUp() override
    {
        std::vector<std::string> kept;
        std::string program = BUILT_PROGRAM;
        if (GetParam().installed) {
            // Where the session's user, and its /tmp, still find it.
            fs::permissions(unpacked_.path(), fs::perms::owner_all | fs::perms::group_read |
                                                  fs::perms::group_exec | fs::perms::others_read |
                                                  fs::perms::others_exec);
            program = (unpackPackage(unpacked_.path()) / "bin/skelvane").string();
            kept.push_back(unpacked_.path());
        }
        session_ = std::make_unique<SwaySession>(kept);
        if (session_->impossibleHere()) GTEST_SKIP() << session_->failure();
        ASSERT_TRUE(session_->ready()) << session_->failure();
        program_ = session_->start(program);
        ASSERT_TRUE(program_->started());
        window_ = session_->windowOf(program_->pid(), windowSeconds);
        ASSERT_TRUE(window_.is_object())
            << "the compositor shows no window of the program; " << session_->whatTheySaid();
    }

    SwaySession& session() { return *session_; }
    ChildProcess& program() { return *program_; }
    [[nodiscard]] const Json& window() const { return window_; }

private:
    TemporaryFolder unpacked_;
    std::unique_ptr<SwaySession> session_;
    std::unique_ptr<ChildProcess> program_;  // after the session, so that it ends first
    Json window_;
};

TEST_P(WaylandSession, TheCompositorShowsTheFramesItDrawsUnderXvfb)
{
    const Json& rect = window()["rect"];
    EXPECT_EQ(rect["width"], facts::windowWidth);
    EXPECT_EQ(rect["height"], facts::windowHeight);
    // A whole turn of the Linux build's frames under Xvfb; the compositor's shots taken a while
    // apart, each one of them, pixel for pixel.
    const NativeRecording native(360);
    ASSERT_EQ(native.failure(), "");
    for (int shot = 0; shot < 3; ++shot) {
        SCOPED_TRACE("shot " + std::to_string(shot + 1));
        const Frame shown = session().screenshot(rect);
        ASSERT_FALSE(shown.empty()) << "grim took no screenshot";
        const BestFit best = bestFit(shown, native, 1, native.count());
        EXPECT_EQ(best.likeness.differing, 0) << "best against frame " << best.number << ": "
                                              << describe(best.likeness);
        pause(0.2);
    }
}

TEST_P(WaylandSession, ItsKeysReachItThroughXwayland)
{
    const Json& rect = window()["rect"];
    const int before = session().screenshot(rect).countLit();
    ASSERT_GT(before, tolerance::litPixelsOfTheScene);
    // Colour clearing off: the frames pile up as trails.
    ASSERT_TRUE(session().type("a"));
    EXPECT_TRUE(waitUntil(
        [&] {
            return session().screenshot(rect).countLit() > before * tolerance::trailsGrowth;
        },
        trailsSeconds * machinePatience(), 0.1))
        << "no trails after the key";
}

TEST_P(WaylandSession, TheCompositorKnowsItByItsClassAndItsProcess)
{
    const Json& properties = window()["window_properties"];
    EXPECT_EQ(properties.value("class", ""), facts::windowClass) << window().dump(2);
    EXPECT_EQ(properties.value("instance", ""), facts::windowInstance);
    EXPECT_EQ(properties.value("title", ""), facts::windowTitle);
    EXPECT_EQ(window()["pid"], program().pid());
    EXPECT_EQ(window()["shell"], "xwayland");
}

TEST_P(WaylandSession, ClosedFromTheCompositorItEndsWithStatusZero)
{
    ASSERT_TRUE(session().close(program().pid()));
    EXPECT_EQ(program().waitForExit(endSeconds * machinePatience()), ExitStatus::exitedWith(0));
    EXPECT_EQ(session().standardOutput(), facts::instructions);
}

INSTANTIATE_TEST_SUITE_P(Programs, WaylandSession, testing::ValuesIn(programCases),
                         [](const testing::TestParamInfo<ProgramCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
