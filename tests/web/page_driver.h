#pragma once

#include <sys/types.h>

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

#include "harness/child_process.h"
#include "harness/processes.h"

using Json = nlohmann::json;

// The page driver (tests/web/driver/page_driver.js) run by Node as a child process of the test:
// commands go in on its descriptor 3 and replies come back on 4, one JSON object a line. It
// drives one browser of one engine, whose every process carries the run's folder in its
// environment; on every way out the driver, its browser's process group and any process that
// still names the folder are killed and reaped.
class PageDriver {
public:
    // runFolder: a folder of the driver's alone, where it keeps the browser's profile and its log;
    // nothing else should name it, as the close waits for whatever does. The environment's
    // changes (NAME=value) go to the driver and its browser.
    explicit PageDriver(std::string runFolder, const std::vector<std::string>& environment = {});
    ~PageDriver();
    PageDriver(const PageDriver&) = delete;
    PageDriver& operator=(const PageDriver&) = delete;
    PageDriver(PageDriver&&) = delete;
    PageDriver& operator=(PageDriver&&) = delete;

    [[nodiscard]] bool ready() const { return failure_.empty(); }
    [[nodiscard]] const std::string& failure() const { return failure_; }

    // Sends a command with its arguments and waits for the reply; its value, or null with
    // lastError() set if the command failed, timed out or the driver went away.
    Json call(const std::string& command, Json arguments = Json::object(),
              double timeoutSeconds = 30.0);
    [[nodiscard]] const std::string& lastError() const { return lastError_; }

    // A process group the browser leads outside the driver's own, to end with the driver.
    void alsoEnd(pid_t group) { groups_.push_back(group); }
    bool isRunning();
    // Asks the driver to close its browser, then kills whatever is left.
    void close();

    // Every process of this run still running: the driver, its browser and their helpers.
    [[nodiscard]] std::vector<pid_t> processesLeft() const { return processesNaming(runFolder_); }
    // What the driver and its browser wrote on their standard output and error.
    [[nodiscard]] std::string log() const;

private:
    [[nodiscard]] bool send(const std::string& line) const;
    bool receive(Json& message, double timeoutSeconds);

    std::string runFolder_;
    std::unique_ptr<ChildProcess> node_;
    std::vector<pid_t> groups_;
    int toDriver_ = -1;
    int fromDriver_ = -1;
    std::string received_;  // bytes read but not yet a whole line
    int nextId_ = 1;
    std::string failure_;
    std::string lastError_;
};
