// Counts every call into the page's WebGL context; true once counting. Self-contained, put in
// with one evaluate after load, so it needs nothing of page_probe.js but the context it keeps;
// the counts stay in the page until taken. It counts at the context's prototype, where every
// call into the browser's WebGL goes, and at the functions the page put on the context itself
// that stand in for no method of the prototype (emscripten's for extensions): one that does stand
// in for a method (the page's uniform cache) reaches it, to be counted there.
(() => {
  const gl = __skelvaneProbe.gl;
  if (!gl) return false;
  if (window.__skelvaneWebGLCalls) return true;
  const counts = {};
  const counted = (name, real) => function () {
    counts[name] = (counts[name] || 0) + 1;
    return real.apply(this, arguments);
  };
  const methods = new Set();
  for (let o = Object.getPrototypeOf(gl); o && o !== Object.prototype; o = Object.getPrototypeOf(o)) {
    for (const name of Object.getOwnPropertyNames(o)) {
      const described = Object.getOwnPropertyDescriptor(o, name);
      if (name === 'constructor' || methods.has(name) || typeof described.value !== 'function') continue;
      methods.add(name);
      o[name] = counted(name, described.value);
    }
  }
  for (const name of Object.getOwnPropertyNames(gl)) {
    if (!methods.has(name) && typeof gl[name] === 'function') gl[name] = counted(name, gl[name]);
  }
  window.__skelvaneWebGLCalls = counts;
  return true;
})()
