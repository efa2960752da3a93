/*
 * Starts the program once for each kind of failing standard output and expects it to animate,
 * close with status zero and leave standard error empty.
 */
#include <gtest/gtest.h>

#include "facts/tolerances.h"
#include "harness/launcher.h"
#include "harness/observation.h"
#include "program/suites.h"

namespace {

TEST_P(FailingStandardOutput, ChangesNothingElse)
{
    SKIP_UNLESS_ABLE(launcher(), Need::failingStandardOutput);
    for (const FailingOutput& c : failingOutputs) {
        SCOPED_TRACE(c.name);
        Options options;
        options.output = c.output;
        const std::unique_ptr<ProgramRun> run = launcher().start(options);
        // A failed start is recorded without ending the test, so the remaining outputs still get
        // their turn; the check below skips what needs a running program.
        EXPECT_TRUE(run->started()) << run->failure();
        if (run->started()) {
            EXPECT_EQ(waitForNewFrames(*run, 10), 10) << "it should animate";
            EXPECT_TRUE(waitForChangeOfAtLeast(*run, tolerance::changeOfAnAnimation, 10.0))
                << "it should animate";
            EXPECT_EQ(run->close(), ExitStatus::exitedWith(0));
        }
        EXPECT_EQ(run->standardError(), "");
    }
}

}  // namespace
