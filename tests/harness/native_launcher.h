#pragma once

#include <memory>
#include <string>
#include <vector>

#include "harness/launcher.h"
#include "harness/x_run.h"

// A Linux executable of the program started directly on the tests' X display: the one built
// here, or one installed from the package.
class NativeLauncher : public Launcher {
public:
    NativeLauncher(std::string name, std::string executable);

    [[nodiscard]] std::string name() const override { return name_; }
    [[nodiscard]] std::string cannot(Need /*need*/) const override { return {}; }
    [[nodiscard]] std::unique_ptr<ProgramRun> start(const Options& options) const override
    {
        return startX(options);
    }

    // The same run, with the X side in reach, and perhaps under a wrapper or with more
    // environment (NAME=value) of its own; the window's timeout in this binary's own seconds.
    [[nodiscard]] std::unique_ptr<XRun> startX(const Options& options,
                                               const std::vector<std::string>& wrapper = {},
                                               const std::vector<std::string>& environment = {},
                                               double windowTimeoutSeconds = 15.0) const;

    [[nodiscard]] const std::string& executable() const { return executable_; }

private:
    std::string name_;
    std::string executable_;
};

// The program built in this tree.
const NativeLauncher& builtProgram();
