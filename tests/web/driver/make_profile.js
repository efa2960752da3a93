// Starts an engine's browser once in a new profile and ends it: each page test's run then copies a
// profile that has started before, rather than paying a new one's first start (Firefox's: some two
// seconds of its own, more on a busy machine). Run by CTest before the page tests, for each row of
// the engine table whose profile is started-once, with its browser and protocol as the row names
// them:
//   NODE_PATH=build/web-driver/node_modules node make_profile.js BROWSER PROTOCOL EXECUTABLE FOLDER
'use strict';

const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const puppeteer = require('puppeteer-core');
const {wrap} = require('./dying_with_driver.js');
const {puppeteerProtocol} = require('./puppeteer_engine.js');

(async () => {
  const [browserName, protocol, executable, folder] = process.argv.slice(2);
  fs.rmSync(folder, {recursive: true, force: true});
  const starter = fs.mkdtempSync(path.join(os.tmpdir(), `${browserName}-profile-`));
  try {
    const browser = await puppeteer.launch({
      browser: browserName, protocol: puppeteerProtocol(protocol),
      executablePath: wrap(executable, starter),
      headless: true, userDataDir: folder,
    });
    const page = await browser.newPage();
    await page.goto('about:blank');
    await browser.close();
    // Whose the profile is, which a copy must not claim.
    for (const lock of ['lock', '.parentlock']) fs.rmSync(path.join(folder, lock), {force: true});
  } finally {
    fs.rmSync(starter, {recursive: true, force: true});
  }
})().catch((error) => {
  console.error(`make_profile.js: ${error && error.message || error}`);
  process.exit(1);
});
