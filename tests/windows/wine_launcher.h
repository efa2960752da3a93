#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "harness/launcher.h"

// skelvane.exe from the Windows zip, run under Wine in the test process's own prefix and shown on
// its own X display, where the harness drives it as it drives the Linux program.
class WineLauncher : public Launcher {
public:
    [[nodiscard]] std::string name() const override { return "wine"; }
    [[nodiscard]] std::string cannot(Need need) const override;
    [[nodiscard]] std::unique_ptr<ProgramRun> start(const Options& options) const override;
    // The C library's text mode on Windows writes CRLF line ends.
    [[nodiscard]] std::string asCarried(std::string_view written) const override;
    // Wine starts its own processes before the program, draws through one more layer, and takes
    // about two seconds over a close with no window manager.
    [[nodiscard]] double slowness() const override { return 3.0; }
};

const WineLauncher& wine();

// The test process's own Wine prefix (OwnWinePrefixEnvironment's), which every Wine process of
// its runs names.
std::string ownPrefix();

// A Wine prefix, and so a wineserver, of the test process's own, made before the first test from
// the one windows.wine_start booted: its PE files hard-linked (Wine only maps them), the rest (the
// registry) copied. After the last test it ends the prefix's wineserver and fails the tests if a
// skelvane.exe, or any process of the prefix, was left. The room's main adds it.
class OwnWinePrefixEnvironment : public testing::Environment {
public:
    void SetUp() override;
    void TearDown() override;
};
