/*
 * Turns a test's options into an XLaunch and hands it to a new XRun, which the caller owns. The
 * command line is the wrapper, then the executable, then the options' arguments, so a wrapper
 * receives the program as an argument of its own.
 */
#include "harness/native_launcher.h"

#include <algorithm>

#ifndef SKELVANE_EXECUTABLE
#error "SKELVANE_EXECUTABLE must name the program under test"
#endif

NativeLauncher::NativeLauncher(std::string name, std::string executable)
    : name_(std::move(name)), executable_(std::move(executable))
{
}

std::unique_ptr<XRun> NativeLauncher::startX(const Options& options,
                                             const std::vector<std::string>& wrapper,
                                             const std::vector<std::string>& environment,
                                             double windowTimeoutSeconds) const
{
    XLaunch launch;
    launch.command = wrapper;
    launch.command.push_back(executable_);
    launch.command.insert(launch.command.end(), options.arguments.begin(), options.arguments.end());
    launch.environment = environment;
    launch.output = options.output;
    launch.waitForWindow = options.waitForWindow;
    launch.windowTimeoutSeconds = windowTimeoutSeconds;
    // Never below ten seconds: a window timeout of 3 still gives 10 here, the default of 15 gives
    // 15.
    launch.closeTimeoutSeconds = std::max(10.0, windowTimeoutSeconds);
    launch.patience = patience();
    return std::make_unique<XRun>(launch);
}

const NativeLauncher& builtProgram()
{
    static const NativeLauncher launcher("built_program", SKELVANE_EXECUTABLE);
    return launcher;
}
