// A page denied WebGL, or in a browser without it at all (WebKitGTK with WebGL off defines no
// WebGLRenderingContext), or showing its alert, will not draw: no need to wait for it.
(__skelvaneProbe.gl === null && (__skelvaneProbe.contextRequests.some((r) => !r.given) ||
  (document.readyState === "complete" && typeof WebGLRenderingContext === "undefined"))) ||
  Array.from(document.querySelectorAll("[role=alert]"))
    .some((e) => !e.hidden && e.textContent.trim() !== "")
