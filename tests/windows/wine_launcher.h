#pragma once

#include <memory>
#include <string>

#include "harness/launcher.h"

// skelvane.exe from the Windows zip, run under Wine in the tests' own prefix and shown on the
// tests' X display, where the harness drives it as it drives the Linux program.
class WineLauncher : public Launcher {
public:
    std::string name() const override { return "wine"; }
    std::string cannot(Need need) const override;
    std::unique_ptr<ProgramRun> start(const Options& options) const override;
    // The C library's text mode on Windows writes CRLF line ends.
    std::string asCarried(std::string_view written) const override;
};

const WineLauncher& wine();
