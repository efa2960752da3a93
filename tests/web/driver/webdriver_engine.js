// WebKitGTK over W3C WebDriver: WebKitWebDriver on a free port of 127.0.0.1, which starts
// MiniBrowser in automation mode on the test's X display. The one place the driver speaks
// WebDriver. What WebDriver cannot do the C++ side does otherwise: the probe comes first in the
// page it serves (no script can be added before the page's own), and the probe keeps the console
// (there is no console log to read).
'use strict';

const childProcess = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const net = require('node:net');
const path = require('node:path');
const {wrap} = require('./dying_with_driver.js');

const startMilliseconds = 60000;
// A script in the page may step frames for minutes on two busy cores.
const scriptMilliseconds = 600000;
const loadMilliseconds = 120000;
// A window resized on two busy cores may take seconds to give the page its new size.
const resizeMilliseconds = 30000;
const elementKey = 'element-6066-11e4-a52e-4f735466cecf';

// The keys the tests name, as WebDriver's code points give them; a character stands for itself.
const namedKeys = {
  Shift: '\uE008', Control: '\uE009', Alt: '\uE00A', Escape: '\uE00C', Enter: '\uE006',
  Tab: '\uE004', Backspace: '\uE003', Delete: '\uE017', Insert: '\uE016', Home: '\uE011',
  End: '\uE010', PageUp: '\uE00E', PageDown: '\uE00F', ArrowLeft: '\uE012', ArrowUp: '\uE013',
  ArrowRight: '\uE014', ArrowDown: '\uE015',
};
for (let f = 1; f <= 12; ++f) namedKeys[`F${f}`] = String.fromCharCode(0xE031 + f - 1);

function keyValue(key) {
  if (Object.prototype.hasOwnProperty.call(namedKeys, key)) return namedKeys[key];
  if ([...key].length === 1) return key;
  throw new Error(`no WebDriver key for ${key}`);
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const {port} = server.address();
      server.close(() => resolve(port));
    });
  });
}

const pause = (milliseconds) => new Promise((resolve) => setTimeout(resolve, milliseconds));

// row: the engine's row of the tests' table: the browser's name and arguments. What the row says
// it cannot do is still tried when asked, so that the page shows what it got
// (page_inability_test.cpp).
exports.create = (row) => {
  let driver = null;  // WebKitWebDriver, leader of its own process group (MiniBrowser joins it)
  let port = 0;
  let session = null;
  let closed = false;
  let lastConsole = [];

  // One WebDriver command: its value, or an error with WebDriver's message.
  const send = (method, route, body) => new Promise((resolve, reject) => {
    const payload = body === undefined ? null : Buffer.from(JSON.stringify(body));
    const request = http.request({
      host: '127.0.0.1', port, method, path: route,
      headers: payload ? {'Content-Type': 'application/json', 'Content-Length': payload.length} : {},
    }, (response) => {
      const chunks = [];
      response.on('data', (chunk) => chunks.push(chunk));
      response.on('end', () => {
        let answer;
        try {
          answer = JSON.parse(Buffer.concat(chunks).toString('utf8'));
        } catch (error) {
          reject(new Error(`${method} ${route}: no JSON in the answer (${response.statusCode})`));
          return;
        }
        const value = answer ? answer.value : null;
        if (response.statusCode >= 400 || value && value.error) {
          reject(new Error(`${method} ${route}: ${value && value.error}: ${value && value.message}`));
        } else {
          resolve(value);
        }
      });
    });
    request.on('error', reject);
    if (payload) request.write(payload);
    request.end();
  });
  const inSession = (method, route, body) => send(method, `/session/${session}${route}`, body);

  const evaluate = async (expression) => {
    const script = `const done = arguments[arguments.length - 1];
      Promise.resolve().then(() => (0, eval)(${JSON.stringify(expression)})).then(
        (value) => done({ok: true, value: value === undefined ? null : value}),
        (error) => done({ok: false, error: error instanceof Error ? error.name + ': ' + error.message : String(error)}));`;
    const result = await inSession('POST', '/execute/async', {script, args: []});
    if (!result || !result.ok) throw new Error(result ? result.error : 'no result');
    return result.value;
  };

  // The window's size that gives the viewport this many CSS pixels (the window has a frame). A
  // resize reaches the page a while later, later still on a busy machine: the window is asked
  // again once the page has seen the last size asked for, or after a second without.
  const fitViewport = async (width, height) => {
    const deadline = Date.now() + resizeMilliseconds;
    let asked = null;
    while (Date.now() < deadline) {
      const [innerWidth, innerHeight] = await evaluate('[innerWidth, innerHeight]');
      if (innerWidth === width && innerHeight === height) return true;
      const moved = asked !== null && (asked.width !== innerWidth || asked.height !== innerHeight);
      if (asked === null || moved || Date.now() - asked.at > 1000) {
        const outer = await inSession('GET', '/window/rect');
        await inSession('POST', '/window/rect', {width: outer.width + width - innerWidth,
                                                 height: outer.height + height - innerHeight});
        asked = {width: innerWidth, height: innerHeight, at: Date.now()};
      } else {
        await pause(50);
      }
    }
    return false;
  };

  // WebDriver sizes the window; it has no command for a density or a phone's viewport, and the
  // page shows what it got.
  const setScreen = async (screen) => fitViewport(screen.width, screen.height);

  const open = async (options) => {
    if (options.slowPhone) throw new Error('WebDriver has no command to slow a CPU or a network');
    port = await freePort();
    const home = path.join(options.folder, 'profile');
    // The row's settings files, as the run's options give them, in the browser's configuration.
    for (const {file, line} of row.settings) {
      const settings = path.join(home, 'config', file);
      fs.mkdirSync(path.dirname(settings), {recursive: true});
      fs.appendFileSync(settings, `${line}\n`);
    }
    driver = childProcess.spawn(wrap(options.webDriver, options.folder),
                                [`--port=${port}`, '--host=127.0.0.1'], {
      detached: true,
      stdio: ['ignore', 'inherit', 'inherit'],
      // What MiniBrowser keeps goes into the run's own folder.
      env: {...process.env, HOME: home, XDG_CACHE_HOME: path.join(home, 'cache'),
            XDG_DATA_HOME: path.join(home, 'data'), XDG_CONFIG_HOME: path.join(home, 'config')},
    });
    const started = Date.now();
    for (;;) {
      if (driver.exitCode !== null) throw new Error('WebKitWebDriver ended at start');
      const ready = await send('GET', '/status').then((status) => status && status.ready,
                                                      () => false);
      if (ready) break;
      if (Date.now() - started > startMilliseconds) throw new Error('WebKitWebDriver did not answer');
      await pause(50);
    }
    const created = await send('POST', '/session', {capabilities: {alwaysMatch: {
      // WebKitGTK's and WPE's WebDriver take the browser's own as BROWSER:browserOptions.
      [`${row.browser}:browserOptions`]: {
        binary: wrap(options.executable, options.folder), args: row.arguments,
      },
      timeouts: {script: scriptMilliseconds, pageLoad: loadMilliseconds},
    }}});
    session = created.sessionId;
    await inSession('POST', '/url', {url: 'about:blank'});
    if (!await setScreen(options.screen)) throw new Error(`${row.engine} cannot give the viewport that size`);
    await inSession('POST', '/url', {url: options.url});
    const {browserName, browserVersion} = created.capabilities;
    return {version: `${browserName} ${browserVersion}`, pid: driver.pid};
  };

  const press = async ({key, shift, alt}) => {
    const held = [...(shift ? [namedKeys.Shift] : []), ...(alt ? [namedKeys.Alt] : [])];
    const value = keyValue(key);
    const actions = [
      ...held.map((modifier) => ({type: 'keyDown', value: modifier})),
      {type: 'keyDown', value},
      {type: 'keyUp', value},
      ...held.reverse().map((modifier) => ({type: 'keyUp', value: modifier})),
    ];
    await inSession('POST', '/actions', {actions: [{type: 'key', id: 'keyboard', actions}]});
    return true;
  };

  const tap = async (selector) => {
    const found = await inSession('POST', '/elements', {using: 'css selector', value: selector});
    if (!found || found.length === 0) return false;
    const origin = {[elementKey]: found[0][elementKey]};
    await inSession('POST', '/actions', {actions: [{
      type: 'pointer', id: 'finger', parameters: {pointerType: 'touch'},
      actions: [{type: 'pointerMove', duration: 0, origin, x: 0, y: 0},
                {type: 'pointerDown', button: 0}, {type: 'pointerUp', button: 0}],
    }]});
    return true;
  };

  // Whether the element the selector finds has that role and name, as WebDriver computes them
  // from the browser's accessibility tree; WebDriver tells no states.
  const accessible = async ({selector, role, name}) => {
    const found = await inSession('POST', '/elements', {using: 'css selector', value: selector});
    if (!found || found.length === 0) return {matches: false, states: null};
    const element = `/element/${found[0][elementKey]}`;
    const computedRole = await inSession('GET', `${element}/computedrole`);
    const computedLabel = await inSession('GET', `${element}/computedlabel`);
    return {matches: computedRole === role && computedLabel === name, states: null};
  };

  const consoleMessages = async () => {
    if (session !== null && !closed) {
      lastConsole = await evaluate('window.__skelvaneProbe ? __skelvaneProbe.console : []')
        .catch(() => lastConsole);
    }
    return lastConsole;
  };

  const isRunning = async () => {
    if (session === null || closed || driver === null || driver.exitCode !== null) return false;
    const answered = evaluate('1').then(() => true, () => false);
    const timeout = new Promise((resolve) => setTimeout(() => resolve(false), 10000));
    return Promise.race([answered, timeout]);
  };

  const closePage = async () => {
    if (session === null || closed) return {closed: false, crashed: false};
    await consoleMessages();
    await inSession('DELETE', '/window');
    closed = true;
    return {closed: true, crashed: false};
  };

  // MiniBrowser and its web processes outlive WebKitWebDriver: the whole group goes.
  const killNow = () => {
    if (driver === null || driver.pid === undefined) return;
    try { process.kill(-driver.pid, 'SIGKILL'); } catch (error) { /* gone */ }
  };

  const quit = async () => {
    if (session !== null) await inSession('DELETE', '').catch(() => {});
    session = null;
    killNow();
    return true;
  };

  return {
    open, evaluate, press, tap, setScreen, consoleMessages,
    // WebDriver has no command that tells the heap's size, checks an install or cuts a network.
    javaScriptHeap: async () => null,
    accessible,
    installability: async () => { throw new Error('WebDriver asks no browser what it would install'); },
    setOffline: async () => { throw new Error('WebDriver has no command to cut the network'); },
    isRunning, closePage, quit, killNow,
  };
};
