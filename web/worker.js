// The page's service worker: it keeps the page's files, so that after a first visit the page
// opens without the network, and takes each file from the network first, so that a new version
// served replaces the kept one as soon as it is fetched.
'use strict';

const kept = 'skelvane';
const pageFiles = ['./', 'skelvane.js', 'skelvane.wasm', 'manifest.webmanifest', 'skelvane.png',
                   'favicon.png', 'README.txt'];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(kept).then((cache) => cache.addAll(pageFiles))
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(self.clients.claim());
});

self.addEventListener('fetch', (event) => {
  if (event.request.method !== 'GET') return;
  event.respondWith(fetch(event.request).then((response) => {
    if (response.ok) {
      const copy = response.clone();
      event.waitUntil(caches.open(kept).then((cache) => cache.put(event.request, copy)));
    }
    return response;
  }, () => caches.match(event.request, {ignoreSearch: true})));
});
