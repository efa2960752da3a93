// Preloaded into the node that emcc runs while it links (NODE_OPTIONS=--require): writes the path
// of every file read, a line each, to $SKELVANE_WEB_LINK_READS, so that scripts/lib/web_link.py
// knows which of emscripten's JavaScript files the page's skelvane.js was made from.
'use strict';
const fs = require('fs');
const path = require('path');

const log = process.env.SKELVANE_WEB_LINK_READS;
if (log) {
  const readFileSync = fs.readFileSync;
  fs.readFileSync = function (file, ...rest) {
    if (typeof file === 'string') fs.appendFileSync(log, path.resolve(file) + '\n');
    return readFileSync.call(this, file, ...rest);
  };
}
