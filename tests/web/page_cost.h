#pragma once

// What the page costs a visitor: the WebGL calls of a frame and the bytes of its download.

#include <array>
#include <map>
#include <string>

#include "web/browser_launcher.h"

// WebGL calls the page made, by the name of the context's method, since the counting began.
struct WebGLCalls {
    std::map<std::string, long> byName;
    [[nodiscard]] long total() const;
    [[nodiscard]] long of(const std::string& name) const;
    [[nodiscard]] long draws() const { return of("drawArrays") + of("drawElements"); }
};

// Puts a counter on every method of the page's WebGL context, its own and its prototype's (the
// emulation puts the extensions' functions on the context itself); false if the page has none.
bool startCountingWebGLCalls(PageRun& page);
// The calls counted since startCountingWebGLCalls, and counts from zero again.
WebGLCalls takeWebGLCalls(PageRun& page);
// "2,713 WebGL calls a frame: 98 draws, 1,274 uniform4fv, 196 bufferSubData" over these frames.
std::string describeAFrame(const WebGLCalls& calls, int frames);

// 1234567 as "1,234,567".
std::string withThousands(long number);

// The page's files, as a web host serves them.
constexpr std::array<const char*, 3> pageFiles{"index.html", "skelvane.js", "skelvane.wasm"};
// A file's size compressed by gzip -9 (the name left out), or -1 if gzip failed.
long gzippedBytes(const std::string& path);
