// The behaviour every way of running the program is held to, for the page in each browser engine,
// under the browser's own animation frames.

#include <gtest/gtest.h>

#include <vector>

#include "program/suites.h"
#include "web/browser_launcher.h"

namespace {

// The shared suites take any launcher.
std::vector<const Launcher*> everyEngine()
{
    const std::vector<const BrowserLauncher*> engines = browsers();
    return {engines.begin(), engines.end()};
}

INSTANTIATE_SHARED_SUITES(Web, testing::ValuesIn(everyEngine()));

}  // namespace
