/*
 * Sorts a dumped trace by a stack of open brackets. Each line is parsed, then either moves the
 * stack as a marker or is recorded as the program's own call, unless a toolkit call is innermost.
 * Feed lines in trace order, then ask for the verdict; the first error stops the walk.
 */
#include "trace/walk.h"

#include <utility>

#include "trace/marker_protocol.h"

void TraceWalk::line(const std::string& text)
{
    if (!error_.empty()) return;
    std::optional<Call> call = parseDumpLine(text);
    if (!call) return;
    if (const std::optional<Marker> found = markerIn(*call)) {
        take(*found);
    } else if (!insideToolkit()) {
        current().push_back(std::move(*call));
    }
}

std::string TraceWalk::finish()
{
    // A whole trace ends with the main loop still open, so exactly that one entry must remain.
    if (error_.empty() && (stack_.size() != 1 || stack_[0].name != "glutMainLoop")) {
        error_ = "the trace ends " +
                 (stack_.empty() ? std::string("outside the main loop") : "inside " + path());
    }
    return error_;
}

std::string TraceWalk::path() const
{
    std::string text;
    for (const Open& open : stack_) text += (text.empty() ? "" : " > ") + open.name;
    return text;
}

void TraceWalk::take(const Marker& found)
{
    const std::string& name = found.call.name;
    if (found.kind == marker::call) {
        // However the program splits what it writes, the model holds the bytes in one piece.
        std::vector<Call>& calls = current();
        // Writes of "ab" then "c" become one call holding "abc"; a call recorded between them
        // keeps them apart.
        if (!insideToolkit() && name == marker::standardOutput && !calls.empty() &&
            calls.back().name == marker::standardOutput && !found.call.strings.empty()) {
            calls.back().strings[0] += found.call.strings[0];
        } else if (!insideToolkit()) {
            calls.push_back(found.call);
        }
        // Pushed after recording, since the push makes insideToolkit() true; nested calls go
        // unrecorded but are pushed too, so their returns match.
        stack_.push_back({name, false});
    } else if (found.kind == marker::toolkitReturn) {
        if (!insideToolkit() || stack_.back().name != name) {
            error_ = name + " returned inside " + path();
            return;
        }
        stack_.pop_back();
    } else if (found.kind == marker::handler) {
        // The toolkit runs handlers from its main loop, and only there.
        if (stack_.size() != 1 || stack_[0].name != "glutMainLoop") {
            error_ = "the " + name + " handler ran inside " + path();
            return;
        }
        stack_.push_back({name, true});
        run_ = HandlerRun{found.call, {}};
    } else if (found.kind == marker::handlerReturn && !stack_.empty() && stack_.back().handler &&
               stack_.back().name == name) {
        stack_.pop_back();
        // Empty when the run matches, which lets the walk go on.
        error_ = model_.check(run_);
        run_ = {};
    } else if (found.kind == marker::frameLimit) {
        error_ = "the program drew its limit of " + name + " frames and was ended";
    } else {
        // Also reached by a handler return that does not match the innermost entry.
        error_ = "unexpected marker: " + found.kind + " " + name + " inside " + path();
    }
}
