/*
 * Gets the figures of the page's cost by running scripts inside the page and gzip outside it.
 * Counting has to be started before the counts are taken; the counts come back as a map from
 * method name to number, from which the totals and the per-frame text are worked out.
 */
#include "web/page_cost.h"

#include "harness/child_process.h"
#include "harness/files.h"

long WebGLCalls::total() const
{
    long sum = 0;
    for (const auto& [name, count] : byName) sum += count;
    return sum;
}

long WebGLCalls::of(const std::string& name) const
{
    // A method with no entry reads as zero, and find() adds none to the map.
    const auto found = byName.find(name);
    return found == byName.end() ? 0 : found->second;
}

bool startCountingWebGLCalls(PageRun& page)
{
    const Json started = page.evaluate(pageScript("count_webgl_calls.js"));
    return started.is_boolean() && started.get<bool>();
}

WebGLCalls takeWebGLCalls(PageRun& page)
{
    WebGLCalls calls;
    const Json taken = page.evaluate(pageScript("take_webgl_calls.js"));
    // Anything but an object gives an empty tally, whose total() is 0.
    if (!taken.is_object()) return calls;
    for (const auto& [name, count] : taken.items()) calls.byName[name] = count.get<long>();
    return calls;
}

std::string describeAFrame(const WebGLCalls& calls, int frames)
{
    if (frames <= 0) return "no frame";
    // Whole division drops the remainder: 200 calls over 60 frames read as 3.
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
    // For 1234567 the commas go in at 4, then 1; working from the right leaves the positions still
    // to come unshifted. For 123456 the loop stops at 0, so no comma leads.
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) {
        digits.insert(static_cast<std::size_t>(at), ",");
    }
    return digits;
}
