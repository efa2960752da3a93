// What a visitor downloads: the page's three files as a web host sends them, compressed.

#include <gtest/gtest.h>

#include <iostream>
#include <string>

#include "facts/program_facts.h"
#include "harness/files.h"
#include "web/browser_launcher.h"
#include "web/page_cost.h"

namespace {

// Within reach of a slow phone's connection: the page, and a share for each switch, whose button,
// instruction text and row in the program the page carries. Measured: 65,664 bytes with
// emscripten's file system and its JavaScript as emcc leaves it; 38,715 with the closure compiler
// and no file system; 37,989 with three switches and the layout, and emmalloc instead of
// dlmalloc. A switch's own button is some 20 bytes, its text and its row some 40; one that makes
// the program call a function it did not call before brings that function's JavaScript too (80
// bytes for glDisable).
constexpr long pageGzippedBytes = 39700;
constexpr long switchGzippedBytes = 100;
constexpr long mostGzippedBytes =
    pageGzippedBytes + switchGzippedBytes * static_cast<long>(facts::switchKeys.size());

TEST(WebPageFiles, AllThreeKeepToTheDownloadBudgetWithGzip)
{
    long total = 0;
    std::string each;
    for (const char* name : pageFiles) {
        const std::string path = pageFolder() + "/" + name;
        const std::string original = readFile(path);
        ASSERT_FALSE(original.empty()) << "no " << path << ": scripts/package-web makes it";
        const long bytes = gzippedBytes(path);
        ASSERT_GT(bytes, 0) << "gzip failed on " << path;
        total += bytes;
        each += std::string(each.empty() ? "" : ", ") + name + " " + std::to_string(bytes) +
                " of " + std::to_string(original.size());
    }
    std::cout << "The page with gzip -9: " << total << " bytes (" << each << ")\n";
    testing::Test::RecordProperty("gzipped_bytes", std::to_string(total));
    EXPECT_LE(total, mostGzippedBytes) << each;
}

}  // namespace
