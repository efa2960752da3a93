/*
 * Offers the packaged program as a Launcher, so that shared tests can run it like any other build.
 * The package is unpacked into a temporary folder when a test first starts the program or asks
 * what it cannot do, and a NativeLauncher on the unpacked binary does the work from then on.
 */
#include <gtest/gtest.h>

#include "packaging/package_launcher.h"

#include <optional>

#include "harness/child_process.h"
#include "harness/files.h"
#include "harness/temporary_folder.h"

#ifndef PACKAGE_FILE
#error "PACKAGE_FILE must name the package under test"
#endif

namespace fs = std::filesystem;

namespace {

class InstalledPackage : public Launcher {
public:
    std::string name() const override { return "installed_package"; }
    std::string cannot(Need need) const override { return built().cannot(need); }
    std::unique_ptr<ProgramRun> start(const Options& options) const override
    {
        return built().start(options);
    }

private:
    const NativeLauncher& built() const
    {
        // Unpacks once and reuses the result. name() does not come here, so naming the launcher
        // costs no unpacking.
        if (!launcher_) {
            launcher_.emplace("installed_package",
                              (unpackPackage(folder_.path()) / "bin" / "skelvane").string());
        }
        return *launcher_;
    }

    TemporaryFolder folder_;
    // Mutable because the const methods fill it on first use.
    mutable std::optional<NativeLauncher> launcher_;
};

}  // namespace

fs::path unpackPackage(const fs::path& folder)
{
    const CommandResult unpacked =
        runCommand("dpkg-deb -x " + shellQuoted(PACKAGE_FILE) + " " + shellQuoted(folder));
    EXPECT_EQ(unpacked.status, ExitStatus::exitedWith(0)) << unpacked.output;
    return folder / "usr";
}

const Launcher& installedPackage()
{
    // One object for the whole process: its folder, with the unpacked program, lasts until exit,
    // and the reference stays valid as long.
    static const InstalledPackage launcher;
    return launcher;
}
