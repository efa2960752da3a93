// The web tests' hands in a browser: one page in one engine, driven on behalf of the C++ tests
// (tests/web/browser_launcher.cpp). Commands come in on descriptor 3 and replies go out on
// descriptor 4, one JSON object a line: {"id": 7, "command": "evaluate", "expression": "1 + 1"}
// gets {"id": 7, "ok": true, "value": 2}, or {"id": 7, "ok": false, "error": "..."}. The open
// command brings the engine's row of the tests' engine table (tests/web/engines.cpp): the file
// beside this one that speaks its protocol, and the browser it starts. When the commands end, or
// a signal comes, the browser goes with it.
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const readline = require('node:readline');

const commandsIn = 3;
const repliesOut = 4;

let engine = null;

function engineFor(row) {
  if (path.basename(row.driver) !== row.driver || !row.driver.endsWith('_engine.js')) {
    throw new Error(`no driver file called ${row.driver}`);
  }
  return require(path.join(__dirname, row.driver)).create(row);
}

function reply(message) {
  const line = JSON.stringify(message) + '\n';
  let written = 0;
  const bytes = Buffer.from(line);
  while (written < bytes.length) written += fs.writeSync(repliesOut, bytes, written);
}

async function run(request) {
  const {command} = request;
  if (command === 'open') {
    if (engine !== null) throw new Error('a page is open already');
    engine = engineFor(request);
    return engine.open(request);
  }
  if (engine === null) throw new Error(`${command}: no page is open`);
  switch (command) {
  case 'evaluate': return engine.evaluate(request.expression);
  case 'press': return engine.press(request);
  case 'tap': return engine.tap(request.selector);
  case 'setScreen': return engine.setScreen(request.screen);
  case 'console': return engine.consoleMessages();
  case 'javaScriptHeap': return engine.javaScriptHeap();
  case 'accessible': return engine.accessible(request);
  case 'installability': return engine.installability();
  case 'offline': return engine.setOffline(request.offline);
  case 'isRunning': return engine.isRunning();
  case 'closePage': return engine.closePage();
  case 'quit': return engine.quit();
  default: throw new Error(`no command called ${command}`);
  }
}

// Commands run one after another, in the order they came.
let queue = Promise.resolve();
let quitting = false;

function quit(status) {
  if (quitting) return;
  quitting = true;
  const done = () => process.exit(status);
  if (engine === null) return done();
  // The engine's browser goes however its goodbye ends; the exit hook kills what is left.
  const timer = setTimeout(done, 10000);
  engine.quit().catch(() => {}).finally(() => { clearTimeout(timer); done(); });
}

process.on('exit', () => { if (engine !== null) engine.killNow(); });
for (const signal of ['SIGTERM', 'SIGINT', 'SIGHUP']) process.on(signal, () => quit(1));
process.on('unhandledRejection', (error) => {
  process.stderr.write(`page_driver: unhandled: ${error && error.stack || error}\n`);
});

const lines = readline.createInterface({input: fs.createReadStream(null, {fd: commandsIn})});
lines.on('line', (line) => {
  let request;
  try {
    request = JSON.parse(line);
  } catch (error) {
    reply({id: null, ok: false, error: `not JSON: ${line}`});
    return;
  }
  queue = queue.then(() => run(request)).then(
    (value) => reply({id: request.id, ok: true, value: value === undefined ? null : value}),
    (error) => reply({id: request.id, ok: false, error: String(error && error.message || error)}));
});
// The tests have gone, or closed the pipe to say goodbye.
lines.on('close', () => { queue.finally(() => quit(0)); });
