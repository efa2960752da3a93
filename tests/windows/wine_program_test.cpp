// skelvane.exe from the Windows zip under Wine: the behaviour suites every launcher runs, and
// what only a Windows program does.
#include <gtest/gtest.h>

#include "harness/observation.h"
#include "program/suites.h"
#include "windows/wine_launcher.h"

namespace {

// No guard of standard streams is built for Windows: what Wine makes of a failing stdout.
INSTANTIATE_SHARED_SUITES(Windows, testing::Values(&wine()));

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

}  // namespace
