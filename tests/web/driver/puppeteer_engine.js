// Chromium (over its DevTools protocol) and Firefox (over WebDriver BiDi), both through
// puppeteer-core: the one place the driver speaks to either.
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const puppeteer = require('puppeteer-core');
const {wrap} = require('./dying_with_driver.js');

// A script in the page may step frames for minutes on two busy cores.
const protocolMilliseconds = 600000;
const loadMilliseconds = 120000;

// Chromium's screens side by side, one for each density a test may ask for: moved between them, a
// page sees its density change as on a real move to another screen, where an emulated density
// raises no event at all (no resize, no media query change, no resize observer).
const screenDensities = [1, 1.25, 1.5, 2, 2.625, 3];
const screenSide = 4000;  // DIP, more than any viewport a test asks for

function screensArgument() {
  // Each as large in DIP as the others: its size is given in its own pixels.
  const screens = screenDensities.map((density, i) => {
    const pixels = Math.round(screenSide * density);
    return `{${i * screenSide},0 ${pixels}x${pixels} devicePixelRatio=${density}}`;
  });
  return `--screen-info=${screens.join('')}`;
}

function viewportOf(screen) {
  return {
    width: screen.width,
    height: screen.height,
    deviceScaleFactor: screen.devicePixelRatio,
    isMobile: screen.mobile,
    hasTouch: screen.mobile,
  };
}

// The browsers puppeteer starts, by the names it gives them.
const puppeteerBrowsers = ['chrome', 'firefox'];

// puppeteer's name for the row's protocol: DevTools or WebDriver BiDi.
exports.puppeteerProtocol = (protocol) => {
  if (protocol === 'devtools') return 'cdp';
  if (protocol === 'bidi') return 'webDriverBiDi';
  throw new Error(`puppeteer speaks no protocol called ${protocol}`);
};

// Console types as the tests name them, the same in both engines.
function sourceOf(type) {
  return `console.${type === 'warn' ? 'warning' : type}`;
}

// row: the engine's row of the tests' table: its protocol (devtools or bidi), the browser to
// start (chrome or firefox), its arguments and preferences. What the row says it cannot do is
// still tried when asked, so that the protocol's own refusal, or the page, shows it
// (page_inability_test.cpp).
exports.create = (row) => {
  const devtools = row.protocol === 'devtools';
  let browser = null;
  let page = null;
  let crashed = false;
  const messages = [];

  // Over DevTools: the window onto the screen of the density asked for, which then gives the page
  // its own; headless Chromium scales the bounds asked for by the density of the screen the
  // window is on, so the window goes by way of the first screen, of density 1, to land where
  // asked.
  const screenSet = async (screen) => {
    const viewport = viewportOf(screen);
    const density = screenDensities.indexOf(screen.devicePixelRatio);
    if (devtools && density >= 0) {
      const session = await page.createCDPSession();
      const {windowId} = await session.send('Browser.getWindowForTarget');
      for (const left of [10, density * screenSide + 20]) {
        await session.send('Browser.setWindowBounds',
                           {windowId, bounds: {left, top: 10, width: 1200, height: 900}});
      }
      await session.detach();
      viewport.deviceScaleFactor = 0;  // the screen's own
    }
    await setViewport(viewport);
    return true;
  };

  // A phone's CPU and network as Lighthouse's mobile preset slows them ("mobileSlow4G", as
  // DevTools applies it: the round trip times 3.75 and the throughput times 0.9).
  const slowAsAPhone = async () => {
    await page.emulateCPUThrottling(4);
    await page.emulateNetworkConditions({download: 1.6 * 1024 * 0.9 * 1024 / 8,
                                         upload: 750 * 0.9 * 1024 / 8, latency: 150 * 3.75});
  };

  // puppeteer sets the screen orientation with every viewport over BiDi, which Firefox ESR 140
  // (Debian 12's point release) does not know: there the viewport goes alone.
  const setViewport = async (viewport) => {
    try {
      await page.setViewport(viewport);
    } catch (error) {
      if (devtools || !String(error.message).includes('setScreenOrientationOverride')) throw error;
      await page.mainFrame().browsingContext.setViewport({
        viewport: {width: viewport.width, height: viewport.height},
        devicePixelRatio: viewport.deviceScaleFactor,
      });
    }
  };

  const open = async (options) => {
    if (row.settings.length > 0) throw new Error('puppeteer\'s browsers take no settings files');
    const profile = path.join(options.folder, 'profile');
    // A profile started in before, where the row has one made (CTest's web.NAME_profile).
    if (row.profileTemplate && fs.existsSync(path.join(row.profileTemplate, 'prefs.js'))) {
      fs.cpSync(row.profileTemplate, profile, {recursive: true});
    }
    const common = {
      executablePath: wrap(options.executable, options.folder, {cpusOnline: options.cpusOnline}),
      // Read by a screen reader, it is shown on the display, where AT-SPI finds its windows.
      headless: !options.screenReader,
      userDataDir: profile,
      // Set by screenSet below, as puppeteer's own would fail in Firefox ESR 140.
      defaultViewport: null,
      protocolTimeout: protocolMilliseconds,
      // The driver ends the browser itself, on its signals and on its exit.
      handleSIGINT: false,
      handleSIGTERM: false,
      handleSIGHUP: false,
      dumpio: true,
    };
    if (!puppeteerBrowsers.includes(row.browser)) {
      throw new Error(`puppeteer starts no browser called ${row.browser}`);
    }
    // The row's arguments and preferences, as the run's options give them (engines.txt); over
    // DevTools, the screens a density change moves between too.
    browser = await puppeteer.launch({
      ...common, browser: row.browser, protocol: exports.puppeteerProtocol(row.protocol),
      pipe: devtools, args: [...row.arguments, ...(devtools ? [screensArgument()] : [])],
      extraPrefsFirefox: row.preferences,
    });
    browser.on('disconnected', () => { crashed = crashed || page !== null && !page.isClosed(); });
    // A tab of its own beside the first: Firefox keeps its last tab open when asked to close it.
    page = await browser.newPage();
    page.on('console', (message) => messages.push({source: sourceOf(message.type()),
                                                   text: message.text()}));
    page.on('pageerror', (error) => messages.push({source: 'exception',
                                                   text: String(error && error.message || error)}));
    page.on('requestfailed', (request) => messages.push({
      source: 'network', text: `${request.url()} ${request.failure() ? request.failure().errorText : ''}`}));
    page.on('response', (response) => {
      if (response.status() >= 400) messages.push({source: 'network',
                                                    text: `${response.url()} ${response.status()}`});
    });
    page.on('error', () => { crashed = true; });
    if (options.probe) await page.evaluateOnNewDocument(options.probe);
    // Over BiDi, Firefox has it from its preferences.
    if (options.reducedMotion && devtools) {
      await page.emulateMediaFeatures([{name: 'prefers-reduced-motion', value: 'reduce'}]);
    }
    if (options.slowPhone) await slowAsAPhone();
    // The page's first layout is already on its screen.
    await screenSet(options.screen);
    await page.goto(options.url, {waitUntil: 'load', timeout: loadMilliseconds});
    return {version: await browser.version(), pid: browser.process().pid};
  };

  const press = async ({key, text, shift, alt}) => {
    const held = [...(shift ? ['Shift'] : []), ...(alt ? ['Alt'] : [])];
    for (const modifier of held) await page.keyboard.down(modifier);
    // puppeteer hands BiDi the keypad's Enter (WebDriver's U+E007); the main one is U+E006.
    const pressed = !devtools && key === 'Enter' ? '\uE006' : key;
    await page.keyboard.press(pressed, text ? {text} : {});
    for (const modifier of held.reverse()) await page.keyboard.up(modifier);
    return true;
  };

  const tap = async (selector) => {
    const element = await page.$(selector);
    if (element === null) return false;
    const box = await element.boundingBox();
    if (box === null) return false;
    await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
    return true;
  };

  // The heap's size, after a collection the test asks for: DevTools' alone.
  const javaScriptHeap = async () => {
    const session = await page.createCDPSession();
    await session.send('HeapProfiler.collectGarbage');
    const heap = await session.send('Runtime.getHeapUsage');
    await session.detach();
    return heap.usedSize;
  };

  // Whether the element the selector finds is, in the browser's accessibility tree, the one of
  // that role and name; over DevTools with its states (pressed, description, key shortcuts).
  const accessible = async ({selector, role, name}) => {
    const element = await page.$(selector);
    if (element === null) return {matches: false, states: null};
    const quoted = (text) => JSON.stringify(text);
    const found = await page.$(`::-p-aria([name=${quoted(name)}][role=${quoted(role)}])`);
    const matches = found !== null && await page.evaluate((a, b) => a === b, element, found);
    let node;
    try {
      node = await page.accessibility.snapshot({root: element, interestingOnly: false});
    } catch (error) {
      // Over BiDi puppeteer has no tree of states to read: the role and name are all it tells.
      if (devtools) throw error;
      return {matches, states: null, refused: String(error && error.message || error)};
    }
    return {matches, states: node && {pressed: node.pressed === undefined ? null : node.pressed,
                                      description: node.description || '',
                                      keyShortcuts: node.keyshortcuts || ''}};
  };

  // What Chromium itself finds of the page as an app to install: its installability errors, and
  // what it made of the page's manifest (its address, its text, its errors).
  const installability = async () => {
    const session = await page.createCDPSession();
    const {installabilityErrors} = await session.send('Page.getInstallabilityErrors');
    const manifest = await session.send('Page.getAppManifest');
    await session.detach();
    return {errors: installabilityErrors.map((error) => error.errorId),
            manifestErrors: manifest.errors.map((error) => error.message),
            manifestAddress: manifest.url, manifest: manifest.data || ''};
  };

  // The network cut for the page and its service worker, or given back.
  const setOffline = async (offline) => {
    await page.setOfflineMode(offline);
    return true;
  };

  const isRunning = async () => {
    if (browser === null || !browser.connected || page === null || page.isClosed() || crashed) {
      return false;
    }
    const answered = page.evaluate('1').then(() => true, () => false);
    const timeout = new Promise((resolve) => setTimeout(() => resolve(false), 10000));
    return Promise.race([answered, timeout]);
  };

  const closePage = async () => {
    if (page === null || page.isClosed()) return {closed: false, crashed};
    await page.close();
    return {closed: page.isClosed(), crashed};
  };

  const quit = async () => {
    if (browser === null) return true;
    const closing = browser;
    browser = null;
    await closing.close().catch(() => closing.process() && closing.process().kill('SIGKILL'));
    return true;
  };

  const killNow = () => {
    const process = browser && browser.process();
    if (process && process.pid) {
      try { globalThis.process.kill(-process.pid, 'SIGKILL'); } catch (error) { /* gone */ }
    }
  };

  return {
    open,
    evaluate: (expression) => page.evaluate(expression),
    press,
    tap,
    setScreen: screenSet,
    consoleMessages: async () => messages,
    javaScriptHeap,
    accessible,
    installability,
    setOffline,
    isRunning,
    closePage,
    quit,
    killNow,
  };
};
