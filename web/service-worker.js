// The served page's service worker: keeps the site's files, so that the page
// opens and works without the network once it has been visited. Each build
// has a cache of its own: a new version of any file comes with the next visit
// that reaches the server, and the old cache is removed then.
"use strict";
const files = ["./", "index.html", "page.js", "worker.js", "create_workers.js", "page.css", "kvt-engine.js", "kvt-page-template.js", "manifest.webmanifest", "icon.png"];
const cacheName = "kvt-@KVT_SITE_VERSION@";

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(cacheName).then((cache) => cache.addAll(files)).then(() => self.skipWaiting()));
});
self.addEventListener("activate", (event) => {
  event.waitUntil(
    caches.keys()
      .then((names) => Promise.all(names.filter((name) => name !== cacheName).map((name) => caches.delete(name))))
      .then(() => self.clients.claim()),
  );
});
// The site's files from the cache, the network only for what it lacks.
self.addEventListener("fetch", (event) => {
  if (event.request.method !== "GET") return;
  event.respondWith(caches.match(event.request, { ignoreSearch: true }).then((kept) => kept || fetch(event.request)));
});
