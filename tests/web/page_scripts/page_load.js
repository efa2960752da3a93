// How the page loaded, as the browser saw it: the layout shifts it made, each scored with what
// moved; the files that held its rendering back; and when it first painted and the program first
// drew, in milliseconds since it began.
(() => {
  const observer = new PerformanceObserver(() => {});
  observer.observe({type: 'layout-shift', buffered: true});
  const shifts = observer.takeRecords().filter((shift) => !shift.hadRecentInput).map((shift) => ({
    score: shift.value,
    at: shift.startTime,
    moved: shift.sources.map((source) => source.node ? source.node.nodeName + '#' + source.node.id
                                                     : 'gone'),
  }));
  observer.disconnect();
  const blocking = performance.getEntriesByType('resource')
    .filter((file) => file.renderBlockingStatus === 'blocking').map((file) => file.name);
  const paint = performance.getEntriesByName('first-contentful-paint')[0];
  return {shifts, blocking, firstPaint: paint ? paint.startTime : null,
          firstFrame: __skelvaneProbe.firstFrameMilliseconds};
})()
