#pragma once

// What the shim (toolkit_brackets.cpp) and the trace test agree on. The shim writes each marker
// into the trace as a GL_GREMEDY_string_marker string, "skelvane KIND NAME ARGUMENTS...":
//
//   skelvane call glutSolidTorus 0.20000000000000001 1 10 10   a toolkit call, its arguments
//   skelvane return glutSolidTorus                              ... and its end
//   skelvane handler reshape 700 400                            a handler run, its arguments
//   skelvane handler-return reshape                             ... and its end
//   skelvane frame-limit 1000                                   the run drew its limit and ends
//
// Numbers convert back to the same value; strings are quoted with \" \\ and \xHH escapes;
// pointers show only as set or null. What the program writes on standard output is the call
// "stdout" with the bytes as its one string.

#include <string_view>

namespace marker {

constexpr std::string_view prefix = "skelvane ";
constexpr std::string_view call = "call";
constexpr std::string_view toolkitReturn = "return";
constexpr std::string_view handler = "handler";
constexpr std::string_view handlerReturn = "handler-return";
constexpr std::string_view frameLimit = "frame-limit";
constexpr std::string_view standardOutput = "stdout";

// Names a file of at least a page, zero-filled, in which the shim counts the handlers' runs.
constexpr const char* countersVariable = "SKELVANE_TRACE_COUNTERS";
// Ends the process after that many frames, so that a run no test ends cannot fill the disk.
constexpr const char* frameLimitVariable = "SKELVANE_TRACE_FRAME_LIMIT";
// The process ends with this status when it reaches the frame limit.
constexpr int frameLimitStatus = 3;

// The layout of the counters file.
struct HandlerCounts {
    long display, reshape, keyboard, idle;
};

}  // namespace marker
