// What a visitor downloads: the page's three files as a web host sends them, compressed.

#include <gtest/gtest.h>

#include <iostream>
#include <string>

#include "harness/files.h"
#include "web/browser_launcher.h"

namespace {

// Within reach of a slow phone's connection. Measured: 65,664 bytes with emscripten's GL
// emulation, file system and JavaScript as emcc leaves them; some 37,700 with the closure
// compiler and no file system.
constexpr long mostGzippedBytes = 40000;

TEST(WebPageFiles, AllThreeComeToAtMost40KBWithGzip)
{
    long total = 0;
    std::string each;
    for (const char* name : {"index.html", "skelvane.js", "skelvane.wasm"}) {
        const std::string path = pageFolder() + "/" + name;
        const std::string original = readFile(path);
        ASSERT_FALSE(original.empty()) << "no " << path << ": scripts/package-web makes it";
        const CommandResult gzipped = runCommand("gzip -9 -n -c " + shellQuoted(path), 60.0);
        ASSERT_TRUE(gzipped.status == ExitStatus::exitedWith(0)) << gzipped.output;
        // gzip's own header: what was counted is the compressed file, not a message.
        ASSERT_EQ(gzipped.output.substr(0, 2), "\x1f\x8b") << name;
        const long bytes = static_cast<long>(gzipped.output.size());
        total += bytes;
        each += std::string(each.empty() ? "" : ", ") + name + " " + std::to_string(bytes) +
                " of " + std::to_string(original.size());
    }
    std::cout << "The page with gzip -9: " << total << " bytes (" << each << ")\n";
    testing::Test::RecordProperty("gzipped_bytes", std::to_string(total));
    EXPECT_LE(total, mostGzippedBytes) << each;
}

}  // namespace
