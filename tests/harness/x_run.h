#pragma once

#include <string>
#include <vector>

#include "harness/child_process.h"
#include "harness/file_descriptor.h"
#include "harness/launcher.h"
#include "harness/temporary_folder.h"
#include "harness/x_client.h"

// Both ends of the program's standard output, and how many bytes the test put into a full pipe
// before the program's.
struct OutputEnds {
    FileDescriptor program;  // closed: none
    FileDescriptor reader;   // closed: the test reads nothing
    std::size_t toSkip = 0;
    std::string file;  // what the program's end is, as /proc names it
};

// How to start a program whose window shows on the tests' X display.
struct XLaunch {
    // The program and its arguments, perhaps after a command to run it under (valgrind, wine).
    std::vector<std::string> command;
    std::vector<std::string> environment;  // changes to the test's own, as Command takes them
    OutputTo output = OutputTo::file;
    bool waitForWindow = true;
    // In the built binary's seconds, multiplied by patience, as every timeout of the run is.
    double windowTimeoutSeconds = 15.0;  // also how long the first frame may take
    double closeTimeoutSeconds = 10.0;
    double patience = 1.0;  // the launcher's (Launcher::patience)
};

// A run on the X display: the process, the test's X client, its standard output, and a folder of
// its own (its standard output as a file, its standard error, its TMPDIR), all gone with it.
// Every launcher whose program opens an X window runs it as one of these.
class XRun : public ProgramRun {
public:
    explicit XRun(const XLaunch& launch);
    ~XRun() override;

    // The X side, for the tests that speak to the X server themselves.
    XClient& x() { return x_; }
    ChildProcess& process() { return process_; }

    [[nodiscard]] bool started() const override { return x_.window() != 0; }
    [[nodiscard]] std::string failure() const override { return failure_; }
    bool waitForWindow() override;
    bool anyWindowExists() override { return !x_.newTopLevelWindows().empty(); }
    bool waitUntilBlockedWritingOutput(double timeoutSeconds) override;
    std::string standardOutput() override;
    [[nodiscard]] std::string outputAtFirstSight() const override { return outputAtFirstSight_; }
    std::string standardError() override;
    std::string title() override { return x_.title(); }
    WindowIdentity identity() override { return x_.identity(process_.pid()); }
    Size size() override { return x_.size(); }
    [[nodiscard]] Position positionAtFirstSight() const override
    {
        return x_.positionAtFirstSight();
    }
    [[nodiscard]] int waitForNewFrames(int frames, double timeoutSeconds) override;
    Frame capture() override { return x_.capture(); }
    void typeCharacter(char character) override { x_.typeCharacter(character); }
    void typeKey(Key key, Modifiers held) override { x_.typeKeysym(keysymOf(key), held); }
    bool resize(Size size) override { return x_.resize(size); }
    bool isRunning() override { return process_.isRunning(); }
    ExitStatus close() override;
    ExitStatus waitForExit() override { return process_.waitForExit(closeTimeoutSeconds_); }

private:
    // How the run ended, or that it has not, and its standard error, for a failure's message.
    std::string ending();

    TemporaryFolder folder_;
    XClient x_;
    OutputEnds outputEnds_;
    FileDescriptor errorWriter_;
    std::string output_;
    std::string outputAtFirstSight_;
    std::string failure_;
    double windowTimeoutSeconds_;
    double closeTimeoutSeconds_;
    ChildProcess process_;  // last, so that it goes first
};
