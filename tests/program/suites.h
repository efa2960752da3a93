#pragma once

// The behaviour suites every launcher's room instantiates for its launchers, e.g.
//   INSTANTIATE_TEST_SUITE_P(Wine, ProgramKeys, testing::Values(&wine()), launcherName);
// with the suite's object library (skelvane_start_suite, ...) linked into the room's test.

#include "harness/launcher.h"

// Start-up and its end: the texts, the window, placement, a close (start_suite.cpp).
class ProgramStart : public LauncherTest {};

// The three switches and the keys that do nothing, in a running program, and a resize
// (keys_suite.cpp).
class ProgramKeys : public StartedRunTest {};

// A standard output that fails every write changes nothing else (output_suite.cpp).
class FailingStandardOutput : public LauncherTest {};
