/*
 * Starts the program afresh in each test and checks what can be seen from outside: its output, its
 * window, its identity on the desktop and its exit status. The launcher supplied to the suite
 * decides how the program is started, and tests that need something a launcher may lack are
 * skipped for it. Output is looked at twice, when the window is first seen and after the exit, to
 * tell what came before the window from what came later.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "facts/program_facts.h"
#include "harness/files.h"
#include "harness/frame.h"
#include "harness/launcher.h"
#include "harness/observation.h"
#include "program/suites.h"

namespace {

TEST_P(ProgramStart, TheTextsGoOutBeforeAnyWindowExistsAndNothingFollows)
{
    SKIP_UNLESS_ABLE(launcher(), Need::blockingStandardOutput);
    // Standard output is a pipe already full: the program's first write blocks, and it can do
    // nothing further until the test reads. No window may exist while it waits there.
    Options options;
    options.output = OutputTo::fullPipe;
    // The program cannot reach its window until the pipe is read, so waiting for one at the start
    // would be in vain.
    options.waitForWindow = false;
    const std::unique_ptr<ProgramRun> run = launcher().start(options);
    ASSERT_TRUE(run->waitUntilBlockedWritingOutput(15.0)) << run->failure();
    // Has to come before the read below, which frees the program to open its window.
    EXPECT_FALSE(run->anyWindowExists()) << "a window exists before the texts";
    run->standardOutput();  // makes room, which lets the program go on

    ASSERT_TRUE(run->waitForWindow()) << run->failure();
    const std::string texts = launcher().asCarried(facts::instructions);
    EXPECT_EQ(run->outputAtFirstSight(), texts);
    // A few frames give the running program the chance to print more, which the last comparison
    // would then show.
    ASSERT_EQ(waitForNewFrames(*run, 3), 3);
    EXPECT_EQ(run->close(), ExitStatus::exitedWith(0));
    // The result is the whole output so far and not only what is new, as part of it was already
    // read above.
    EXPECT_EQ(run->standardOutput(), texts);
}

TEST_P(ProgramStart, PrintsItsTextsBeforeItsWindowAndNothingElse)
{
    const std::unique_ptr<ProgramRun> run = launcher().start({});
    ASSERT_TRUE(run->started()) << run->failure();
    const std::string texts = launcher().asCarried(facts::instructions);
    // Equality here shows that the texts were complete when the window was first seen; the same
    // comparison after the exit shows that nothing was added.
    EXPECT_EQ(run->outputAtFirstSight(), texts);
    EXPECT_EQ(run->close(), ExitStatus::exitedWith(0));
    EXPECT_EQ(run->standardOutput(), texts) << "nothing follows the instructions";
    EXPECT_EQ(run->standardError(), "");
}

TEST_P(ProgramStart, OpensItsTitledWindowOfItsSizeAndAnimates)
{
    const std::unique_ptr<ProgramRun> run = launcher().start({});
    ASSERT_TRUE(run->started()) << run->failure();
    expectTitledWindowOfTheProgramsSize(*run);
    EXPECT_EQ(waitForNewFrames(*run, 10), 10) << "it should animate";
    EXPECT_EQ(run->close(), ExitStatus::exitedWith(0));
}

// The artwork's icon of a size, as ImageMagick reads the PNG.
Frame artworkIcon(int side)
{
    // For 48 this gives "48x48", the name of the icon theme's folder for that size.
    const std::string size = std::to_string(side) + "x" + std::to_string(side);
    // The picture comes through standard output as a pixmap with eight bits a channel. That format
    // has no transparency, so only colours can be compared with it.
    return portablePixmap(outputOf("convert " +
                                   shellQuoted(std::string(SOURCE_DIR) + "/data/icons/hicolor/" +
                                               size + "/apps/skelvane.png") +
                                   " -depth 8 ppm:-"));
}

TEST_P(ProgramStart, TheDesktopKnowsItsWindowByItsClassItsProcessAndItsIcon)
{
    SKIP_UNLESS_ABLE(launcher(), Need::desktopIdentity);
    const std::unique_ptr<ProgramRun> run = launcher().start({});
    ASSERT_TRUE(run->started()) << run->failure();
    const WindowIdentity shown = run->identity();
    EXPECT_EQ(shown.instance, facts::windowInstance);
    EXPECT_EQ(shown.className, facts::windowClass);
    EXPECT_TRUE(shown.namesItsProcess) << "_NET_WM_PID";
    for (const int side : facts::windowIconSides) {
        SCOPED_TRACE(std::to_string(side) + " pixels");
        // Both sides must match, since a window can offer several icons in no promised order.
        const auto icon = std::find_if(shown.icons.begin(), shown.icons.end(), [&](const auto& i) {
            return i.picture.width() == side && i.picture.height() == side;
        });
        // Fatal, because the iterator is dereferenced below and the end must not be.
        ASSERT_NE(icon, shown.icons.end()) << shown.icons.size() << " icons";
        const Frame artwork = artworkIcon(side);
        ASSERT_FALSE(artwork.empty());
        // No pixel may differ: the icon has to be the artwork itself, not a scaled or recompressed
        // likeness.
        EXPECT_EQ(compare(icon->picture, artwork).differing, 0) << "the artwork's";
        EXPECT_TRUE(icon->opaque);
    }
    EXPECT_EQ(run->close(), ExitStatus::exitedWith(0));
}

TEST_P(ProgramStart, AWindowManagerCloseEndsItWithStatusZero)
{
    const std::unique_ptr<ProgramRun> run = launcher().start({});
    ASSERT_TRUE(run->started()) << run->failure();
    // Lets the program get as far as drawing, so that the close reaches it in its normal running
    // state.
    ASSERT_EQ(waitForNewFrames(*run, 5), 5);
    EXPECT_EQ(run->close(), ExitStatus::exitedWith(0)) << "WM_DELETE_WINDOW";
    EXPECT_EQ(run->standardError(), "");
}

TEST_P(ProgramStart, GeometryOnTheCommandLinePlacesTheWindow)
{
    SKIP_UNLESS_ABLE(launcher(), Need::toolkitArguments);
    SKIP_UNLESS_ABLE(launcher(), Need::windowPosition);
    Options options;
    // An X geometry with offsets only: 130 pixels from the left edge of the screen and 70 from the
    // top, with no size given.
    options.arguments = {"-geometry", "+130+70"};
    const std::unique_ptr<ProgramRun> run = launcher().start(options);
    ASSERT_TRUE(run->started()) << run->failure();
    EXPECT_EQ(run->positionAtFirstSight().x, 130);
    EXPECT_EQ(run->positionAtFirstSight().y, 70);
    EXPECT_EQ(run->capture().width(), facts::windowWidth)
        << "a position alone keeps the program's size";
    EXPECT_EQ(run->close(), ExitStatus::exitedWith(0));
}

}  // namespace
