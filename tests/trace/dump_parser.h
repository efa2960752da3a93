#pragma once

// Reading `apitrace dump` output: a call line as a Call, and the shim's markers among them.

#include <optional>
#include <string>

#include "trace/calls.h"

// The call a dumped line holds, "123 glRotatef(angle = 1, x = 1, y = 1, z = 1)" perhaps with
// " = result" after it; nothing for the header and the blank lines between frames.
std::optional<Call> parseDumpLine(const std::string& text);

// A shim marker (marker_protocol.h): its kind, and the call or handler it names with its
// arguments.
struct Marker {
    std::string kind;
    Call call;
};

// The marker a dumped call carries, if it is one of the shim's.
std::optional<Marker> markerIn(const Call& call);
