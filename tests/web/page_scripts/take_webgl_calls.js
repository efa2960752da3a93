// The calls counted since the last time, by name, and counting from none again.
(() => {
  const counts = window.__skelvaneWebGLCalls, taken = Object.assign({}, counts);
  for (const name of Object.keys(counts)) delete counts[name];
  return taken;
})()
