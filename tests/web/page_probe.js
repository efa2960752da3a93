// Run by the web tests in every page before the page's own scripts. It keeps what a test needs to
// look at (the WebGL context, the module's memory, every title the page has shown) and counts the
// animation frames; in stepped mode it holds them back until the test asks for some, so that a
// test sees exactly the frames it asked for. The page itself is left as it is.
(function () {
  'use strict';
  const probe = {
    stepped: __STEPPED__,
    frames: 0,  // animation frames in which the page's callbacks ran
    gl: null,
    // The context's WEBGL_lose_context, taken while it is there: a lost context gives none.
    contextLoss: null,
    contextRequests: [],
    memory: null,
    titles: [],
    errors: [],
    console: [],  // for an engine whose driver cannot read the console: {source, text}
    // The moment of this load at which the context is taken away, as a GPU may take it, if any.
    loseContext: __LOSE_CONTEXT__,
    load: 0,  // this load of the page in its tab: 1, then one more each time it is loaded again
  };
  Object.defineProperty(window, '__skelvaneProbe', {value: probe});
  try {
    probe.load = Number(sessionStorage.getItem('skelvane-probe-load') || 0) + 1;
    sessionStorage.setItem('skelvane-probe-load', String(probe.load));
  } catch (error) {
    probe.load = 1;  // a document of no origin, as a new tab's blank page may be, has no storage
  }
  const loseAt = (moment) => {
    const lose = probe.loseContext;
    if (probe.contextLoss !== null && lose.moment === moment && lose.load === probe.load) {
      probe.contextLoss.loseContext();
    }
  };

  // The console as the tests name its lines, and every error raised or load failed.
  const describe = (value) => typeof value === 'string' ? value : String(value);
  for (const [method, source] of [['log', 'console.log'], ['info', 'console.info'],
                                  ['warn', 'console.warning'], ['error', 'console.error'],
                                  ['debug', 'console.debug']]) {
    const real = console[method];
    console[method] = function () {
      probe.console.push({source: source, text: Array.from(arguments, describe).join(' ')});
      return real.apply(this, arguments);
    };
  }
  // WebKit's stacks do not name the error: its name and message come first.
  const raised = (error) => error instanceof Error ? `${error.name}: ${error.message}\n${error.stack}`
                                                   : String(error);
  window.addEventListener('error', (event) => {
    const failedLoad = event.target && event.target !== window;
    probe.console.push(failedLoad
      ? {source: 'network', text: String(event.target.src || event.target.href || event.target)}
      : {source: 'exception', text: event.error !== undefined ? raised(event.error) : String(event.message)});
  }, true);
  window.addEventListener('unhandledrejection', (event) => {
    probe.console.push({source: 'exception', text: raised(event.reason)});
  });

  const realGetContext = HTMLCanvasElement.prototype.getContext;
  HTMLCanvasElement.prototype.getContext = function (type, attributes) {
    const began = performance.now();
    const context = realGetContext.call(this, type, attributes);
    // How long the browser took to give it, for the benchmark's first frame.
    probe.contextRequests.push({type: String(type), attributes: attributes || null,
                                given: context !== null, milliseconds: performance.now() - began});
    if (context !== null && /webgl/.test(String(type))) {
      const first = probe.gl === null;
      probe.gl = context;
      if (first) {
        probe.contextLoss = context.getExtension('WEBGL_lose_context');
        loseAt('beforeTheScript');
      }
    }
    return context;
  };

  const keepMemory = (result) => {
    const instance = result.instance || result;
    if (instance && instance.exports) {
      for (const name of Object.keys(instance.exports)) {
        if (instance.exports[name] instanceof WebAssembly.Memory) probe.memory = instance.exports[name];
      }
    }
    return result;
  };
  for (const name of ['instantiate', 'instantiateStreaming']) {
    const real = WebAssembly[name];
    if (real) {
      WebAssembly[name] = function () {
        loseAt('beforeTheProgram');
        return real.apply(this, arguments).then(keepMemory);
      };
    }
  }
  const RealMemory = WebAssembly.Memory;
  WebAssembly.Memory = function (descriptor) {
    const memory = new RealMemory(descriptor);
    probe.memory = memory;
    return memory;
  };
  WebAssembly.Memory.prototype = RealMemory.prototype;

  const noteTitle = () => {
    // No title yet while the parser has not reached one (Firefox reports that moment too).
    if (document.title === '' && probe.titles.length === 0 && document.readyState === 'loading') return;
    if (document.title !== probe.titles[probe.titles.length - 1]) probe.titles.push(document.title);
  };
  new MutationObserver(noteTitle).observe(document, {subtree: true, childList: true,
                                                     characterData: true});
  document.addEventListener('DOMContentLoaded', noteTitle);

  const realRequest = window.requestAnimationFrame.bind(window);
  const realCancel = window.cancelAnimationFrame.bind(window);
  let waiting = new Map();  // held-back callbacks, by the handle the page was given
  let nextHandle = 1;
  let clock = 0;
  let lastCounted = -1;

  const run = (callback, time) => {
    try {
      callback(time);
    } catch (error) {
      probe.errors.push(String(error && error.stack || error));
      throw error;
    }
  };

  if (probe.stepped) {
    window.requestAnimationFrame = (callback) => {
      const handle = nextHandle++;
      waiting.set(handle, callback);
      return handle;
    };
    window.cancelAnimationFrame = (handle) => { waiting.delete(handle); };
    // Runs `count` animation frames, each with the callbacks asked for before it began, as the
    // browser would at 60 frames a second; how many frames have run since the page began.
    probe.step = (count) => {
      for (let i = 0; i < count; ++i) {
        const callbacks = waiting;
        waiting = new Map();
        clock += 1000 / 60;
        for (const callback of callbacks.values()) run(callback, clock);
        if (callbacks.size > 0) ++probe.frames;
      }
      return probe.frames;
    };
    probe.waiting = () => waiting.size;
  } else {
    // How long each run of a page's callback took, for the benchmark: one pass of the loop; and
    // when the first one ended, since the page was asked for: its first frame drawn.
    probe.passMilliseconds = [];
    probe.firstFrameMilliseconds = null;
    window.requestAnimationFrame = (callback) => realRequest((time) => {
      if (time !== lastCounted) {
        lastCounted = time;
        ++probe.frames;
      }
      const began = performance.now();
      run(callback, time);
      const ended = performance.now();
      if (probe.firstFrameMilliseconds === null) probe.firstFrameMilliseconds = ended;
      if (probe.passMilliseconds.length < 100000) probe.passMilliseconds.push(ended - began);
    });
    window.cancelAnimationFrame = realCancel;
  }

  // The drawing buffer as base64 RGBA, rows from the bottom, with the frame count it shows.
  probe.capture = () => {
    const gl = probe.gl;
    if (gl === null) return null;
    const width = gl.drawingBufferWidth;
    const height = gl.drawingBufferHeight;
    const pixels = new Uint8Array(width * height * 4);
    gl.readPixels(0, 0, width, height, gl.RGBA, gl.UNSIGNED_BYTE, pixels);
    let text = '';
    for (let i = 0; i < pixels.length; i += 0x8000) {
      text += String.fromCharCode.apply(null, pixels.subarray(i, i + 0x8000));
    }
    return {frames: probe.frames, width: width, height: height, rgba: btoa(text)};
  };
})();
