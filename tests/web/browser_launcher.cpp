#include "web/browser_launcher.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <csignal>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <string_view>

#include "harness/files.h"
#include "harness/wait_until.h"
#include "web/skips.h"

namespace {

// The project's command that serves a page folder: every page the tests open comes through it.
constexpr const char* serveCommand = SKELVANE_WEB_SERVE_COMMAND;

// In the built binary's seconds, as every timeout of a run, multiplied by the engine's patience:
// how long a page may take to load and show its first frame on a busy machine,
constexpr double startSeconds = 15.0;
// how long one script in the page may run: stepping frames is slow on two busy cores,
constexpr double evaluateSeconds = 75.0;
// and how long a short question (running? the tab closed? the screen changed?) may take.
constexpr double questionSeconds = 2.5;

// The probe's name in a copy of the page that runs it first.
constexpr const char* probeFile = "skelvane_probe.js";

// The probe with the page's options written in.
std::string probeScript(const PageOptions& options)
{
    const auto moment = [&]() -> std::string {
        switch (options.loseContext.moment) {
        case ContextLoss::never:
            return "null";
        case ContextLoss::beforeTheScript:
            return "'beforeTheScript'";
        case ContextLoss::beforeTheProgram:
            return "'beforeTheProgram'";
        }
        return "null";
    };
    const std::array<std::pair<std::string, std::string>, 2> marks{{
        {"__STEPPED__", options.steppedFrames ? "true" : "false"},
        {"__LOSE_CONTEXT__",
         "{moment: " + moment() + ", load: " + std::to_string(options.loseContext.load) + "}"},
    }};
    std::string script = readFile(WEB_PAGE_PROBE);
    for (const auto& [mark, value] : marks) {
        const std::size_t at = script.find(mark);
        if (at != std::string::npos) script.replace(at, mark.size(), value);
    }
    return script;
}

// What emscripten's GL emulation says on the console each time a page starts it: a warning from
// emscripten 3.1.6, an error from 3.1.69, whose standard error goes to console.error.
constexpr std::array<std::string_view, 2> emscriptenSays{
    "WARNING: using emscripten GL emulation. This is a collection of limited workarounds, do not "
    "expect it to work.",
    "WARNING: using emscripten GL immediate mode emulation. This is very limited in what it "
    "supports",
};

// What the page's own words are not: emscripten's warnings above, and the notes ANGLE on
// SwiftShader, behind Chromium's WebGL here, makes on its own speed as it draws (puppeteer hands
// them on as the page's warnings).
bool saidByTheTools(const std::string& source, const std::string& text)
{
    const bool emscriptenSaid =
        std::find(emscriptenSays.begin(), emscriptenSays.end(), text) != emscriptenSays.end();
    if (source == "console.error") return emscriptenSaid;
    if (source != "console.warning") return false;
    return emscriptenSaid ||
           text.find("GL Driver Message (OpenGL, Performance") != std::string::npos;
}

std::string fromBase64(const std::string& text)
{
    std::array<int, 256> value{};
    value.fill(-1);
    const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::size_t i = 0; i < digits.size(); ++i) {
        value[static_cast<unsigned char>(digits[i])] = static_cast<int>(i);
    }
    std::string bytes;
    bytes.reserve(text.size() / 4 * 3);
    int bits = 0;
    int count = 0;
    for (const char c : text) {
        const int v = value[static_cast<unsigned char>(c)];
        if (v < 0) continue;
        bits = (bits << 6) | v;
        count += 6;
        if (count >= 8) {
            count -= 8;
            bytes.push_back(static_cast<char>((bits >> count) & 0xff));
        }
    }
    return bytes;
}

// A file:// address for an absolute path, with every byte but the unreserved ones escaped.
std::string fileAddress(const std::string& path)
{
    std::string address = "file://";
    constexpr const char* hex = "0123456789ABCDEF";
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) != 0 ||
            std::string_view("/-._~").find(c) != std::string_view::npos) {
            address += c;
        } else {
            address += '%';
            address += hex[byte >> 4];
            address += hex[byte & 15];
        }
    }
    return address;
}

Json asJson(const Screen& screen)
{
    return {{"width", screen.width},
            {"height", screen.height},
            {"devicePixelRatio", screen.devicePixelRatio},
            {"mobile", screen.mobile}};
}

// A preference's value as the browser takes it: true, false, a whole number, or text.
Json preferenceValue(const std::string& value)
{
    if (value == "true" || value == "false") return value == "true";
    const bool whole = !value.empty() && value.find_first_not_of("-0123456789") == std::string::npos;
    if (whole) return std::stoll(value);
    return value;
}

// What the driver is told of the engine when it opens the page: its row, as the driver uses it,
// with the arguments, preferences and settings the run's options give; not what the row says it
// cannot do, which the driver tries all the same when asked.
Json driverFacts(const EngineRow& row, const PageOptions& options)
{
    std::set<RunOption> has;
    if (options.webgl) has.insert(RunOption::webgl);
    if (options.reducedMotion) has.insert(RunOption::reducedMotion);
    if (!options.screenReaderEnvironment.empty()) has.insert(RunOption::screenReader);
    if (geteuid() == 0) has.insert(RunOption::asRoot);
    Json arguments = Json::array();
    for (const BrowserOption& argument : givenTo(row.arguments, has)) {
        arguments.push_back(argument.name);
    }
    Json preferences = Json::object();
    for (const BrowserOption& preference : givenTo(row.preferences, has)) {
        preferences[preference.name] = preferenceValue(preference.value);
    }
    Json settings = Json::array();
    for (const BrowserOption& setting : givenTo(row.settings, has)) {
        settings.push_back({{"file", setting.name}, {"line", setting.value}});
    }
    return {{"engine", row.name},
            {"driver", row.driver},
            {"protocol", row.protocol},
            {"browser", row.browser},
            {"executable", row.executable},
            {"webDriver", row.webDriver},
            {"profileTemplate", row.profileTemplate},
            {"arguments", arguments},
            {"preferences", preferences},
            {"settings", settings}};
}

}  // namespace

void expectTheRunEndsEveryProcess(std::unique_ptr<PageRun> page, Ending ending)
{
    ASSERT_TRUE(page->started()) << page->failure();
    const std::string folder = page->runFolder();
    const std::string address = page->server().address();
    EXPECT_GE(page->processesLeft().size(), 2u) << "the driver and its browser at least";
    EXPECT_TRUE(page->isRunning());
    if (ending == Ending::closedFirst) {
        EXPECT_EQ(page->close(), ExitStatus::exitedWith(0));
        EXPECT_FALSE(page->isRunning());
    }
    page.reset();
    // Every process of the run, WebKit's MiniBrowser and web processes too, names its folder.
    EXPECT_EQ(processesNaming(folder), std::vector<pid_t>{}) << "a process outlived its run";
    EXPECT_FALSE(answersOnLoopback(address)) << address << " still answers";
}

std::string pageFolder()
{
    // A scratch build of the page can be tested without configuring the tests again.
    const char* chosen = std::getenv("SKELVANE_WEB_PAGE_DIR");
    return chosen != nullptr && *chosen != '\0' ? chosen : SKELVANE_WEB_PAGE_DIR;
}

std::string pageScript(std::string_view file)
{
    std::string text = readFile(std::string(WEB_PAGE_SCRIPTS) + "/" + std::string(file));
    std::size_t start = 0;
    while (text.compare(start, 2, "//") == 0) {
        const std::size_t end = text.find('\n', start);
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return text.substr(start);
}

PageRun::PageRun(const BrowserLauncher& engine, const PageOptions& options)
    : ProgramRun(engine.patience()), engine_(engine)
{
    stepped_ = options.steppedFrames;
    if (!open(options) && failure_.empty()) failure_ = "the page did not start";
}

PageRun::~PageRun()
{
    // The browser first, so that it stops asking before its server goes.
    driver_.reset();
    server_.reset();
}

std::string PageRun::copyWithTheProbeFirst(const std::string& folder, const PageOptions& options)
{
    // Named as the folder is, so that what the page says of its folder's name holds for the copy.
    const std::string name = std::filesystem::path(folder).filename().string();
    std::string copy = folder_.file(name.empty() ? "page" : name);
    std::error_code failed;
    std::filesystem::copy(folder, copy, std::filesystem::copy_options::recursive, failed);
    if (failed) return {};
    std::ofstream(copy + "/" + probeFile, std::ios::binary) << probeScript(options);
    std::string page = readFile(copy + "/index.html");
    // First in the head, so that it runs before anything of the page's own.
    const std::size_t head = page.find("<head>");
    const std::size_t at = head == std::string::npos ? 0 : head + std::string("<head>").size();
    page.insert(at, std::string("<script src=\"") + probeFile + "\"></script>");
    std::ofstream(copy + "/index.html", std::ios::binary | std::ios::trunc) << page;
    return copy;
}

bool PageRun::open(const PageOptions& options)
{
    if (folder_.path().empty()) {
        failure_ = "no folder for the run";
        return false;
    }
    const EngineRow& row = engine_.row();
    for (const std::string& needed : {row.executable, row.webDriver, std::string(NODE_EXECUTABLE)}) {
        if (needed.find("NOTFOUND") != std::string::npos) {
            failure_ = "the tests were configured without " + needed +
                       ": install scripts/lib/common.sh's page_readers and configure again";
            return false;
        }
    }
    std::string folder = options.folder.empty() ? pageFolder() : options.folder;
    if (row.probeInThePage) {
        folder = copyWithTheProbeFirst(folder, options);
        if (folder.empty()) {
            failure_ = "cannot copy the page for " + engine_.name();
            return false;
        }
    }
    servedFolder_ = folder;
    std::string address = fileAddress(folder + "/index.html");
    if (!options.fromFileAddress) {
        server_ = std::make_unique<PageServer>(serveCommand, folder);
        if (!server_->ready()) {
            failure_ = server_->failure();
            return false;
        }
        address = server_->address();
        servedPort_ = server_->port();
    }
    // The browser's things in a folder of their own, beside the page's copy: the driver waits at
    // its close for what names its folder, and the server, which names the copy, goes after it.
    const std::string browserFolder = folder_.file("browser");
    std::error_code made;
    std::filesystem::create_directory(browserFolder, made);
    if (made) {
        failure_ = "cannot make " + browserFolder;
        return false;
    }
    driver_ = std::make_unique<PageDriver>(browserFolder, options.screenReaderEnvironment);
    if (!driver_->ready()) {
        failure_ = driver_->failure();
        return false;
    }
    Json request = driverFacts(row, options);
    request.update({{"url", address},
                    {"probe", row.probeInThePage ? Json() : Json(probeScript(options))},
                    {"reducedMotion", options.reducedMotion},
                    {"slowPhone", options.slowPhone},
                    {"screenReader", !options.screenReaderEnvironment.empty()},
                    {"cpusOnline", row.countsCpusOnline ? options.cpusOnline : 0},
                    {"screen", asJson(options.screen.value_or(desktopScreen))},
                    {"folder", browserFolder}});
    const Json opened = driver_->call("open", request, startSeconds * patience());
    if (opened.is_null()) {
        failure_ = engine_.name() + " did not open " + address + ": " + driver_->lastError() +
                   "\n" + driver_->log();
        return false;
    }
    // The browser the run drove, as it says itself, must be the one its row names.
    version_ = opened.value("version", std::string());
    if (version_.rfind(row.says, 0) != 0) {
        failure_ = engine_.name() + "'s row names a browser that says \"" + row.says +
                   "...\", but the one driven says \"" + version_ + "\"";
        return false;
    }
    testing::Test::RecordProperty("browser", version_);
    if (opened.value("pid", 0) > 0) driver_->alsoEnd(opened["pid"].get<pid_t>());
    // From a file address the page may say it cannot run: what it shows is then for the test.
    if (options.fromFileAddress) return true;
    const std::string drawing = drawingNow();
    const std::string denied = pageScript("refused_webgl.js");
    const std::string unprobed = pageScript("without_probe.js");
    bool probed = true;
    const bool running = waitUntil(
        [&] {
            const Json ready = evaluate(drawing);
            const Json refused = evaluate(denied);
            const Json missing = evaluate(unprobed);
            probed = !(missing.is_boolean() && missing.get<bool>());
            return (ready.is_boolean() && ready.get<bool>()) ||
                   (refused.is_boolean() && refused.get<bool>()) || !probed ||
                   !driver_->isRunning();
        },
        startSeconds * patience(), 0.02);
    if (!probed) {
        failure_ = "the probe did not run in the page " + address + " in " + engine_.name();
        return false;
    }
    const Json ready = evaluate(drawing);
    if (!running || !ready.is_boolean() || !ready.get<bool>()) {
        const Json shown = evaluate("document.body ? document.body.innerText : ''");
        failure_ = "the page shows no animation; it says: " +
                   (shown.is_string() ? shown.get<std::string>() : lastError_);
        return false;
    }
    outputAtFirstSight_ = standardOutput();
    return true;
}

Json PageRun::evaluate(const std::string& expression)
{
    lastError_.clear();
    if (driver_ == nullptr || !driver_->ready()) {
        lastError_ = "no page";
        return nullptr;
    }
    Json value =
        driver_->call("evaluate", {{"expression", expression}}, evaluateSeconds * patience());
    if (value.is_null()) lastError_ = driver_->lastError();
    return value;
}

bool PageRun::anyWindowExists()
{
    const Json canvas = evaluate("document.querySelector('canvas') !== null");
    return canvas.is_boolean() && canvas.get<bool>();
}

bool PageRun::waitUntilBlockedWritingOutput(double /*timeoutSeconds*/)
{
    failure_ = "a page's console never blocks";
    return false;
}

std::vector<std::pair<std::string, std::string>> PageRun::consoleMessages()
{
    std::vector<std::pair<std::string, std::string>> messages;
    if (driver_ == nullptr || !driver_->ready()) return messages;
    const Json said = driver_->call("console");
    if (!said.is_array()) return messages;
    for (const Json& message : said) {
        messages.emplace_back(message.value("source", std::string()),
                              message.value("text", std::string()));
    }
    return messages;
}

std::string PageRun::standardOutput()
{
    std::string output;
    for (const auto& [source, text] : consoleMessages()) {
        if (source == "console.log") output += text + "\n";
    }
    return output;
}

std::string PageRun::standardError()
{
    std::string errors;
    for (const auto& [source, text] : consoleMessages()) {
        if (source != "console.log" && !saidByTheTools(source, text)) {
            errors.append(source).append(": ").append(text).append("\n");
        }
    }
    return errors;
}

std::string PageRun::title()
{
    const Json title = evaluate("document.title");
    return title.is_string() ? title.get<std::string>() : std::string();
}

Size PageRun::size()
{
    const Json size = evaluate(
        "(() => { const c = document.querySelector('canvas');"
        " return c ? [c.width, c.height] : [0, 0]; })()");
    if (!size.is_array()) return {};
    return {size[0].get<int>(), size[1].get<int>()};
}

int PageRun::frameCount()
{
    const Json frames = evaluate("__skelvaneProbe.frames");
    return frames.is_number() ? frames.get<int>() : -1;
}

int PageRun::step(int frames)
{
    const Json count = evaluate("__skelvaneProbe.step(" + std::to_string(frames) + ")");
    if (count.is_number()) return count.get<int>();
    ADD_FAILURE() << "the page ran no " << frames << " frames: " << lastError_;
    return -1;
}

int PageRun::waitForNewFrames(int frames, double timeoutSeconds)
{
    const int before = frameCount();
    if (before < 0) return 0;
    if (stepped_) return std::min(frames, step(frames) - before);
    int now = before;
    waitUntil(
        [&] {
            now = frameCount();
            return now < 0 || now - before >= frames;
        },
        timeoutSeconds * patience(), 0.005);
    return std::max(0, std::min(frames, now - before));
}

PageFrame PageRun::captureWithCount()
{
    PageFrame captured;
    const Json read = evaluate("__skelvaneProbe.capture()");
    if (!read.is_object()) return captured;
    const int width = read.value("width", 0);
    const int height = read.value("height", 0);
    const std::string rgba = fromBase64(read.value("rgba", std::string()));
    const std::size_t rowBytes = static_cast<std::size_t>(std::max(width, 0)) * 4;
    if (rgba.size() != rowBytes * static_cast<std::size_t>(std::max(height, 0))) return captured;
    std::vector<Pixel> pixels;
    pixels.reserve(rgba.size() / 4);
    // WebGL's rows run bottom-up, a frame's top-down.
    for (int y = height - 1; y >= 0; --y) {
        const std::size_t row = rowBytes * static_cast<std::size_t>(y);
        for (std::size_t x = 0; x < static_cast<std::size_t>(width); ++x) {
            const auto channel = [&](std::size_t offset) {
                return static_cast<int>(static_cast<unsigned char>(rgba[row + (4 * x) + offset]));
            };
            pixels.push_back({channel(0), channel(1), channel(2)});
        }
    }
    captured.frame = Frame(width, height, std::move(pixels));
    captured.frames = read.value("frames", -1);
    return captured;
}

void PageRun::press(const std::string& key, const std::string& code, int keyCode,
                    const std::string& text, Modifiers held)
{
    if (driver_ == nullptr || !driver_->ready()) return;
    if (driver_
            ->call("press", {{"key", key},
                             {"code", code},
                             {"keyCode", keyCode},
                             {"text", text},
                             {"shift", held.shift},
                             {"alt", held.alt}})
            .is_null()) {
        lastError_ = driver_->lastError();
    }
}

std::string PageRun::drawingNow() const
{
    // Drawing frames, or in a stepped page, waiting for the next one.
    return stepped_ ? "__skelvaneProbe.waiting() > 0"
                    : "__skelvaneProbe.frames > 0 && __skelvaneProbe.gl !== null";
}

bool PageRun::setScreen(const Screen& screen)
{
    lastError_.clear();
    if (driver_ == nullptr || !driver_->ready()) return false;
    if (driver_->call("setScreen", {{"screen", asJson(screen)}}).is_null()) {
        lastError_ = driver_->lastError();
        return false;
    }
    // Chromium loads the page again when it becomes a phone's or stops being one: the program
    // is then running again too, not only its page there, with its WebGL context.
    const std::string seen = "innerWidth === " + std::to_string(screen.width) +
                             " && innerHeight === " + std::to_string(screen.height) +
                             " && devicePixelRatio === " + Json(screen.devicePixelRatio).dump() +
                             " && " + drawingNow();
    return waitUntil(
        [&] {
            const Json sees = evaluate(seen);
            return sees.is_boolean() && sees.get<bool>();
        },
        questionSeconds * patience(), 0.02);
}

bool PageRun::tap(const std::string& selector)
{
    lastError_.clear();
    if (driver_ == nullptr || !driver_->ready()) return false;
    const Json tapped = driver_->call("tap", {{"selector", selector}});
    if (tapped.is_null()) lastError_ = driver_->lastError();
    return tapped.is_boolean() && tapped.get<bool>();
}

std::optional<double> PageRun::javaScriptHeap()
{
    if (driver_ == nullptr || !driver_->ready()) return std::nullopt;
    const Json heap = driver_->call("javaScriptHeap", Json::object(), evaluateSeconds * patience());
    if (!heap.is_number()) {
        lastError_ = driver_->lastError();
        return std::nullopt;
    }
    return heap.get<double>();
}

Json PageRun::accessible(const std::string& selector, const std::string& role,
                         const std::string& name)
{
    lastError_.clear();
    if (driver_ == nullptr || !driver_->ready()) return nullptr;
    Json found =
        driver_->call("accessible", {{"selector", selector}, {"role", role}, {"name", name}},
                      evaluateSeconds * patience());
    if (!found.is_object()) lastError_ = driver_->lastError();
    return found;
}

Json PageRun::installability()
{
    lastError_.clear();
    if (driver_ == nullptr || !driver_->ready()) return nullptr;
    Json found = driver_->call("installability", Json::object(), evaluateSeconds * patience());
    if (!found.is_object()) lastError_ = driver_->lastError();
    return found;
}

bool PageRun::setOffline(bool offline)
{
    lastError_.clear();
    if (driver_ == nullptr || !driver_->ready()) return false;
    const Json done =
        driver_->call("offline", {{"offline", offline}}, questionSeconds * patience());
    if (!done.is_boolean()) lastError_ = driver_->lastError();
    return done.is_boolean() && done.get<bool>();
}

bool PageRun::stopServing()
{
    if (server_ == nullptr) return false;
    const std::string address = server_->address();
    server_.reset();
    return !answersOnLoopback(address);
}

bool PageRun::serveAgain(const std::string& folder)
{
    if (server_ != nullptr || servedPort_ == 0) return false;
    server_ = std::make_unique<PageServer>(serveCommand, folder, std::to_string(servedPort_));
    return server_->ready();
}

void PageRun::typeCharacter(char character)
{
    const auto c = static_cast<unsigned char>(character);
    const std::string text(1, character);
    if (std::isalpha(c) != 0) {
        const char upper = static_cast<char>(std::toupper(c));
        press(text, std::string("Key") + upper, upper, text, {std::isupper(c) != 0, false});
    } else if (std::isdigit(c) != 0) {
        press(text, "Digit" + text, c, text, {});
    } else if (character == ' ') {
        typeKey(Key::space, {});
    } else {
        // Punctuation: the key code of its key on a US keyboard is beyond what the tests type.
        press(text, "", 0, text, {});
    }
}

void PageRun::typeKey(Key key, Modifiers held)
{
    struct Named {
        Key key;
        const char* name;
        int code;
        const char* text;
    };
    constexpr std::array<Named, 7> keys{{
        {Key::space, " ", 32, " "},
        {Key::escape, "Escape", 27, ""},
        {Key::enter, "Enter", 13, "\r"},
        {Key::tab, "Tab", 9, ""},
        {Key::backspace, "Backspace", 8, ""},
        {Key::f1, "F1", 112, ""},
        {Key::f4, "F4", 115, ""},
    }};
    for (const Named& named : keys) {
        if (named.key != key) continue;
        const std::string name = named.name;
        press(name, key == Key::space ? "Space" : name, named.code, named.text, held);
    }
}

bool PageRun::resize(Size /*size*/)
{
    // The page's canvas is square whatever the window's shape: setScreen changes its size.
    return false;
}

bool PageRun::isRunning()
{
    if (driver_ == nullptr || closed_ || !driver_->isRunning()) return false;
    const Json running = driver_->call("isRunning", Json::object(), questionSeconds * patience());
    return running.is_boolean() && running.get<bool>();
}

ExitStatus PageRun::close()
{
    if (!isRunning()) return closed_ ? ExitStatus::exitedWith(0) : ExitStatus::killedBy(SIGKILL);
    const bool raised = standardError().find("exception") != std::string::npos;
    const Json closedPage =
        driver_->call("closePage", Json::object(), 2 * questionSeconds * patience());
    closed_ = closedPage.is_object() && closedPage.value("closed", false);
    if (!closed_ || closedPage.value("crashed", false) || raised) {
        return ExitStatus::killedBy(SIGKILL);
    }
    return ExitStatus::exitedWith(0);
}

ExitStatus PageRun::waitForExit()
{
    // A page never ends of itself; it only ends when its tab is closed.
    return isRunning() ? ExitStatus{} : ExitStatus::exitedWith(0);
}

std::string BrowserLauncher::name() const
{
    return row_.name;
}

std::string BrowserLauncher::cannot(Need need) const
{
    std::string because = pageCannot(need);
    noteAsked(row_.name, nameOf(need), because);
    return because;
}

std::string BrowserLauncher::cannotOnPage(PageNeed need) const
{
    std::string because;
    for (const PageInability& inability : row_.cannot) {
        if (inability.need == need) because = inability.because;
    }
    noteAsked(row_.name, nameOf(need), because);
    return because;
}

std::unique_ptr<ProgramRun> BrowserLauncher::start(const Options& /*options*/) const
{
    return open(PageOptions{});
}

std::unique_ptr<PageRun> BrowserLauncher::open(const PageOptions& options) const
{
    return std::make_unique<PageRun>(*this, options);
}

std::vector<const BrowserLauncher*> browsers()
{
    static const std::deque<BrowserLauncher> launchers = [] {
        std::deque<BrowserLauncher> each;
        for (const EngineRow& row : engines()) each.emplace_back(row);
        return each;
    }();
    std::vector<const BrowserLauncher*> all;
    all.reserve(launchers.size());
    for (const BrowserLauncher& launcher : launchers) all.push_back(&launcher);
    return all;
}

std::string browserName(const testing::TestParamInfo<const BrowserLauncher*>& info)
{
    return info.param->name();
}
