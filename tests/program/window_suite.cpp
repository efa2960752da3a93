/*
 * Resizes the window to twice as wide as high, for launchers able to do so, and checks that the
 * core stays round and centred.
 */
#include <gtest/gtest.h>

#include "harness/launcher.h"
#include "harness/observation.h"
#include "program/suites.h"

namespace {

TEST_P(ProgramWindow, AWideWindowShowsTheCoreRoundAndCentred)
{
    SKIP_UNLESS_ABLE(launcher(), Need::resizing);
    const std::unique_ptr<ProgramRun> run = launcher().start({});
    ASSERT_TRUE(run->started()) << run->failure();
    run->typeCharacter('c');
    ASSERT_TRUE(run->resize({800, 400}));
    ASSERT_EQ(waitForNewFrames(*run, 5), 5);
    // A fatal failure in the helper returns only from the helper; the wrapper ends the test too.
    ASSERT_NO_FATAL_FAILURE(expectCoreRoundAndCentred(*run, 800, 400));
    EXPECT_EQ(run->close(), ExitStatus::exitedWith(0));
}

}  // namespace
