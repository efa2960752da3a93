#pragma once

#include <sys/types.h>

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

#include "harness/temporary_folder.h"
#include "harness/child_process.h"

using Json = nlohmann::json;

// How a headless Chromium is started: the flags a test may add to the ones every run has.
struct BrowserFlags {
    std::vector<std::string> extra;  // such as --disable-webgl, --force-device-scale-factor=2
};

// Every process running whose command line holds this text.
std::vector<pid_t> processesNaming(const std::string& text);

// One message the page wrote on its console, or an error it raised.
struct ConsoleMessage {
    std::string source;  // "console.log", "console.warn", ..., "exception", "log.<source>"
    std::string text;    // the arguments' texts joined by spaces, as the console shows them
};

// A headless Chromium of the test's own, driven over its DevTools protocol through the pipes of
// --remote-debugging-pipe (descriptor 3 carries commands in, 4 replies and events out, each
// message ending in a NUL byte). It runs in a process group of its own with a fresh profile in a
// temporary folder; on every way out, the group is closed, killed and reaped.
class DevToolsBrowser {
public:
    explicit DevToolsBrowser(const BrowserFlags& flags);
    ~DevToolsBrowser();
    DevToolsBrowser(const DevToolsBrowser&) = delete;
    DevToolsBrowser& operator=(const DevToolsBrowser&) = delete;
    DevToolsBrowser(DevToolsBrowser&&) = delete;
    DevToolsBrowser& operator=(DevToolsBrowser&&) = delete;

    // Whether it started and answers; if not, why.
    bool ready() const { return failure_.empty(); }
    const std::string& failure() const { return failure_; }

    // Sends a command (to a page when a session is given) and waits for its reply; the reply's
    // result, or null with lastError() set if it failed, timed out or the browser went away.
    Json call(const std::string& method, const Json& params = Json::object(),
              const std::string& session = {}, double timeoutSeconds = 30.0);
    const std::string& lastError() const { return lastError_; }

    // Reads whatever events have come in, waiting at most this long for the first one.
    void pumpEvents(double timeoutSeconds);

    // Opens an empty page and attaches to it; empty names, with lastError() set, if it cannot.
    struct Page {
        std::string target, session;
    };
    Page openPage();

    // What the pages have written on their consoles so far, and whether any page crashed.
    const std::vector<ConsoleMessage>& console() const { return console_; }
    bool pageCrashed() const { return pageCrashed_; }
    // Events of this name that have come in so far (their params), such as Page.loadEventFired.
    int eventCount(const std::string& method) const;

    bool isRunning();
    // Asks the browser to close and reaps it, killing the group if it does not close in time.
    void close();

    // Every process still running whose command line names this browser's profile folder.
    std::vector<pid_t> processesLeft() const { return processesNaming(profile_.path()); }
    const std::string& profileFolder() const { return profile_.path(); }
    // What the browser wrote on its standard error, for a failing test's trace.
    std::string log() const;

private:
    bool send(const Json& message) const;
    // Reads one message, waiting at most this long; false if none came.
    bool receive(Json& message, double timeoutSeconds);
    void note(const Json& event);

    TemporaryFolder profile_;
    TemporaryFolder folder_;  // its standard output and error
    std::unique_ptr<ChildProcess> browser_;
    int toBrowser_ = -1;
    int fromBrowser_ = -1;
    std::string received_;  // bytes read but not yet a whole message
    int nextId_ = 1;
    std::string failure_;
    std::string lastError_;
    std::vector<ConsoleMessage> console_;
    std::vector<std::string> events_;
    bool pageCrashed_ = false;
};
