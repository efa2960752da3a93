// The harness's own parts, on commands that are not the program, so that a fault in them shows
// as itself and not as a fault of the program.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "harness/child_process.h"
#include "harness/files.h"
#include "harness/frame.h"
#include "harness/observation.h"
#include "harness/temporary_folder.h"
#include "harness/wait_until.h"

namespace {

namespace fs = std::filesystem;

TEST(ShellQuoted, HandsTheShellEveryPathAsOneWordUnchanged)
{
    const TemporaryFolder folder;
    // Each name holds something that the shell would split, expand or interpret if it were not
    // quoted, save the plain one.
    for (const std::string name : {"plain", "with space", "it's", "'quoted'", "a\"b", "$HOME",
                                   "back\\slash", "semi;colon", "`tick`"}) {
        SCOPED_TRACE(name);
        const fs::path path = folder.file(name);
        // The shell creates the file and readFile opens it by the unquoted path, so a name changed
        // on the way would read back as empty instead of "x".
        const CommandResult made = runCommand("printf x > " + shellQuoted(path));
        EXPECT_EQ(made.status, ExitStatus::exitedWith(0)) << made.output;
        EXPECT_EQ(readFile(path), "x");
        // Given several words, printf reuses %s and joins them: a split "with space" would come
        // back as "withspace" and differ from the path.
        const CommandResult echoed = runCommand("printf %s " + shellQuoted(path));
        EXPECT_EQ(echoed.output, path.string());
    }
}

TEST(TemporaryFolder, LivesUnderTmpdirAndGoesWithEverythingInIt)
{
    const TemporaryFolder base;
    const char* saved = std::getenv("TMPDIR");
    // Copied, because the setenv below may invalidate the string that getenv returned.
    const std::string before = saved != nullptr ? saved : "";
    setenv("TMPDIR", base.path().c_str(), 1);
    std::string made;
    {
        // The inner scope ends this folder's life while TMPDIR still points into base; its path is
        // kept outside for the checks.
        const TemporaryFolder folder;
        made = folder.path();
        fs::create_directories(folder.file("a/b"));
        // A file two levels down means that removing the folder takes a recursive delete.
        runCommand("printf x > " + shellQuoted(folder.file("a/b/c")));
    }
    // An unset TMPDIR is unset again rather than left empty, and this happens before the
    // expectations so that later tests find the environment as it was.
    if (saved != nullptr) {
        setenv("TMPDIR", before.c_str(), 1);
    } else {
        unsetenv("TMPDIR");
    }
    EXPECT_EQ(fs::path(made).parent_path(), fs::path(base.path()));
    EXPECT_FALSE(fs::exists(made));
}

TEST(RunToExit, TellsAnExitFromASignalAndFromATimeout)
{
    // Different text on each stream and a status other than 0 or 1 show that neither the streams
    // nor the codes are mixed up.
    const Finished exited = runToExit({{"sh", "-c", "echo out; echo err >&2; exit 3"}, {}}, 10.0);
    EXPECT_EQ(exited.status, ExitStatus::exitedWith(3));
    EXPECT_EQ(exited.standardOutput, "out\n");
    EXPECT_EQ(exited.standardError, "err\n");

    // $$ is the shell's own process id, so the shell dies by the signal instead of reporting a
    // child's death as an exit code.
    const Finished killed = runToExit({{"sh", "-c", "kill -TERM $$"}, {}}, 10.0);
    EXPECT_EQ(killed.status, ExitStatus::killedBy(SIGTERM));

    // The sleep far outlasts the 0.2 second wait, so a default ExitStatus can only mean that time
    // ran out.
    const Finished late = runToExit({{"sleep", "30"}, {}}, 0.2);
    EXPECT_EQ(late.status, ExitStatus{}) << "still running when the wait ran out";

    // The shell runs the two echoes in turn, so with both streams in one place the order of the
    // lines is fixed.
    const Finished merged =
        runToExit({{"sh", "-c", "echo out; echo err >&2"}, {}}, 10.0, ErrorsGo::intoOutput);
    EXPECT_EQ(merged.standardOutput, "out\nerr\n");
}

TEST(RunToExit, SetsAndUnsetsTheEnvironmentItIsGiven)
{
    // Set here first so that the child would inherit it: the entry without an equals sign has to
    // remove it.
    setenv("SKELVANE_HARNESS_GONE", "here", 1);
    // ${NAME-unset} gives "unset" only for a variable that does not exist; one merely set to
    // nothing would give an empty string and the output "set-".
    const Finished run =
        runToExit({{"sh", "-c", "echo \"$SKELVANE_HARNESS_SET-${SKELVANE_HARNESS_GONE-unset}\""},
                   {"SKELVANE_HARNESS_SET=set", "SKELVANE_HARNESS_GONE"}},
                  10.0);
    unsetenv("SKELVANE_HARNESS_GONE");
    EXPECT_EQ(run.standardOutput, "set-unset\n");
}

TEST(ChildProcess, TakesWhatItStartedWithItWhenItGoes)
{
    const TemporaryFolder folder;
    // Passed after the script, the path becomes the shell's $0 and needs no quoting inside the
    // script.
    const std::string pidFile = folder.file("grandchild");
    pid_t grandchild = 0;
    {
        // The grandchild leaves the shell behind; it is still in the group.
        ChildProcess child({{"sh", "-c", "sleep 30 & echo $! > \"$0\"; wait", pidFile}, {}}, -1,
                           -1);
        // Waits for content, not for the file: the redirection creates it before echo has written
        // the process id, and stoi would throw on an empty string.
        ASSERT_TRUE(waitUntil([&] { return !readFile(pidFile).empty(); }, 10.0));
        grandchild = std::stoi(readFile(pidFile));
        // Signal 0 delivers nothing and only tells whether the process can be signalled, which
        // proves the grandchild was alive before the group went.
        EXPECT_EQ(kill(grandchild, 0), 0);
        EXPECT_TRUE(child.isRunning());
    }
    EXPECT_NE(kill(grandchild, 0), 0) << "the grandchild outlived its group";
}

TEST(WaitUntil, ReturnsOnceThePredicateHoldsOrWhenTimeIsUp)
{
    // The predicate holds at the third call; a count still at 3 afterwards shows it was not asked
    // again once it held.
    int asked = 0;
    EXPECT_TRUE(waitUntil([&] { return ++asked == 3; }, 10.0));
    EXPECT_EQ(asked, 3);
    const auto start = Clock::now();
    EXPECT_FALSE(waitUntil([] { return false; }, 0.1));
    // Only the lower bound is checked, since a busy machine may take longer than 0.1 seconds.
    EXPECT_GE(secondsSince(start), 0.1);
}

// Black everywhere but not empty, as it holds a pixel for each place; the tests change single
// pixels of it or use it for its size.
Frame blackFrame(int width, int height)
{
    return {width, height,
            std::vector<Pixel>(static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
                               Pixel{0, 0, 0})};
}

TEST(Frames, AreWholeOrEmpty)
{
    // Too few, too many or no pixels for the size: nothing was read.
    const std::vector<std::pair<std::size_t, int>> counts{{11, 4}, {13, 4}, {0, 4}, {12, 0}};
    // The height is 3, so a width of 4 needs 12 pixels: 11, 13 and 0 miss that, and {12, 0} brings
    // pixels for no width.
    for (const auto& [pixels, width] : counts) {
        const Frame frame(width, 3, std::vector<Pixel>(pixels, Pixel{1, 2, 3}));
        EXPECT_TRUE(frame.empty()) << pixels << " pixels as " << width << " x 3";
        EXPECT_EQ(frame.width(), 0);
        EXPECT_EQ(frame.height(), 0);
    }
    const Frame whole = blackFrame(4, 3);
    EXPECT_FALSE(whole.empty());
    EXPECT_EQ(whole.at(3, 2), (Pixel{0, 0, 0}));
    // One step past each of the four edges, next to the last valid corner (3, 2) read above.
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{4, 0}, {0, 3}, {-1, 0}, {0, -1}}) {
        EXPECT_THROW(static_cast<void>(whole.at(x, y)), std::out_of_range) << x << ", " << y;
    }
}

TEST(CompareFrames, CountsThePixelsTwoFramesOfOneSizeDifferIn)
{
    const Frame a = blackFrame(4, 3);
    std::vector<Pixel> changed = a.pixels();
    // Index 5 is one level off, which counts as differing but not as far off; index 11 is 255 off
    // and counts as both. Hence 10 of 12 identical, 1 of 12 far off.
    changed[5] = {0, 0, 1};
    changed[11] = {255, 0, 0};
    const Frame b(4, 3, changed);
    EXPECT_EQ(compare(a, a).differing, 0);
    const Likeness likeness = compare(a, b);
    EXPECT_EQ(likeness.mismatch, "");
    EXPECT_EQ(likeness.differing, 2);
    EXPECT_DOUBLE_EQ(likeness.identical, 10.0 / 12.0);
    EXPECT_DOUBLE_EQ(likeness.farOff, 1.0 / 12.0);
    EXPECT_EQ(likeness.largestDifference, 255);
}

TEST(CompareFrames, NamesBothSizesOfFramesThatCannotBeCompared)
{
    struct Case {
        Frame a, b;
        std::string mismatch;
    };
    // The last case has twelve pixels on both sides, so comparing pixel counts alone would not
    // tell the frames apart.
    const std::vector<Case> cases = {
        {blackFrame(400, 400), Frame{}, "a 400 x 400 frame against a 0 x 0 one"},
        {Frame{}, blackFrame(400, 400), "a 0 x 0 frame against a 400 x 400 one"},
        {Frame{}, Frame{}, "a 0 x 0 frame against a 0 x 0 one"},
        {blackFrame(400, 400), blackFrame(400, 399), "a 400 x 400 frame against a 400 x 399 one"},
        {blackFrame(3, 4), blackFrame(4, 3), "a 3 x 4 frame against a 4 x 3 one"},
    };
    for (const auto& one : cases) {
        SCOPED_TRACE(one.mismatch);
        const Likeness likeness = compare(one.a, one.b);
        EXPECT_EQ(likeness.mismatch, one.mismatch);
        EXPECT_EQ(likeness.identical, 0.0) << "nothing alike in frames that cannot be compared";
    }
    // What the suites compare through fails the test, naming both, rather than reading past a
    // frame's end.
    EXPECT_NONFATAL_FAILURE(EXPECT_EQ(differingPixels(blackFrame(400, 400), Frame{}), -1),
                            "a 400 x 400 frame against a 0 x 0 one");
}

}  // namespace
