// skelvane.exe from the Windows zip under Wine: the behaviour suites every launcher runs, and
// what only a Windows program does.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "harness/frame.h"
#include "harness/observation.h"
#include "harness/processes.h"
#include "harness/temporary_folder.h"
#include "program/suites.h"
#include "windows/artwork.h"
#include "windows/wine_launcher.h"

namespace {

// No guard of standard streams is built for Windows: what Wine makes of a failing stdout.
INSTANTIATE_SHARED_SUITES(Windows, testing::Values(&wine()));

// Wine finds its server's socket under TMPDIR, so every process of a prefix needs the same one:
// none, whatever the test's own (Debian 13's Wine 10 aborts in every process whenever it is set at
// all, which Debian 12's Wine 8 does not: held here on both, by what each process has).
TEST(WineProgram, NoProcessOfThePrefixHasATemporaryFolderOfItsOwn)
{
    const TemporaryFolder folder;
    const char* before = std::getenv("TMPDIR");
    const std::string kept = before == nullptr ? "" : before;
    setenv("TMPDIR", folder.path().c_str(), 1);
    const std::unique_ptr<ProgramRun> run = wine().start({});
    if (kept.empty()) {
        unsetenv("TMPDIR");
    } else {
        setenv("TMPDIR", kept.c_str(), 1);
    }
    ASSERT_TRUE(run->started()) << run->failure();
    std::size_t prefixes = 0;
    for (const RunningProcess& process : runningProcesses()) {
        // Each entry ends in a NUL; one put in front makes the first start like the rest.
        const std::string entries = std::string(1, '\0') + process.environment;
        const auto has = [&entries](const std::string& entry) {
            return entries.find('\0' + entry) != std::string::npos;
        };
        if (!has("WINEPREFIX=" + ownPrefix() + '\0')) continue;
        ++prefixes;
        EXPECT_FALSE(has("TMPDIR=")) << process.folder << " has TMPDIR";
    }
    EXPECT_GE(prefixes, 2U) << "the exe and Wine's own processes";
    EXPECT_EQ(run->close(), ExitStatus::exitedWith(0));
}

TEST(WineProgram, AltF4EndsItWithStatusZero)
{
    const std::unique_ptr<ProgramRun> run = wine().start({});
    ASSERT_TRUE(run->started()) << run->failure();
    ASSERT_EQ(waitForNewFrames(*run, 5), 5);
    Modifiers alt;
    alt.alt = true;
    run->typeKey(Key::f4, alt);
    EXPECT_EQ(run->waitForExit(), ExitStatus::exitedWith(0));
    EXPECT_EQ(run->standardError(), "");
}

// Wine hands X the icon of the window's class, which freeglut loads from the exe (GLUT_ICON), as
// _NET_WM_ICON: each image of it, at the sides Wine chose, must be the artwork's of that side.
TEST(WineProgram, TheWindowShowsTheArtworkAsItsIcon)
{
    const std::unique_ptr<ProgramRun> run = wine().start({});
    ASSERT_TRUE(run->started()) << run->failure();
    const std::vector<WindowIcon> icons = run->identity().icons;
    std::set<int> sides;
    for (const WindowIcon& icon : icons) {
        const int side = icon.picture.width();
        SCOPED_TRACE(std::to_string(side) + " x " + std::to_string(icon.picture.height()));
        sides.insert(side);
        const Frame artwork = decodedPicture(artworkAt(side).string());
        ASSERT_FALSE(artwork.empty()) << "no artwork of that side";
        const Likeness likeness = compare(icon.picture, artwork);
        EXPECT_EQ(likeness.mismatch, "");
        EXPECT_EQ(likeness.differing, 0) << "largest difference " << likeness.largestDifference;
        EXPECT_TRUE(icon.opaque);
    }
    // Windows' small and large icons, which Wine hands X both of; the large would be Windows'
    // own logo were the exe's icon missing, and the small that logo, or the large scaled down.
    for (const int side : {16, 32}) EXPECT_EQ(sides.count(side), 1U) << side << " pixels";
    EXPECT_EQ(run->close(), ExitStatus::exitedWith(0));
}

}  // namespace
