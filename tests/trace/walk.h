#pragma once

#include <string>
#include <vector>

#include "trace/calls.h"
#include "trace/dump_parser.h"
#include "trace/model.h"

// Walks the dumped calls in order, sorting each into start-up, a handler run or the toolkit's
// own, and hands every finished handler run to the model.
class TraceWalk {
public:
    explicit TraceWalk(Model& model) : model_(model) {}

    // One line of `apitrace dump`.
    void line(const std::string& text);

    // Empty if the trace was whole and every handler run the modelled one.
    std::string finish();

    [[nodiscard]] const std::vector<Call>& startUp() const { return startUp_; }

private:
    struct Open {
        std::string name;
        bool handler;
    };

    [[nodiscard]] bool insideToolkit() const { return !stack_.empty() && !stack_.back().handler; }
    std::vector<Call>& current() { return stack_.empty() ? startUp_ : run_.calls; }
    [[nodiscard]] std::string path() const;
    void take(const Marker& found);

    Model& model_;
    std::vector<Open> stack_;  // toolkit calls and the handler run under way
    std::vector<Call> startUp_;
    HandlerRun run_;
    std::string error_;
};
