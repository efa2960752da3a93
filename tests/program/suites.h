#pragma once

// The behaviour suites every launcher runs. A room runs them all for its launcher with one line,
//   INSTANTIATE_SHARED_SUITES(Windows, testing::Values(&wine()));
// or for several, INSTANTIATE_SHARED_SUITES(Web, testing::ValuesIn(browsers()));
// and skelvane_shared_suites linked into its test; what a launcher cannot do is skipped there
// with its reason (SKIP_UNLESS_ABLE), never left out.

#include "harness/launcher.h"

// Start-up and its end: the texts, the window, placement, a close (start_suite.cpp).
class ProgramStart : public LauncherTest {};

// The switches and the keys that do nothing, in a running program (keys_suite.cpp).
class ProgramKeys : public StartedRunTest {};

// The window made another size from outside (window_suite.cpp).
class ProgramWindow : public LauncherTest {};

// The scene's motion as the screen shows it: which way the ring turns (motion_suite.cpp).
class ProgramMotion : public StartedRunTest {};

// A standard output that fails every write changes nothing else (output_suite.cpp).
class FailingStandardOutput : public LauncherTest {};

// Every suite above, for the launchers the generator gives: `name` prefixes their tests
// (Linux/ProgramStart...), each launcher's name ends them (.../Firefox).
#define INSTANTIATE_SHARED_SUITES(name, launchers)                                \
    INSTANTIATE_TEST_SUITE_P(name, ProgramStart, launchers, launcherName);        \
    INSTANTIATE_TEST_SUITE_P(name, ProgramKeys, launchers, launcherName);         \
    INSTANTIATE_TEST_SUITE_P(name, ProgramWindow, launchers, launcherName);       \
    INSTANTIATE_TEST_SUITE_P(name, ProgramMotion, launchers, launcherName);       \
    INSTANTIATE_TEST_SUITE_P(name, FailingStandardOutput, launchers, launcherName)
