// The shared behaviour suites, for the program built here.
#include <gtest/gtest.h>

#include "harness/native_launcher.h"
#include "program/suites.h"

namespace {

INSTANTIATE_TEST_SUITE_P(Linux, ProgramStart, testing::Values(&builtProgram()), launcherName);
INSTANTIATE_TEST_SUITE_P(Linux, ProgramKeys, testing::Values(&builtProgram()), launcherName);
INSTANTIATE_TEST_SUITE_P(Linux, FailingStandardOutput, testing::Values(&builtProgram()),
                         launcherName);

}  // namespace
