#include "web/browser_launcher.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <sstream>
#include <string_view>

#include "harness/files.h"
#include "harness/wait_until.h"

namespace {

// The project's command that serves a page folder: every page the tests open comes through it.
constexpr const char* serveCommand = SKELVANE_WEB_SERVE_COMMAND;

// WebGL drawn in software by SwiftShader, every question asked over the DevTools pipe: four times
// the built binary's waits, which two busy cores need.
constexpr double browserSlowness = 4.0;

// In the built binary's seconds, as every timeout of a run, multiplied by the browser's patience:
// how long a page may take to load and show its first frame on a busy machine,
constexpr double startSeconds = 15.0;
// and how long one script in the page may run: stepping frames is slow on two busy cores.
constexpr double evaluateSeconds = 75.0;

std::string probeScript(bool stepped)
{
    std::string script = readFile(WEB_PAGE_PROBE);
    const std::string mark = "__STEPPED__";
    const std::size_t at = script.find(mark);
    if (at != std::string::npos) script.replace(at, mark.size(), stepped ? "true" : "false");
    return script;
}

// What emscripten's GL emulation says on the console, as a warning, each time a page starts it.
constexpr std::array<std::string_view, 2> emscriptenSays{
    "WARNING: using emscripten GL emulation. This is a collection of limited workarounds, do not "
    "expect it to work.",
    "WARNING: using emscripten GL immediate mode emulation. This is very limited in what it "
    "supports",
};

// What the page's own words are not: emscripten's warnings above, and the notes SwiftShader,
// the software renderer behind Chromium's WebGL here, makes on its own speed as it draws.
bool saidByTheTools(const ConsoleMessage& message)
{
    if (message.source == "console.warning") {
        for (const std::string_view said : emscriptenSays) {
            if (message.text == said) return true;
        }
    }
    return message.source == "log.rendering.warning" &&
           message.text.find("GL Driver Message (OpenGL, Performance") != std::string::npos;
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

// Screens side by side, one for each density a test may ask for: moved between them, a page sees
// its density change as on a real move to another screen, where an emulated density raises no
// event at all (no resize, no media query change, no resize observer).
constexpr std::array<double, 6> screenDensities{1.0, 1.25, 1.5, 2.0, 2.625, 3.0};
constexpr int screenSide = 4000;  // DIP, more than any viewport a test asks for

std::string screensFlag()
{
    std::ostringstream flag;
    flag << "--screen-info=";
    for (std::size_t i = 0; i < screenDensities.size(); ++i) {
        // Each as large in DIP as the others: its size is given in its own pixels.
        const auto pixels = static_cast<int>(std::lround(screenSide * screenDensities[i]));
        flag << "{" << i * screenSide << ",0 " << pixels << "x" << pixels
             << " devicePixelRatio=" << screenDensities[i] << "}";
    }
    return flag.str();
}

// A JavaScript string literal holding this text.
std::string quoted(const std::string& text)
{
    return Json(text).dump();
}

}  // namespace

std::string pageFolder()
{
    // A scratch build of the page can be tested without configuring the tests again.
    const char* chosen = std::getenv("SKELVANE_WEB_PAGE_DIR");
    return chosen != nullptr && *chosen != '\0' ? chosen : SKELVANE_WEB_PAGE_DIR;
}

double BrowserLauncher::slowness() const
{
    return browserSlowness;
}

PageRun::PageRun(const PageOptions& options) : ProgramRun(browserSlowness * machinePatience())
{
    stepped_ = options.steppedFrames;
    if (!open(options) && failure_.empty()) failure_ = "the page did not start";
}

PageRun::~PageRun()
{
    // The browser first, so that it stops asking before its server goes.
    browser_.reset();
    server_.reset();
}

bool PageRun::open(const PageOptions& options)
{
    const std::string folder = options.folder.empty() ? pageFolder() : options.folder;
    std::string address = fileAddress(folder + "/index.html");
    if (!options.fromFileAddress) {
        server_ = std::make_unique<PageServer>(folder, serveCommand);
        if (!server_->ready()) {
            failure_ = server_->failure();
            return false;
        }
        address = server_->address();
    }
    std::vector<std::string> flags = options.browserFlags;
    if (!options.webgl) flags.emplace_back("--disable-webgl");
    screens_ = options.screen.has_value();
    if (screens_) flags.push_back(screensFlag());
    browser_ = std::make_unique<DevToolsBrowser>(BrowserFlags{flags});
    if (!browser_->ready()) {
        failure_ = browser_->failure();
        return false;
    }
    page_ = browser_->openPage();
    session_ = page_.session;
    if (session_.empty()) {
        failure_ = "no page: " + browser_->lastError();
        return false;
    }
    for (const char* domain : {"Runtime.enable", "Log.enable", "Page.enable", "Inspector.enable"}) {
        if (browser_->call(domain, Json::object(), session_).is_null()) {
            failure_ = browser_->lastError();
            return false;
        }
    }
    if (browser_
            ->call("Page.addScriptToEvaluateOnNewDocument", {{"source", probeScript(stepped_)}},
                   session_)
            .is_null()) {
        failure_ = browser_->lastError();
        return false;
    }
    // The page's first layout is already on its screen.
    if (options.screen && !emulate(*options.screen)) {
        failure_ = "cannot emulate the screen: " + browser_->lastError();
        return false;
    }
    const Json navigated =
        browser_->call("Page.navigate", {{"url", address}}, session_, startSeconds * patience());
    if (navigated.is_null() || navigated.contains("errorText")) {
        failure_ = "cannot open " + address + ": " +
                   (navigated.is_null() ? browser_->lastError() : navigated["errorText"].dump());
        return false;
    }
    const bool loaded = waitUntil(
        [this] {
            browser_->pumpEvents(0.05);
            return browser_->eventCount("Page.loadEventFired") > 0 || !browser_->isRunning();
        },
        startSeconds * patience(), 0.0);
    if (!loaded || !browser_->isRunning()) {
        failure_ = "the page did not load from " + address;
        return false;
    }
    // From a file address the page may say it cannot run: what it shows is then for the test.
    if (options.fromFileAddress) return true;
    // Started: drawing frames, or in a stepped page, waiting for its first one.
    const std::string drawing = stepped_
                                    ? "__skelvaneProbe.waiting() > 0"
                                    : "__skelvaneProbe.frames > 0 && __skelvaneProbe.gl !== null";
    // A page denied WebGL, or showing an alert, will not draw: no need to wait for it.
    const std::string denied =
        "(__skelvaneProbe.gl === null && __skelvaneProbe.contextRequests.some(r => !r.given)) ||"
        " Array.from(document.querySelectorAll('[role=alert]'))"
        ".some(e => !e.hidden && e.textContent.trim() !== '')";
    const bool running = waitUntil(
        [&] {
            const Json ready = evaluate(drawing);
            const Json refused = evaluate(denied);
            return (ready.is_boolean() && ready.get<bool>()) ||
                   (refused.is_boolean() && refused.get<bool>()) || !browser_->isRunning() ||
                   browser_->pageCrashed();
        },
        startSeconds * patience(), 0.02);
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
    if (browser_ == nullptr || session_.empty()) {
        lastError_ = "no page";
        return nullptr;
    }
    const Json result = browser_->call(
        "Runtime.evaluate",
        {{"expression", expression}, {"returnByValue", true}, {"awaitPromise", true}}, session_,
        evaluateSeconds * patience());
    if (result.is_null()) {
        lastError_ = browser_->lastError();
        return nullptr;
    }
    if (result.contains("exceptionDetails")) {
        const Json& details = result["exceptionDetails"];
        lastError_ = expression + ": " +
                     (details.contains("exception")
                          ? details["exception"].value("description", details.value("text", ""))
                          : details.value("text", std::string("raised")));
        return nullptr;
    }
    return result["result"].value("value", Json());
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

std::string PageRun::standardOutput()
{
    if (browser_ == nullptr) return {};
    browser_->pumpEvents(0.0);
    std::string output;
    for (const ConsoleMessage& message : browser_->console()) {
        if (message.source == "console.log") output += message.text + "\n";
    }
    return output;
}

std::string PageRun::standardError()
{
    if (browser_ == nullptr) return {};
    browser_->pumpEvents(0.0);
    std::string errors;
    for (const ConsoleMessage& message : browser_->console()) {
        if (message.source != "console.log" && !saidByTheTools(message)) {
            errors += message.source + ": " + message.text + "\n";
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
    return count.is_number() ? count.get<int>() : -1;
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
    Frame& frame = captured.frame;
    frame.width = read["width"].get<int>();
    frame.height = read["height"].get<int>();
    const std::string rgba = fromBase64(read["rgba"].get<std::string>());
    const std::size_t rowBytes = static_cast<std::size_t>(frame.width) * 4;
    if (rgba.size() != rowBytes * static_cast<std::size_t>(frame.height)) return captured;
    frame.pixels.reserve(static_cast<std::size_t>(frame.width) *
                         static_cast<std::size_t>(frame.height));
    // WebGL's rows run bottom-up, a frame's top-down.
    for (int y = frame.height - 1; y >= 0; --y) {
        const std::size_t row = rowBytes * static_cast<std::size_t>(y);
        for (std::size_t x = 0; x < static_cast<std::size_t>(frame.width); ++x) {
            const auto channel = [&](std::size_t offset) {
                return static_cast<int>(static_cast<unsigned char>(rgba[row + 4 * x + offset]));
            };
            frame.pixels.push_back({channel(0), channel(1), channel(2)});
        }
    }
    captured.frames = read["frames"].get<int>();
    return captured;
}

void PageRun::press(const std::string& key, const std::string& code, int keyCode,
                    const std::string& text, Modifiers held)
{
    if (browser_ == nullptr) return;
    const int modifiers = (held.alt ? 1 : 0) | (held.shift ? 8 : 0);
    Json down{{"type", text.empty() ? "rawKeyDown" : "keyDown"},
              {"key", key},
              {"code", code},
              {"windowsVirtualKeyCode", keyCode},
              {"nativeVirtualKeyCode", keyCode},
              {"modifiers", modifiers}};
    if (!text.empty()) {
        down["text"] = text;
        down["unmodifiedText"] = text;
    }
    browser_->call("Input.dispatchKeyEvent", down, session_);
    browser_->call("Input.dispatchKeyEvent",
                   {{"type", "keyUp"},
                    {"key", key},
                    {"code", code},
                    {"windowsVirtualKeyCode", keyCode},
                    {"nativeVirtualKeyCode", keyCode},
                    {"modifiers", modifiers}},
                   session_);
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

bool PageRun::emulate(const Screen& screen)
{
    double scale = screen.devicePixelRatio;
    const auto* density = std::find(screenDensities.begin(), screenDensities.end(), scale);
    if (screens_ && density != screenDensities.end()) {
        // The window onto the screen of that density, which then gives the page its own.
        // Headless Chromium 156 scales the bounds asked for by the density of the screen the
        // window is on: by way of the first screen, of density 1, the window lands where asked.
        const Json window =
            browser_->call("Browser.getWindowForTarget", {{"targetId", page_.target}});
        if (window.is_null()) return false;
        const int left = static_cast<int>(density - screenDensities.begin()) * screenSide + 20;
        for (const int at : {10, left}) {
            const Json bounds{{"left", at}, {"top", 10}, {"width", 1200}, {"height", 900}};
            if (browser_
                    ->call("Browser.setWindowBounds",
                           {{"windowId", window["windowId"]}, {"bounds", bounds}})
                    .is_null()) {
                return false;
            }
        }
        scale = 0;  // the screen's own
    }
    Json metrics{{"width", screen.width},
                 {"height", screen.height},
                 {"deviceScaleFactor", scale},
                 {"mobile", screen.mobile}};
    if (screen.mobile) {
        metrics["screenOrientation"] = {
            {"type", screen.width > screen.height ? "landscapePrimary" : "portraitPrimary"},
            {"angle", screen.width > screen.height ? 90 : 0}};
    }
    Json touch{{"enabled", screen.mobile}};
    if (screen.mobile) touch["maxTouchPoints"] = 5;
    return !browser_->call("Emulation.setDeviceMetricsOverride", metrics, session_).is_null() &&
           !browser_->call("Emulation.setTouchEmulationEnabled", touch, session_).is_null();
}

bool PageRun::setScreen(const Screen& screen)
{
    if (browser_ == nullptr || !emulate(screen)) return false;
    std::ostringstream seen;
    seen.precision(17);
    seen << "innerWidth === " << screen.width << " && innerHeight === " << screen.height
         << " && devicePixelRatio === " << screen.devicePixelRatio;
    return waitUntil(
        [&] {
            const Json sees = evaluate(seen.str());
            return sees.is_boolean() && sees.get<bool>();
        },
        startSeconds * patience(), 0.02);
}

bool PageRun::tap(const std::string& selector)
{
    if (browser_ == nullptr) return false;
    // The click a tap makes comes after the touch has ended, and only if the page lets it.
    const Json centre = evaluate(
        "(() => { const e = document.querySelector(" + quoted(selector) +
        ");"
        " if (!e) return null; e.scrollIntoView({block: 'center', inline: 'center'});"
        " window.__skelvaneTapped = new Promise(r => window.addEventListener('click', () => "
        "r(true),"
        " {capture: true, once: true}));"
        " const b = e.getBoundingClientRect(); return [b.left + b.width / 2, b.top + b.height / 2];"
        " })()");
    if (!centre.is_array()) return false;
    const Json point{{"x", centre[0]}, {"y", centre[1]}, {"id", 1}};
    if (browser_
            ->call("Input.dispatchTouchEvent",
                   {{"type", "touchStart"}, {"touchPoints", Json::array({point})}}, session_)
            .is_null() ||
        browser_
            ->call("Input.dispatchTouchEvent",
                   {{"type", "touchEnd"}, {"touchPoints", Json::array()}}, session_)
            .is_null()) {
        lastError_ = browser_->lastError();
        return false;
    }
    const Json clicked = evaluate(
        "Promise.race([window.__skelvaneTapped, new Promise(r => setTimeout(() => r(false), " +
        std::to_string(static_cast<int>(startSeconds * patience() * 1000)) + "))])");
    return clicked.is_boolean() && clicked.get<bool>();
}

bool PageRun::resize(Size /*size*/)
{
    // The page's canvas is square whatever the window's shape: setScreen changes its size.
    return false;
}

bool PageRun::isRunning()
{
    if (browser_ == nullptr || closed_ || !browser_->isRunning() || browser_->pageCrashed()) {
        return false;
    }
    // A tab closed under the test (Alt+F4 closes it) takes its session along.
    return !browser_->call("Runtime.evaluate", {{"expression", "1"}}, session_, 2.5 * patience())
                .is_null();
}

ExitStatus PageRun::close()
{
    if (!isRunning()) return closed_ ? ExitStatus::exitedWith(0) : ExitStatus::killedBy(SIGKILL);
    const bool raised = standardError().find("exception") != std::string::npos;
    const Json closedTarget =
        browser_->call("Target.closeTarget", {{"targetId", page_.target}}, {}, 2.5 * patience());
    const bool gone = waitUntil(
        [this] {
            const Json targets = browser_->call("Target.getTargets");
            if (targets.is_null()) return true;
            const Json& open = targets["targetInfos"];
            return std::none_of(open.begin(), open.end(), [this](const Json& target) {
                return target.value("targetId", std::string()) == page_.target;
            });
        },
        2.5 * patience(), 0.02);
    closed_ = gone;
    if (closedTarget.is_null() || !gone || browser_->pageCrashed() || raised) {
        return ExitStatus::killedBy(SIGKILL);
    }
    return ExitStatus::exitedWith(0);
}

ExitStatus PageRun::waitForExit()
{
    // A page never ends of itself; it only ends when its tab is closed.
    return isRunning() ? ExitStatus{} : ExitStatus::exitedWith(0);
}

std::string BrowserLauncher::cannot(Need need) const
{
    switch (need) {
    case Need::toolkitArguments:
        return "a page has no command line";
    case Need::failingStandardOutput:
    case Need::blockingStandardOutput:
        return "a page writes to its console, which neither fails nor blocks";
    case Need::windowPosition:
        return "the canvas has its place on the page, not on a screen";
    case Need::resizing:
        return "the canvas stays square, as large as the page lets it up to 400 x 400 CSS pixels";
    }
    return {};
}

std::unique_ptr<ProgramRun> BrowserLauncher::start(const Options& /*options*/) const
{
    return std::make_unique<PageRun>(PageOptions{});
}

// NOLINTNEXTLINE(readability-convert-member-functions-to-static): each engine opens it its own way
std::unique_ptr<PageRun> BrowserLauncher::open(const PageOptions& options) const
{
    return std::make_unique<PageRun>(options);
}

// NOLINTNEXTLINE(readability-convert-member-functions-to-static): each engine has its own reasons
std::string BrowserLauncher::cannotOnPage(const std::string& need) const
{
    // DevTools emulates touch, a phone's viewport and any density.
    if (need == "touch" || need == "density change" || need == "mobile") return {};
    return "no such need of a page test: " + need;
}

const BrowserLauncher& chromium()
{
    static const BrowserLauncher launcher;
    return launcher;
}

std::vector<const BrowserLauncher*> browsers()
{
    return {&chromium()};
}

std::string browserName(const testing::TestParamInfo<const BrowserLauncher*>& info)
{
    return info.param->name();
}
