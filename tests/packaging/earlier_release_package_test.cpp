// A package built on the earlier supported Debian release, on this one: apt would install it with
// this release's packages, and the program it installs behaves as every launcher must.
#include <gtest/gtest.h>

#include "harness/child_process.h"
#include "harness/files.h"
#include "packaging/package_launcher.h"
#include "program/suites.h"

namespace {

TEST(EarlierReleasePackage, AptWouldInstallItWithThisReleasesPackages)
{
    const CommandResult simulated =
        runCommand("LC_ALL=C apt-get install --simulate " + shellQuoted(PACKAGE_FILE));
    ASSERT_EQ(simulated.status, ExitStatus::exitedWith(0)) << simulated.output;
    EXPECT_NE(simulated.output.find("\nInst skelvane "), std::string::npos) << simulated.output;
}

INSTANTIATE_SHARED_SUITES(EarlierReleasePackage, testing::Values(&installedPackage()));

}  // namespace
