// The served site's copy for offline use. The cache is named by the build (the hash of the
// site's files, written in when the site is made), so that a new build's worker, which the
// browser finds changed on the next visit, fills a cache of its own and deletes the old one.
// Every file of the site comes from the server while there is one (so a new build is what a
// visit shows) and from the cache when there is none; anything else (a problem file beside the
// site, another server) goes to the network untouched.
'use strict';

const kBuild = 'BUILD';
const kCache = 'kovir-' + kBuild;
const kFiles = [/* FILES */];

self.addEventListener('install', function (event) {
  event.waitUntil(caches.open(kCache).then(function (cache) {
    // Past the browser's HTTP cache: the files of this build, not an older one's.
    return cache.addAll(kFiles.map(function (file) { return new Request(file, { cache: 'reload' }); }));
  }).then(function () {
    return self.skipWaiting();
  }));
});

self.addEventListener('activate', function (event) {
  event.waitUntil(caches.keys().then(function (names) {
    return Promise.all(names.filter(function (name) {
      return name.startsWith('kovir-') && name !== kCache;
    }).map(function (name) { return caches.delete(name); }));
  }).then(function () {
    return self.clients.claim();
  }));
});

// The site's file that `request` asks for ('index.html' for the folder itself), or null.
function siteFile(request) {
  if (request.method !== 'GET') return null;
  const url = new URL(request.url);
  const scope = new URL(self.registration.scope);
  if (url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) return null;
  const file = url.pathname.slice(scope.pathname.length) || 'index.html';
  return kFiles.includes(file) ? file : null;
}

self.addEventListener('fetch', function (event) {
  const file = siteFile(event.request);
  if (file === null) return;
  event.respondWith(fetch(event.request).catch(function (offline) {
    return caches.open(kCache).then(function (cache) {
      return cache.match(file);
    }).then(function (kept) {
      if (kept) return kept;
      throw offline;
    });
  }));
});
