// The behaviour every way of running the program is held to, for the page in each browser engine,
// under the browser's own animation frames.

#include <gtest/gtest.h>

#include "program/suites.h"
#include "web/browser_launcher.h"

namespace {

INSTANTIATE_SHARED_SUITES(Web, &chromium(), &firefox(), &webkit());

}  // namespace
