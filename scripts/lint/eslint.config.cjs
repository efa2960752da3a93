// ESLint for every JavaScript file of the tree, run by scripts/test from the repository's root
// with this file as its --config and build/lint/node_modules on NODE_PATH.
"use strict";

const js = require("@eslint/js");
const globals = require("globals");

// emscripten reads its libraries through its own preprocessor: "#if" lines and {{{ }}} macros,
// which are not JavaScript. A directive becomes a comment, and a macro the call it is with its
// quoted names bare, so that the names it uses count as used; lines stay where they are written.
const emscriptenLibrary = {
  preprocess(text) {
    const plain = text
      .replace(/^#(if|else|elif|endif)\b.*$/gm, (line) => "//" + line.slice(2))
      .replace(/\{\{\{(.*?)\}\}\}/g, (macro, body) =>
        "(" + body.replace(/'([A-Za-z_$][\w.$]*)'/g, "$1") + ")");
    return [plain];
  },
  postprocess: (messages) => messages[0],
  supportsAutofix: false,
};

// The page's own script, inside index.html: the lines before it become blank, so that lines and
// columns are the file's.
const pageScript = {
  preprocess(text) {
    const start = text.search(/<script>\n/);
    const end = text.indexOf("</script>", start);
    if (start < 0 || end < 0) return [""];
    const before = text.slice(0, start + "<script>\n".length).replace(/[^\n]/g, "");
    return [{ text: before + text.slice(start + "<script>\n".length, end), filename: "page.js" }];
  },
  postprocess: (messages) => messages[0],
  supportsAutofix: false,
};

const rules = {
  ...js.configs.recommended.rules,
  // A handler's parameters say what it is handed, used or not.
  "no-unused-vars": ["error", { args: "none", caughtErrors: "none" }],
};

module.exports = [
  {
    files: ["scripts/**/*.js", "tests/**/*.js", "scripts/lint/*.cjs"],
    languageOptions: { ecmaVersion: 2022, sourceType: "commonjs", globals: globals.node },
    rules,
  },
  {
    // Runs in the page, before the page's own scripts.
    files: ["tests/web/page_probe.js"],
    // The launcher writes the page's options for __STEPPED__ and __LOSE_CONTEXT__ before it hands
    // the probe to the page.
    languageOptions: {
      sourceType: "script",
      globals: { ...globals.browser, __STEPPED__: "readonly", __LOSE_CONTEXT__: "readonly" },
    },
  },
  {
    // Linked by emcc with --js-library, through emscripten's preprocessor.
    files: ["web/skelvane_mends.js", "web/skelvane_page.js"],
    processor: emscriptenLibrary,
  },
  {
    files: ["web/skelvane_mends.js", "web/skelvane_page.js"],
    languageOptions: {
      ecmaVersion: 2022,
      sourceType: "script",
      globals: { ...globals.browser, mergeInto: "readonly", LibraryManager: "readonly" },
    },
    // Every other name is emscripten's linker's to define: each key of a library, its runtime's.
    rules: { ...rules, "no-undef": "off" },
  },
  {
    // What the tests run in a page: expressions handed to the page one at a time.
    files: ["tests/web/page_scripts/*.js"],
    languageOptions: {
      sourceType: "script",
      globals: { ...globals.browser, __skelvaneProbe: "readonly" },
    },
  },
  {
    files: ["web/index.html", "tests/web/page_scripts/*.html"],
    processor: pageScript,
  },
  {
    files: ["web/index.html/*.js", "tests/web/page_scripts/*.html/*.js"],
    languageOptions: {
      ecmaVersion: 2022,
      sourceType: "script",
      globals: { ...globals.browser, Module: "writable" },
    },
    rules,
  },
];
