// The web zip as a host is given it: one folder with the page, its README and its licences;
// every part the link put into skelvane.wasm and skelvane.js with its notice there; and the
// folder, unpacked afresh and served by the serve command, drawing and printing its texts.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "facts/program_facts.h"
#include "harness/child_process.h"
#include "harness/files.h"
#include "harness/licences.h"
#include "harness/temporary_folder.h"
#include "web/browser_launcher.h"

#if !defined(WEB_ZIP) || !defined(PACKAGE_FOLDER) || !defined(PROJECT_VERSION) ||      \
    !defined(WEB_LINK_MAP) || !defined(WEB_LINK_READS) || !defined(EMSCRIPTEN_ROOT) || \
    !defined(EMSCRIPTEN_COPYRIGHT) || !defined(FREEGLUT_SOURCE) || !defined(SOURCE_DIR)
#error "the zip, the link's map and reads, and the sources of its parts must be given"
#endif

namespace {

namespace fs = std::filesystem;

// The zip unpacked into a fresh folder of the test's own.
class Unpacked {
public:
    Unpacked()
    {
        const CommandResult unzipped =
            runCommand("unzip -q " + shellQuoted(WEB_ZIP) + " -d " + shellQuoted(where_.path()));
        failure_ = unzipped.status == ExitStatus::exitedWith(0) ? "" : unzipped.output;
    }
    [[nodiscard]] const std::string& failure() const { return failure_; }
    [[nodiscard]] fs::path top() const { return where_.path(); }
    [[nodiscard]] fs::path folder() const { return fs::path(where_.path()) / PACKAGE_FOLDER; }

private:
    TemporaryFolder where_;
    std::string failure_;
};

std::set<std::string> filesIn(const fs::path& folder)
{
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        files.insert(fs::relative(entry.path(), folder).string());
    }
    return files;
}

// What a host serves: the page, what installs it and opens it without the network.
const std::set<std::string> pageFiles{"index.html",           "skelvane.js",  "skelvane.wasm",
                                      "worker.js",            "skelvane.png", "favicon.png",
                                      "manifest.webmanifest"};

TEST(WebZip, HoldsOneFolderWithThePageItsReadmeAndItsLicences)
{
    const Unpacked zip;
    ASSERT_EQ(zip.failure(), "");
    std::set<std::string> top;
    for (const auto& entry : fs::directory_iterator(zip.top())) {
        top.insert(entry.path().filename().string());
    }
    ASSERT_EQ(top, std::set<std::string>{PACKAGE_FOLDER}) << "one folder, named after the zip";
    const std::set<std::string> files = filesIn(zip.folder());
    for (const char* named : {"README.txt", "LICENSE.txt"}) {
        EXPECT_EQ(files.count(named), 1u) << named;
    }
    for (const std::string& named : pageFiles) EXPECT_EQ(files.count(named), 1u) << named;
    for (const std::string& file : files) {
        const bool page = pageFiles.count(file) == 1 || file == "README.txt";
        EXPECT_TRUE(page || std::regex_match(file, std::regex("LICENSE(-[A-Za-z0-9+_.-]+)?\\.txt")))
            << file << " is none of the page's files";
        // build/web is what a host serving the build's folder serves: the same files.
        EXPECT_EQ(readFile(zip.folder() / file), readFile(fs::path(pageFolder()) / file))
            << file << " differs from " << pageFolder();
    }
    EXPECT_EQ(filesIn(pageFolder()), files) << pageFolder() << " holds other files";
}

TEST(WebZip, TextsHaveUnixLineEndsAndTheReadmeSaysHowToHostIt)
{
    const Unpacked zip;
    ASSERT_EQ(zip.failure(), "");
    for (const auto& entry : fs::directory_iterator(zip.folder())) {
        if (entry.path().extension() != ".txt") continue;
        SCOPED_TRACE(entry.path().filename().string());
        const std::string text = readFile(entry.path());
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text.find('\r'), std::string::npos) << "served to browsers: plain line feeds";
        EXPECT_EQ(text.back(), '\n');
    }
    const std::string readme = readFile(zip.folder() / "README.txt");
    const std::string title = "Skelvane " PROJECT_VERSION " for the web";
    for (const std::string& said :
         {title, std::string("application/wasm"), std::string("static web host"),
          std::string("127.0.0.1")}) {
        EXPECT_NE(readme.find(said), std::string::npos) << "the README should say " << said;
    }
    for (const std::string& file : pageFiles) {
        EXPECT_NE(readme.find(file), std::string::npos) << "the README should name " << file;
    }
    expectReadmeNamesEveryLicence(zip.folder(), 4);
}

const Terms skelvane = {"LICENSE.txt", "Copyright (c) 2026 Skelvane developers"};
const Terms emscripten = {"LICENSE-emscripten.txt", "The Emscripten Authors"};
const Terms freeglut = {"LICENSE-freeglut.txt", "Copyright (c) 1999-2000 Pawel W. Olszta"};
const Terms musl = {"LICENSE-musl.txt", "Copyright \xc2\xa9 2005-2020 Rich Felker, et al."};
const Terms sunMath = {"LICENSE-musl.txt",
                       "Permission to use, copy, modify, and distribute this software\n"
                       "is freely granted,\nprovided that this notice is preserved."};
const Terms compilerRt = {"LICENSE-compiler-rt.txt", "Apache-2.0 with LLVM exception"};

// The terms of each part of the wasm, as the Debian copyright files of emscripten and freeglut
// give them; false for a part nobody has read the terms of.
bool termsOf(const LinkedPart& part, std::vector<Terms>& terms)
{
    // musl's math functions from Sun's fdlibm (Debian: FSFULLR~Sun).
    const std::set<std::string> sunSources = {
        "__cos",       "__cosdf", "__rem_pio2", "__rem_pio2_large",
        "__rem_pio2f", "__sin",   "__sindf",    "__tan",
        "__tandf",     "acos",    "acosf",      "acosl",
        "asin",        "asinf",   "asinl",      "atan",
        "atan2",       "atan2f",  "atan2l",     "atanf",
        "atanl",       "cbrt",    "cbrtf",      "cbrtl",
        "cos",         "cosf",    "erf",        "erff",
        "erfl",        "exp",     "expf",       "expm1",
        "expm1f",      "j0",      "j0f",        "j1",
        "j1f",         "jn",      "jnf",        "lgamma_r",
        "lgammaf_r",   "lgammal", "log",        "log10",
        "log10f",      "log1p",   "log1pf",     "log2",
        "log2f",       "logf",    "pow",        "powf",
        "scalb",       "scalbf",  "sin",        "sincos",
        "sincosf",     "sinf",    "sqrt",       "sqrtf",
        "tan",         "tanf"};
    // emscripten's own parts of its libc (system/lib/libc/*.c, system/lib/pthread/); the rest is
    // musl's. Both have a sigaction.c.
    const std::set<std::string> emscriptenLibc = {"wasi-helpers", "library_pthread_stub",
                                                  "pthread_self_stub", "sigaction"};
    const std::string& archive = part.archive;
    const std::string source = part.member.substr(0, part.member.find('.'));
    // fg_joined_strips and fg_kept_arrays are Skelvane's stand-ins beside freeglut's geometry
    // (web/freeglut_shim/), page_switches what the page reads of the switches (web/).
    if (archive == "main.cpp.o" || archive == "page_switches.cpp.o" ||
        archive == "libskelvane_scene.a" ||
        (archive == "libskelvane_freeglut_geometry.a" &&
         (source == "fg_joined_strips" || source == "fg_kept_arrays"))) {
        terms = {skelvane};
    } else if (archive == "libskelvane_freeglut_geometry.a" && source == "fg_geometry") {
        terms = {freeglut};
    } else if (archive == "libc.a") {
        if (source.rfind("emscripten_", 0) == 0 || oneOf(source, emscriptenLibc)) {
            terms = {emscripten};
            if (source == "sigaction") terms.push_back(musl);
        } else {
            terms = {musl};
            if (oneOf(source, sunSources)) terms.push_back(sunMath);
        }
    } else if (archive == "libcompiler_rt.a") {
        terms = {compilerRt};
    } else if (oneOf(archive, {"libstubs.a", "libGL-emu.a", "libGL.a", "libhtml5.a", "libal.a",
                               "libnoexit.a", "libsockets.a", "libemmalloc.a"})) {
        terms = {emscripten};
    } else {
        return false;
    }
    return true;
}

TEST(WebLicences, EveryPartLinkedIntoTheWasmHasItsNoticeInTheZip)
{
    const Unpacked zip;
    ASSERT_EQ(zip.failure(), "");
    const std::string map = readFile(WEB_LINK_MAP);
    ASSERT_FALSE(map.empty()) << "no link map at " WEB_LINK_MAP;
    const std::vector<LinkedPart> parts = partsOfWasmLinkMap(map);
    ASSERT_GT(parts.size(), 10u) << "the map names no archive member";
    expectNoticesFor(parts, termsOf, zip.folder(), "skelvane.wasm");
}

// The terms of a file emcc's JavaScript compiler read: emscripten's src/ as its headers say
// (none, or The Emscripten Authors', is emscripten's; the others are named here).
bool termsOfScript(const fs::path& file, std::vector<Terms>& terms)
{
    const fs::path root = fs::canonical(EMSCRIPTEN_ROOT);
    const std::string path = file.string();
    const std::string source = (root / "src").string() + "/";
    if (path.rfind(std::string(SOURCE_DIR) + "/web/", 0) == 0) {
        terms = {skelvane};
        return true;
    }
    if (path.rfind(source, 0) != 0) {
        // The tools that read and rewrite the JavaScript (acorn, terser, the optimiser, and the
        // closure compiler's launcher and what it requires, which Node 18 reads as files) and
        // the C structures' layout: none of it is pasted into skelvane.js.
        terms = {};
        return path.rfind((root / "tools").string() + "/", 0) == 0 ||
               path.rfind(CLOSURE_COMPILER_MODULES "/", 0) == 0 ||
               path.rfind((root / "third_party").string() + "/", 0) == 0 ||
               path.rfind("/usr/share/nodejs/", 0) == 0 || file.extension() == ".json";
    }
    const std::string name = path.substr(source.size());
    const std::string header = readFile(file).substr(0, 1500);
    const std::regex licensed("copyright|public domain|license", std::regex::icase);
    if (name == "gl-matrix.js") {
        terms = {{"LICENSE-gl-matrix.txt", "2011  Brandon Jones"}};
    } else if (name == "base64Utils.js") {
        terms = {{"LICENSE-base64Utils.txt", "This code was written by Tyler Akins"}};
    } else if (name == "polyfill/promise.js") {
        terms = {{"LICENSE-promise.txt", "Forbes Lindesay"}};
    } else if (header.find("The Emscripten Authors") != std::string::npos ||
               !std::regex_search(header, licensed)) {
        terms = {emscripten};
    } else {
        return false;
    }
    return true;
}

TEST(WebLicences, EveryJavaScriptFileTheLinkReadHasItsNoticeInTheZip)
{
    const Unpacked zip;
    ASSERT_EQ(zip.failure(), "");
    std::istringstream reads(readFile(WEB_LINK_READS));
    std::set<std::string> files;
    for (std::string line; std::getline(reads, line);) {
        if (!line.empty()) files.insert(line);
    }
    ASSERT_GT(files.size(), 10u) << "no JavaScript file read, in " WEB_LINK_READS;
    EXPECT_EQ(files.count(std::string(SOURCE_DIR) + "/web/skelvane_mends.js"), 1u)
        << "the mends were read";
    std::vector<LinkedPart> scripts;
    scripts.reserve(files.size());
    for (const std::string& file : files) scripts.push_back({file, ""});
    expectNoticesFor(
        scripts,
        [](const LinkedPart& script, std::vector<Terms>& terms) {
            return termsOfScript(script.archive, terms);
        },
        zip.folder(), "what emcc read for skelvane.js");
}

TEST(WebLicences, NoticesAreTheirSourcesWordForWord)
{
    const Unpacked zip;
    ASSERT_EQ(zip.failure(), "");
    const std::string copyright = readFile(EMSCRIPTEN_COPYRIGHT);
    if (copyright.empty()) GTEST_SKIP() << EMSCRIPTEN_COPYRIGHT " is not installed";
    struct Source {
        std::string licenceFile;
        std::string text;
        std::string from;
    };
    const std::vector<Source> sources = {
        {"LICENSE-emscripten.txt", debianLicenceText(copyright, "Expat", "\n"), "Debian's Expat"},
        {"LICENSE-emscripten.txt", debianLicenceText(copyright, "NCSA~Mozilla", "\n"),
         "Debian's NCSA"},
        {"LICENSE-gl-matrix.txt", debianLicenceText(copyright, "Zlib", "\n"), "Debian's Zlib"},
        {"LICENSE-musl.txt", readFile(fs::path(EMSCRIPTEN_ROOT) / "system/lib/libc/musl/COPYRIGHT"),
         "musl's COPYRIGHT"},
        {"LICENSE-freeglut.txt", readFile(fs::path(FREEGLUT_SOURCE) / "COPYING"),
         "freeglut's COPYING"},
        {"LICENSE.txt", readFile(fs::path(SOURCE_DIR) / "LICENSE"), "Skelvane's LICENSE"},
    };
    for (const Source& source : sources) {
        SCOPED_TRACE(source.licenceFile + ": " + source.from);
        ASSERT_GT(source.text.size(), 100u);
        // Each as it is, but for the blank lines at either end.
        const std::string text = source.text.substr(0, source.text.find_last_not_of('\n') + 1);
        EXPECT_NE(readFile(zip.folder() / source.licenceFile).find(text), std::string::npos);
    }
}

class WebZipServed : public PageSuite {};

TEST_P(WebZipServed, TheUnpackedFolderDrawsAndPrintsTheTextsAndServesItsNotices)
{
    const Unpacked zip;
    ASSERT_EQ(zip.failure(), "");
    PageOptions options;
    options.steppedFrames = true;
    options.folder = zip.folder().string();
    const std::unique_ptr<PageRun> page = openPage(options);
    ASSERT_TRUE(page->started()) << page->failure();
    EXPECT_NE(page->server().servedBy().find(page->servedFolder()), std::string::npos)
        << page->server().servedBy();
    if (page->servedFolder() != options.folder) {
        // An engine that needs the probe in the page is served a copy of the folder, in its run's.
        EXPECT_EQ(page->servedFolder().rfind(page->runFolder(), 0), 0u) << page->servedFolder();
        for (const char* name : {"skelvane.js", "skelvane.wasm"}) {
            EXPECT_EQ(readFile(page->servedFolder() + "/" + name), readFile(zip.folder() / name))
                << name << " served from the unpacked zip";
        }
    }
    page->step(30);
    const PageFrame shown = page->captureWithCount();
    EXPECT_EQ(shown.frames, 30);
    EXPECT_GT(shown.frame.countLit(), facts::windowWidth * facts::windowHeight / 20)
        << "the scene should be drawn";
    EXPECT_EQ(page->standardOutput(), facts::instructions);
    EXPECT_EQ(page->title(), facts::windowTitle);
    // The texts a visitor can follow from the page's folder, as the host serves them.
    for (const auto& entry : fs::directory_iterator(zip.folder())) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() != ".txt") continue;
        SCOPED_TRACE(name);
        const Json fetched = page->evaluate(
            "fetch('" + name +
            "').then(async r => [r.status, r.headers.get('content-type'), await r.text()])");
        ASSERT_TRUE(fetched.is_array()) << page->lastError();
        EXPECT_EQ(fetched[0], 200);
        EXPECT_EQ(fetched[1], "text/plain; charset=utf-8");
        EXPECT_EQ(fetched[2], readFile(entry.path()));
    }
    EXPECT_EQ(page->standardError(), "");
}

INSTANTIATE_TEST_SUITE_P(Browsers, WebZipServed, testing::ValuesIn(browsers()), browserName);

}  // namespace
