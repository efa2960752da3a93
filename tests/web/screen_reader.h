#pragma once

// Orca, a real screen reader, reading this test process's display through AT-SPI as a visitor who
// cannot see the screen hears it: a session bus and an accessibility bus of its own, speech-
// dispatcher with its dummy module (nothing is heard; Orca's debug log records every utterance
// and every event it is sent), and Orca with settings of its own, its log on a pseudo-terminal,
// where it comes a line at a time. Everything ends with its owner.
//
// Orca will not start beside another Orca of the same user: each case's asks of its own process
// group alone (web/orca_path/pgrep), so cases run side by side, and none asks it to replace one,
// which might be the user's own.

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "harness/child_process.h"
#include "harness/temporary_folder.h"

class XClient;

// The keys of the test's display as a keyboard types them (XTest), into the largest window shown
// on it since this was made: the browser's.
class DisplayKeyboard {
public:
    DisplayKeyboard();
    ~DisplayKeyboard();
    DisplayKeyboard(const DisplayKeyboard&) = delete;
    DisplayKeyboard& operator=(const DisplayKeyboard&) = delete;
    DisplayKeyboard(DisplayKeyboard&&) = delete;
    DisplayKeyboard& operator=(DisplayKeyboard&&) = delete;

    [[nodiscard]] bool connected() const;
    // Takes the largest window shown since as the one the keys go to; whether there was one.
    bool takeTheShownWindow();
    // Presses the key X names so ("Tab", "space", "c") and lets it go, Shift held if asked.
    void type(const std::string& key, bool shift = false) const;

private:
    std::unique_ptr<XClient> client_;
};

class ScreenReader {
public:
    ScreenReader();
    ~ScreenReader();
    ScreenReader(const ScreenReader&) = delete;
    ScreenReader& operator=(const ScreenReader&) = delete;
    ScreenReader(ScreenReader&&) = delete;
    ScreenReader& operator=(ScreenReader&&) = delete;

    // Once Orca has said it is on; else failure() says why not.
    [[nodiscard]] bool ready() const { return failure_.empty(); }
    [[nodiscard]] const std::string& failure() const { return failure_; }
    // What a browser needs in its environment to be read: the session bus, on which it finds the
    // accessibility bus and learns that a screen reader runs.
    [[nodiscard]] std::vector<std::string> browserEnvironment() const;

    // Everything Orca has said since it started, an utterance each, its echoes of keys among them.
    [[nodiscard]] std::vector<std::string> said() const;
    // Every text inserted into the page's status region of that id (a polite live region, a
    // "status bar" to AT-SPI) as Orca took the event up, an insertion each: the browser's own
    // status bar has none.
    [[nodiscard]] std::vector<std::string> statusInsertions(const std::string& id) const;
    // Waits until Orca has said nothing, been sent no event and seen no key for `quietSeconds`, or
    // `mostSeconds` have gone by; whether it fell quiet.
    bool waitForQuiet(double quietSeconds, double mostSeconds) const;
    // Orca's whole debug log so far, for a failure's message.
    [[nodiscard]] std::string log() const;

private:
    bool start();
    void readLog(int terminal);

    TemporaryFolder folder_;
    std::string failure_;
    std::string sessionBus_;
    std::unique_ptr<ChildProcess> bus_;
    std::unique_ptr<ChildProcess> accessibilityBus_;
    std::unique_ptr<ChildProcess> speech_;
    std::unique_ptr<ChildProcess> orca_;
    mutable std::mutex logLock_;
    std::string log_;
    double lastActivityAt_ = 0.0;  // of the last utterance, event or key: seconds since made
    std::thread reader_;
    int terminal_ = -1;  // the master side of Orca's pseudo-terminal
};
