// skelvane.exe from the Windows zip, run under Wine in the tests' X server and driven through the
// same harness as the Linux program.
#include <gtest/gtest.h>

#include <X11/keysym.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "support/files.h"
#include "support/frame.h"
#include "support/observation.h"
#include "support/running_program.h"

#if !defined(WINDOWS_EXE) || !defined(WINE_PREFIX) || !defined(WINE_DEBUG) || \
    !defined(WINE_DLL_OVERRIDES)
#error "WINDOWS_EXE, WINE_PREFIX, WINE_DEBUG and WINE_DLL_OVERRIDES must be given"
#endif

namespace {

// The instructions as the C library's text mode writes them on Windows: CRLF line ends.
std::string withCrlf(const std::string& text)
{
    std::string converted;
    for (const char c : text) {
        if (c == '\n') converted += '\r';
        converted += c;
    }
    return converted;
}

// Wine sees the whole file system as drive Z:.
std::string windowsPath(const std::string& unixPath)
{
    std::string path = "Z:";
    for (const char c : unixPath) path += c == '/' ? '\\' : c;
    return path;
}

// With no window manager Wine takes about two seconds over a close; more under load.
constexpr double closeTimeout = 30.0;

// Runs under Wine in the tests' own prefix, with standard error kept in a file.
class WineTest : public testing::Test {
protected:
    void SetUp() override
    {
        // For wine, and for wineserver should a run need ending.
        setenv("WINEPREFIX", WINE_PREFIX, 1);
        setenv("WINEDEBUG", WINE_DEBUG, 1);
        setenv("WINEDLLOVERRIDES", WINE_DLL_OVERRIDES, 1);
        char path[] = "/tmp/skelvane-wine-stderr-XXXXXX";
        const int fd = mkstemp(path);
        ASSERT_GE(fd, 0);
        close(fd);
        errorFile = path;
    }

    void TearDown() override { unlink(errorFile.c_str()); }

    RunningProgram start(OutputTo output = OutputTo::file) const
    {
        Launch launch;
        launch.output = output;
        launch.executable = windowsPath(WINDOWS_EXE);
        // Standard error goes to a file, which Wine's helper processes may keep open as long as
        // they like without holding anything up.
        launch.wrapper = {"sh", "-c", "exec 2>\"$0\" \"$@\"", errorFile};
        // freeglut's Windows code reads DISPLAY, which Wine passes on, and complains on stderr, so
        // cmd clears it for the program alone; cmd's exit status is then the program's.
        launch.wrapper.insert(launch.wrapper.end(), {"wine", "cmd", "/c", "set", "DISPLAY=&&"});
        launch.windowTimeoutSeconds = 30.0;
        return startProgram(launch);
    }

    // Ends whatever is left of a run. Killing wine's own process would leave skelvane.exe
    // behind, so a run still going ends everything in the prefix.
    static void end(RunningProgram& program)
    {
        const bool ended = !isRunning(program);
        cleanUp(program);
        if (!ended) {
            EXPECT_EQ(std::system("wineserver -k"), 0);
        }
    }

    std::string standardError() const { return readFile(errorFile); }

    std::string errorFile;
};

// One run, started before each test.
class WineProgramTest : public WineTest {
protected:
    void SetUp() override
    {
        WineTest::SetUp();
        program = start();
        ASSERT_NE(program.window, 0u) << "the window never appeared; stderr: " << standardError();
    }

    void TearDown() override
    {
        end(program);
        WineTest::TearDown();
    }

    RunningProgram program;
};

TEST_F(WineProgramTest, PrintsTheFourTextsWithCrlfBeforeItsWindowAndNothingOnStandardError)
{
    const std::string expected = withCrlf(expectedInstructions);
    EXPECT_EQ(program.outputAtFirstSight, expected);
    EXPECT_EQ(closeWindow(program, closeTimeout), 0);
    EXPECT_EQ(readOutput(program), expected) << "nothing follows the instructions";
    EXPECT_EQ(standardError(), "");
}

TEST_F(WineProgramTest, OpensItsTitledWindowWithA400By400ClientAreaAndAnimates)
{
    // Wine leaves the frame to the window manager, so the X window is the client area.
    expectTitledWindowOf400By400(program);
    EXPECT_EQ(waitForNewFrames(program, 10), 10) << "it should animate";
    EXPECT_EQ(closeWindow(program, closeTimeout), 0);
}

TEST_F(WineProgramTest, CLaysTheRingFlat)
{
    EXPECT_TRUE(ringTiltsOutOfTheScreenPlane(program)) << "chaos mode is on at start";
    typeCharacter(program, 'c');
    waitForNewFrames(program, 5);
    EXPECT_EQ(watch(program).mostLitBetween, 0) << "the ring should stay in the screen plane";
    EXPECT_EQ(closeWindow(program, closeTimeout), 0);
}

TEST_F(WineProgramTest, ALeavesTrails)
{
    const Observation cleared = watch(program);
    typeCharacter(program, 'a');
    ASSERT_EQ(waitForNewFrames(program, 30), 30);
    const Observation trails = watch(program);
    EXPECT_GT(trails.leastLitArea, cleared.mostLitArea * 3 / 2) << "old frames should stay visible";
    EXPECT_EQ(closeWindow(program, closeTimeout), 0);
}

TEST_F(WineProgramTest, AWindowManagerCloseEndsItWithStatusZero)
{
    waitForNewFrames(program, 5);
    EXPECT_EQ(closeWindow(program, closeTimeout), 0) << "WM_DELETE_WINDOW";
    EXPECT_EQ(standardError(), "");
}

TEST_F(WineProgramTest, AltF4EndsItWithStatusZero)
{
    waitForNewFrames(program, 5);
    typeChord(program, {XK_Alt_L, XK_F4});
    EXPECT_EQ(waitForExit(program, closeTimeout), 0);
    EXPECT_EQ(standardError(), "");
}

// No guard of standard streams is built for Windows: what Wine makes of a failing stdout.
TEST_F(WineTest, AFailingStandardOutputChangesNothingElse)
{
    for (const FailingOutput& c : failingOutputs) {
        SCOPED_TRACE(c.name);
        RunningProgram program = start(c.output);
        EXPECT_NE(program.window, 0u) << "the window never appeared";
        if (program.window != 0) {
            EXPECT_EQ(waitForNewFrames(program, 10), 10) << "it should animate";
            EXPECT_EQ(closeWindow(program, closeTimeout), 0);
        }
        end(program);
        EXPECT_EQ(standardError(), "");
    }
}

}  // namespace
