// The shared behaviour suites, for the program built here.
#include <gtest/gtest.h>

#include "harness/native_launcher.h"
#include "program/suites.h"

namespace {

INSTANTIATE_SHARED_SUITES(Linux, testing::Values(&builtProgram()));

}  // namespace
