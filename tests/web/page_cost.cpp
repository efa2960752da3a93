#include "web/page_cost.h"

#include "harness/child_process.h"
#include "harness/files.h"

namespace {

// Self-contained, put in with one evaluate after load, so it needs nothing of page_probe.js but
// the context it keeps; the counts stay in the page until taken. It counts at the context's
// prototype, where every call into the browser's WebGL goes, and at the functions the page put on
// the context itself that stand in for no method of the prototype (emscripten's for extensions):
// one that does stand in for a method (the page's uniform cache) reaches it, to be counted there.
constexpr const char* countingScript = R"js((() => {
  const gl = __skelvaneProbe.gl;
  if (!gl) return false;
  if (window.__skelvaneWebGLCalls) return true;
  const counts = {};
  const counted = (name, real) => function () {
    counts[name] = (counts[name] || 0) + 1;
    return real.apply(this, arguments);
  };
  const methods = new Set();
  for (let o = Object.getPrototypeOf(gl); o && o !== Object.prototype; o = Object.getPrototypeOf(o)) {
    for (const name of Object.getOwnPropertyNames(o)) {
      const described = Object.getOwnPropertyDescriptor(o, name);
      if (name === 'constructor' || methods.has(name) || typeof described.value !== 'function') continue;
      methods.add(name);
      o[name] = counted(name, described.value);
    }
  }
  for (const name of Object.getOwnPropertyNames(gl)) {
    if (!methods.has(name) && typeof gl[name] === 'function') gl[name] = counted(name, gl[name]);
  }
  window.__skelvaneWebGLCalls = counts;
  return true;
})())js";

constexpr const char* takingScript = R"js((() => {
  const counts = window.__skelvaneWebGLCalls, taken = Object.assign({}, counts);
  for (const name of Object.keys(counts)) delete counts[name];
  return taken;
})())js";

}  // namespace

long WebGLCalls::total() const
{
    long sum = 0;
    for (const auto& [name, count] : byName) sum += count;
    return sum;
}

long WebGLCalls::of(const std::string& name) const
{
    const auto found = byName.find(name);
    return found == byName.end() ? 0 : found->second;
}

bool startCountingWebGLCalls(PageRun& page)
{
    const Json started = page.evaluate(countingScript);
    return started.is_boolean() && started.get<bool>();
}

WebGLCalls takeWebGLCalls(PageRun& page)
{
    WebGLCalls calls;
    const Json taken = page.evaluate(takingScript);
    if (!taken.is_object()) return calls;
    for (const auto& [name, count] : taken.items()) calls.byName[name] = count.get<long>();
    return calls;
}

std::string describeAFrame(const WebGLCalls& calls, int frames)
{
    if (frames <= 0) return "no frame";
    const auto perFrame = [frames](long count) { return withThousands(count / frames); };
    return perFrame(calls.total()) + " WebGL calls a frame: " + perFrame(calls.draws()) +
           " draws, " + perFrame(calls.of("uniform4fv")) + " uniform4fv, " +
           perFrame(calls.of("bufferSubData")) + " bufferSubData, " +
           perFrame(calls.of("bufferData")) + " bufferData";
}

long gzippedBytes(const std::string& path)
{
    const CommandResult gzipped = runCommand("gzip -9 -n -c " + shellQuoted(path), 60.0);
    // gzip's own header: what is counted is the compressed file, not a message.
    if (gzipped.status != ExitStatus::exitedWith(0) ||
        gzipped.output.compare(0, 2, "\x1f\x8b") != 0) {
        return -1;
    }
    return static_cast<long>(gzipped.output.size());
}

std::string withThousands(long number)
{
    std::string digits = std::to_string(number);
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) {
        digits.insert(static_cast<std::size_t>(at), ",");
    }
    return digits;
}
