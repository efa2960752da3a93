#include "web/engines.h"

std::string_view nameOf(PageNeed need)
{
    switch (need) {
    case PageNeed::touch:
        return "touch";
    case PageNeed::densityChange:
        return "densityChange";
    case PageNeed::mobile:
        return "mobile";
    case PageNeed::javaScriptHeap:
        return "javaScriptHeap";
    case PageNeed::accessibleStates:
        return "accessibleStates";
    case PageNeed::reducedMotion:
        return "reducedMotion";
    case PageNeed::contextLoss:
        return "contextLoss";
    case PageNeed::slowPhone:
        return "slowPhone";
    case PageNeed::screenReader:
        return "screenReader";
    case PageNeed::installing:
        return "installing";
    }
    return "an unknown need";
}

std::string_view nameOf(Need need)
{
    switch (need) {
    case Need::toolkitArguments:
        return "toolkitArguments";
    case Need::failingStandardOutput:
        return "failingStandardOutput";
    case Need::blockingStandardOutput:
        return "blockingStandardOutput";
    case Need::windowPosition:
        return "windowPosition";
    case Need::resizing:
        return "resizing";
    case Need::desktopIdentity:
        return "desktopIdentity";
    }
    return "an unknown need";
}

std::string pageCannot(Need need)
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
    case Need::desktopIdentity:
        return "the page is known by its document and its icon in the browser, not a window's";
    }
    return {};
}

const std::vector<EngineRow>& engines()
{
    // Slowness: the shared start, key and motion suites took, each engine alone at ctest -j 8,
    // 4.6 (Chromium: SwiftShader, puppeteer's DevTools), 6.4 (Firefox: its slow start, WebDriver
    // BiDi) and 6.8 (WebKitGTK: WebDriver over HTTP) times the built binary's time, rounded up.
    // Fidelity: SwiftShader and llvmpipe round and rasterise edges a little differently: measured
    // 89.96 to 96.47% identical and 0.12 to 0.53% far off with the page's mends in, and 5.8 to
    // 24% far off with any one of them broken, while still 74 to 90% identical (the black
    // background), so the share far off is the sharp measure and the identical share a floor.
    // Firefox and WebKitGTK draw on the Linux build's own llvmpipe, but through emscripten's GL
    // emulation, whose shaders light and round a little otherwise than Mesa's fixed functions:
    // measured 92.40 to 97.59% identical and 0.09 to 0.50% far off (both engines frame for frame
    // the same), so their floor is higher than Chromium's.
    static const std::vector<EngineRow> rows{
        {"Chromium",
         "puppeteer_engine.js",
         "devtools",
         "chrome",
         CHROMIUM_EXECUTABLE,
         "",
         "Chrome/",
         false,
         "",
         true,
         5.0,
         {0.88, 0.01},
         {}},
        {"Firefox",
         "puppeteer_engine.js",
         "bidi",
         "firefox",
         FIREFOX_EXECUTABLE,
         "",
         "firefox/",
         false,
         FIREFOX_PROFILE_TEMPLATE,
         false,
         7.0,
         {0.90, 0.01},
         {{PageNeed::mobile, "Firefox cannot emulate a phone's viewport"},
          {PageNeed::javaScriptHeap,
           "only Chromium's protocol collects garbage and tells the heap's size"},
          {PageNeed::accessibleStates,
           "WebDriver BiDi's accessibility locator finds by role and name, and tells no states"},
          {PageNeed::slowPhone, "Firefox reports no layout shifts, and BiDi slows no CPU"},
          {PageNeed::installing,
           "Firefox installs no web apps, and BiDi cuts no service worker's network"}}},
        {"WebKit",
         "webdriver_engine.js",
         "webdriver",
         "webkitgtk",
         WEBKIT_MINIBROWSER,
         WEBKIT_WEBDRIVER,
         "MiniBrowser ",
         true,
         "",
         false,
         7.0,
         {0.90, 0.01},
         {{PageNeed::touch,
           "WebKitGTK's WebDriver hands a touch on as a mouse's (pointerType \"mouse\")"},
          {PageNeed::densityChange, "WebKitGTK's WebDriver cannot emulate another density"},
          {PageNeed::mobile, "WebKit cannot emulate a phone's viewport"},
          {PageNeed::javaScriptHeap,
           "only Chromium's protocol collects garbage and tells the heap's size"},
          {PageNeed::accessibleStates,
           "WebDriver computes an element's role and label, and tells no states"},
          {PageNeed::slowPhone, "WebKit reports no layout shifts, and WebDriver slows no CPU"},
          {PageNeed::screenReader,
           "Orca 43 reads MiniBrowser's window under WebDriver's automation, not its page"},
          {PageNeed::installing,
           "WebDriver asks no browser what it would install, and cuts no network"}}},
    };
    return rows;
}
