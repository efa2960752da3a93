// A page loaded without the probe would never say it draws: no need to wait for it either.
document.readyState === "complete" && typeof __skelvaneProbe === "undefined"
