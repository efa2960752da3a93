// The shared behaviour suites, for the program the package installs.
#include <gtest/gtest.h>

#include "packaging/package_launcher.h"
#include "program/suites.h"

namespace {

INSTANTIATE_SHARED_SUITES(Package, testing::Values(&installedPackage()));

}  // namespace
