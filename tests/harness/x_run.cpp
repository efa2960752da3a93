// Before Xlib, whose None and Bool macros would break GoogleTest's headers.
#include <gtest/gtest.h>

#include "harness/x_run.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <iostream>
#include <sstream>

#include "facts/program_facts.h"
#include "harness/files.h"
#include "harness/wait_until.h"

namespace {

// A file is read through a descriptor of its own, a full pipe through its non-blocking read end;
// the other choices leave reader closed, so standardOutput() gathers nothing from them.
OutputEnds openOutput(OutputTo output, const std::string& folder)
{
    OutputEnds ends;
    std::array<int, 2> fds{-1, -1};
    switch (output) {
    case OutputTo::file: {
        const std::string path = folder + "/stdout";
        // The program's end comes first, as its O_CREAT makes the file that the read-only open
        // below needs. Two opens also mean two file offsets, so the test reads from byte 0 while
        // the program appends further on.
        ends.program =
            FileDescriptor(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
        ends.reader = FileDescriptor(open(path.c_str(), O_RDONLY | O_CLOEXEC));
        break;
    }
    case OutputTo::fullPipe:
        if (pipe2(fds.data(), O_CLOEXEC) != 0) break;
        ends.reader = FileDescriptor(fds[0]);
        ends.program = FileDescriptor(fds[1]);
        // A read from the empty pipe then returns at once instead of holding up the test.
        fcntl(ends.reader.get(), F_SETFL, O_NONBLOCK);
        if (output == OutputTo::fullPipe) {
            // While the pipe is being filled, a write that finds no room must fail and end the
            // loop; a blocking one would hang the test, as no one is reading yet.
            fcntl(ends.program.get(), F_SETFL, O_NONBLOCK);
            const std::string filler(4096, '#');
            for (;;) {
                const ssize_t n = write(ends.program.get(), filler.data(), filler.size());
                if (n <= 0) break;
                // Counted so that standardOutput() can cut the filler off again: 16 full writes of
                // 4096 bytes make toSkip 65536.
                ends.toSkip += static_cast<std::size_t>(n);
            }
            // Then byte by byte, until the pipe takes no more.
            while (write(ends.program.get(), "#", 1) == 1) ++ends.toSkip;
            fcntl(ends.program.get(), F_SETFL, 0);  // the program's writes are to block
        }
        break;
    case OutputTo::brokenPipe:
        if (pipe2(fds.data(), O_CLOEXEC) != 0) break;
        // With no read end left, the program's writes raise SIGPIPE, or fail with EPIPE if it
        // ignores that signal.
        close(fds[0]);
        ends.program = FileDescriptor(fds[1]);
        break;
    case OutputTo::fullDevice:
        ends.program = FileDescriptor(open("/dev/full", O_WRONLY | O_CLOEXEC));
        break;
    case OutputTo::closed:
        break;
    }
    std::error_code error;
    // For a file the link reads as its path, for a pipe as "pipe:[inode]". The overload with an
    // error code gives an empty path, not an exception, when there is no descriptor to look up.
    const std::string self = "/proc/self/fd/" + std::to_string(ends.program.get());
    ends.file = std::filesystem::read_symlink(self, error).string();
    return ends;
}

Command commandOf(const XLaunch& launch, const std::string& folder)
{
    // Whatever the program or its wrapper puts in a temporary file goes with the run's folder.
    Command command{launch.command, {"TMPDIR=" + folder}};
    command.environment.insert(command.environment.end(), launch.environment.begin(),
                               launch.environment.end());
    return command;
}

}  // namespace

// Members are initialised in the order the class declares them: the folder before the files opened
// in it, and the process last, once both of its output descriptors exist. Timeouts are scaled once
// here, so 15 s at a patience of 4 is stored as 60 s.
XRun::XRun(const XLaunch& launch)
    : ProgramRun(launch.patience),
      outputEnds_(openOutput(launch.output, folder_.path())),
      errorWriter_(
          open(folder_.file("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)),
      windowTimeoutSeconds_(launch.windowTimeoutSeconds * launch.patience),
      closeTimeoutSeconds_(launch.closeTimeoutSeconds * launch.patience),
      process_(commandOf(launch, folder_.path()), outputEnds_.program.get(), errorWriter_.get())
{
    // The child has its own copies by now. As long as the test kept a write end open, a pipe's
    // reader could never see the end of the output.
    outputEnds_.program.reset();
    errorWriter_.reset();
    if (!x_.connected()) {
        failure_ = "the test could not open the display";
    } else if (!process_.started()) {
        failure_ = "fork failed";
    } else if (launch.waitForWindow) {
        waitForWindow();
    }
}

XRun::~XRun()
{
    // Read while the folder still exists, and shown only if the current test has failed, so
    // passing tests stay quiet.
    const std::string errors = standardError();
    if (!errors.empty() && testing::Test::HasFailure()) {
        std::cerr << "The program's standard error:\n" << errors << std::flush;
    }
    process_.end();
}

std::string XRun::ending()
{
    std::ostringstream text;
    const ExitStatus status = process_.status();
    if (status.ended()) {
        text << "it " << status;
    } else {
        text << "it is still running";
    }
    const std::string errors = standardError();
    // Cut at 4000 characters, so that a talkative program does not bury the failure message.
    text << (errors.empty() ? "; its standard error is empty"
                            : "; its standard error:\n" + errors.substr(0, 4000));
    return text.str();
}

bool XRun::waitForWindow()
{
    if (!x_.connected() || !process_.started()) return false;
    const std::string title(facts::windowTitle);
    // Stays 0 unless a window with the right title is found. The wait below also returns true when
    // it gives up early, so shown, not seen, tells success from failure.
    Window shown = 0;
    // Ends at once when the program ends or a top-level window of another title appears, as no
    // one else uses the display during a test.
    const bool seen = waitUntil(
        [&] {
            if (!process_.isRunning()) {
                failure_ = "the window never appeared: " + ending();
                return true;
            }
            for (const Window window : x_.newTopLevelWindows()) {
                if (!x_.isViewable(window)) continue;
                const std::string name = x_.nameOf(window);
                if (name == title) {
                    shown = window;
                    return true;
                }
                // A window without a name yet is no failure: the next poll looks at it again.
                if (!name.empty()) {
                    std::ostringstream text;
                    text << "a window titled \"" << name << "\" appeared, not \"" << title << "\"; "
                         << ending();
                    failure_ = text.str();
                    return true;
                }
            }
            return false;
        },
        windowTimeoutSeconds_, 0.005);
    if (!seen) {
        failure_ = "the window never appeared in " + std::to_string(windowTimeoutSeconds_) +
                   " s; " + ending();
    }
    // Covers the timeout, the program's early end and the wrong title; failure_ is already set for
    // each.
    if (shown == 0) return false;
    // Taken before anything else, to see what stdout held as the window appeared.
    outputAtFirstSight_ = standardOutput();
    if (!x_.adopt(shown)) {
        failure_ = "the X server has no DAMAGE extension to see frames with";
        return false;
    }
    // A frame drawn after the move to the origin, which the X server then holds in full.
    static_cast<void>(x_.takeDrawnFrames());
    // Ends on a frame or on the program's end, so the program is checked once more afterwards: a
    // frame from one that has since ended does not count. This wait has the full window timeout
    // again, on top of the first.
    if (!waitUntil([&] { return x_.takeDrawnFrames() > 0 || !process_.isRunning(); },
                   windowTimeoutSeconds_) ||
        !process_.isRunning()) {
        failure_ = "the window appeared but drew no frame after it was moved; " + ending();
        return false;
    }
    // Drops what an earlier, failed call may have left.
    failure_.clear();
    return true;
}

bool XRun::waitUntilBlockedWritingOutput(double timeoutSeconds)
{
    // The wait returns true for the blocked write and for both failures alike. They are told apart
    // at the end by failure_, which therefore has to be empty when this is called.
    const bool decided = waitUntil(
        [&] {
            if (!process_.isRunning()) {
                failure_ = "it never wrote to its standard output: " + ending();
                return true;
            }
            // A write to descriptor 1 that cannot return, as the pipe has no room.
            if (process_.isBlockedWritingTo(outputEnds_.file)) return true;
            const std::vector<Window> windows = x_.newTopLevelWindows();
            if (std::any_of(windows.begin(), windows.end(),
                            [&](Window window) { return x_.isViewable(window); })) {
                failure_ = "its window was shown before it wrote to standard output";
                return true;
            }
            return false;
        },
        timeoutSeconds * patience());
    if (!decided) failure_ = "it did not write to its standard output in time; " + ending();
    return decided && failure_.empty();
}

std::string XRun::standardOutput()
{
    // A file read through its own descriptor and a pipe both hand out only what is new.
    if (outputEnds_.reader.isOpen()) {
        std::string text = drain(outputEnds_.reader.get());
        // The filler may arrive over several calls. With toSkip at 65536, a first read of 4096
        // bytes is dropped whole and leaves 61440 to skip; text past the filler is kept.
        const std::size_t skipped = std::min(outputEnds_.toSkip, text.size());
        text.erase(0, skipped);
        outputEnds_.toSkip -= skipped;
        output_ += text;
    }
    return output_;
}

std::string XRun::standardError()
{
    // Reads the whole file afresh at each call, unlike standardOutput(), which adds to what it
    // has.
    return folder_.path().empty() ? std::string() : readFile(folder_.file("stderr"));
}

int XRun::waitForNewFrames(int frames, double timeoutSeconds)
{
    static_cast<void>(x_.takeDrawnFrames());  // those drawn before the call do not count
    int seen = 0;
    waitUntil(
        [&] {
            seen += x_.takeDrawnFrames();
            return seen >= frames;
        },
        timeoutSeconds * patience());
    // One poll can bring several frames: asked for 30, a count going from 29 to 32 still returns
    // 30, so a test can compare for equality. A smaller result means the time ran out.
    return std::min(seen, frames);
}

ExitStatus XRun::close()
{
    // started() here means that a window was adopted; without one there is nothing to send the
    // close request to, and the status returned is an empty one.
    if (!started()) return {};
    x_.sendClose();
    return process_.waitForExit(closeTimeoutSeconds_);
}
