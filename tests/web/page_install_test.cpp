// The page as a visitor keeps it: installed from the browser as an app with its own name, colours
// and icon, the artwork's, and opened again without the network once visited, through its
// service worker; a new version served afterwards replaces the kept one.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "facts/program_facts.h"
#include "harness/files.h"
#include "harness/temporary_folder.h"
#include "harness/wait_until.h"
#include "web/browser_launcher.h"

namespace {

namespace fs = std::filesystem;

// How long a page may take to load again and draw, times its patience.
constexpr double loadSeconds = 30.0;

// The artwork's icon of a size, as the program's package installs it.
std::string artworkIcon(int side)
{
    const std::string size = std::to_string(side) + "x" + std::to_string(side);
    return readFile(fs::path(SOURCE_DIR) / "data/icons/hicolor" / size / "apps/skelvane.png");
}

// "#202020" as CSS gives it back: "rgb(32, 32, 32)".
std::string asComputed(const std::string& hex)
{
    if (hex.size() != 7 || hex[0] != '#') return "not a colour: " + hex;
    std::string rgb = "rgb(";
    for (std::size_t at = 1; at < hex.size(); at += 2) {
        rgb += std::to_string(std::stoi(hex.substr(at, 2), nullptr, 16)) + (at < 5 ? ", " : ")");
    }
    return rgb;
}

class PageInstalled : public PageSuite {};

TEST_P(PageInstalled, TheBrowserFindsNothingInTheWayOfAnInstallAndShowsItsOwnIcon)
{
    SKIP_UNLESS_ON_PAGE(engine(), PageNeed::installing);
    const auto page = openPage();
    ASSERT_TRUE(page->started()) << page->failure();
    const Json found = page->installability();
    ASSERT_TRUE(found.is_object()) << page->lastError();
    EXPECT_EQ(found["errors"], Json::array()) << "Page.getInstallabilityErrors";
    EXPECT_EQ(found["manifestErrors"], Json::array());
    const Json manifest = Json::parse(found["manifest"].get<std::string>(), nullptr, false);
    ASSERT_TRUE(manifest.is_object()) << found.dump(2);
    // Known as the desktop knows the program's window, in the page's own colours.
    EXPECT_EQ(manifest["name"], facts::windowClass);
    EXPECT_EQ(manifest["short_name"], facts::windowClass);
    EXPECT_EQ(manifest["display"], "standalone");
    const Json background =
        page->evaluate("getComputedStyle(document.documentElement).backgroundColor");
    for (const char* colour : {"background_color", "theme_color"}) {
        SCOPED_TRACE(colour);
        ASSERT_TRUE(manifest[colour].is_string());
        EXPECT_EQ(asComputed(manifest[colour]), background);
    }
    // Each icon it lists is the artwork's of the size it says.
    ASSERT_TRUE(manifest["icons"].is_array() && !manifest["icons"].empty());
    for (const Json& icon : manifest["icons"]) {
        SCOPED_TRACE(icon.dump());
        const std::string sizes = icon["sizes"];
        const int side = std::stoi(sizes.substr(0, sizes.find('x')));
        EXPECT_EQ(sizes, std::to_string(side) + "x" + std::to_string(side));
        EXPECT_EQ(icon["type"], "image/png");
        const std::string served = readFile(fs::path(page->servedFolder()) / icon["src"]);
        EXPECT_FALSE(served.empty());
        EXPECT_EQ(served, artworkIcon(side)) << "not the artwork's";
    }
    // And in the browser's tab.
    const Json favicon = page->evaluate("document.querySelector('link[rel=icon]').href");
    ASSERT_TRUE(favicon.is_string()) << page->lastError();
    const std::string file = favicon.get<std::string>().substr(favicon.get<std::string>().rfind('/'));
    EXPECT_EQ(readFile(page->servedFolder() + file), artworkIcon(facts::windowIconSides[1]));
    EXPECT_EQ(page->standardError(), "");
}

// Waits until the page, loaded anew after this load, has the program drawing again.
bool drawsAgainAfter(PageRun& page, int load)
{
    return waitUntil(
        [&] {
            const Json drawing = page.evaluate(
                "typeof __skelvaneProbe !== 'undefined' && __skelvaneProbe.load > " +
                std::to_string(load) + " && __skelvaneProbe.frames > 2");
            return drawing.is_boolean() && drawing.get<bool>();
        },
        loadSeconds * page.patience(), 0.1);
}

// Loads the page again, and waits until it draws.
bool reload(PageRun& page)
{
    const Json load = page.evaluate("__skelvaneProbe.load");
    if (!load.is_number()) return false;
    page.evaluate("setTimeout(() => location.reload(), 0), true");
    return drawsAgainAfter(page, load.get<int>());
}

// The new version's mark, and whether the page shows it.
constexpr const char* newVersion = R"(<meta name="version" content="next">)";
bool showsTheNewVersion(PageRun& page)
{
    return page.evaluate("document.querySelector('meta[name=version]') !== null") == true;
}

TEST_P(PageInstalled, OnceVisitedItOpensWithoutTheNetworkAndANewVersionReplacesTheKeptOne)
{
    SKIP_UNLESS_ON_PAGE(engine(), PageNeed::installing);
    // A folder of its own, whose page the test changes.
    const TemporaryFolder own;
    const fs::path folder = fs::path(own.path()) / "page";
    std::error_code failed;
    fs::copy(pageFolder(), folder, fs::copy_options::recursive, failed);
    ASSERT_FALSE(failed) << failed.message();
    PageOptions options;
    options.folder = folder.string();
    const auto page = openPage(options);
    ASSERT_TRUE(page->started()) << page->failure();
    ASSERT_TRUE(waitUntil(
        [&] { return page->evaluate("navigator.serviceWorker.controller !== null") == true; },
        loadSeconds * page->patience(), 0.1))
        << "no service worker took the page";

    // The network cut, and the page no longer served at all: what it shows is what was kept.
    const auto offline = [&] {
        ASSERT_TRUE(page->setOffline(true)) << page->lastError();
        ASSERT_TRUE(page->stopServing());
        ASSERT_TRUE(reload(*page)) << "it did not open without the network";
        EXPECT_GT(page->capture().countLit(), facts::windowWidth * facts::windowHeight / 20);
        EXPECT_EQ(page->title(), facts::windowTitle);
    };
    ASSERT_NO_FATAL_FAILURE(offline());
    EXPECT_FALSE(showsTheNewVersion(*page));

    // A new version served: taken at once, and kept in place of the old.
    std::string index = readFile(folder / "index.html");
    index.insert(index.find("<head>") + std::string("<head>").size(), newVersion);
    std::ofstream(folder / "index.html", std::ios::binary | std::ios::trunc) << index;
    ASSERT_TRUE(page->serveAgain(folder.string()));
    ASSERT_TRUE(page->setOffline(false)) << page->lastError();
    ASSERT_TRUE(reload(*page));
    EXPECT_TRUE(showsTheNewVersion(*page)) << "the kept page, not the one served";
    ASSERT_NO_FATAL_FAILURE(offline());
    EXPECT_TRUE(showsTheNewVersion(*page)) << "the old page kept";
    // Nothing raised: a fetch the worker answers from what it kept is no error of the page's.
    const std::string said = page->standardError();
    EXPECT_EQ(said.find("Error"), std::string::npos) << said;
}

INSTANTIATE_TEST_SUITE_P(Browsers, PageInstalled, testing::ValuesIn(browsers()), browserName);

}  // namespace
