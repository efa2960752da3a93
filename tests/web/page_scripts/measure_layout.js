// What a page shows, as its own script measures it; positions in CSS pixels at scroll 0.
(() => {
  scrollTo(0, 0);
  const box = e => { const r = e.getBoundingClientRect();
                     return {left: r.left, top: r.top, right: r.right, bottom: r.bottom,
                             width: r.width, height: r.height}; };
  const canvas = document.querySelector('canvas');
  const texts = Array.from(document.body.querySelectorAll('*')).filter(e =>
      e.children.length === 0 && e.textContent.includes('Instructions'));
  const root = document.documentElement;
  const shown = {
    viewport: [root.clientWidth, innerHeight], density: devicePixelRatio,
    canvas: box(canvas), buffer: [canvas.width, canvas.height],
    glViewport: Array.from(__skelvaneProbe.gl.getParameter(__skelvaneProbe.gl.VIEWPORT)),
    scrollWidth: root.scrollWidth,
    texts: texts.map(e => ({box: box(e), shownText: e.innerText, text: e.textContent,
                            clipped: e.scrollWidth > e.clientWidth})),
    // Each button's box, and whether a word of its name runs out of it.
    controls: Array.from(document.querySelectorAll('#controls button')).map(e => Object.assign(
        box(e), {clipped: e.scrollWidth > e.clientWidth})),
    // What a visitor can scroll: the root's overflow, or the body's where the root leaves it
    // visible (a script's scrollTo moves even a page that hides its overflow).
    viewportOverflow: (() => {
      const own = getComputedStyle(root).overflowY;
      return own !== 'visible' ? own : getComputedStyle(document.body).overflowY;
    })(),
  };
  // Scrolled as far as the page goes, the end of the texts is on screen.
  scrollTo(0, root.scrollHeight);
  shown.textsEndAtTheBottom = texts.length ? texts[0].getBoundingClientRect().bottom : null;
  scrollTo(0, 0);
  return shown;
})()
