// The page's service worker, written into the web folder as zul-sw.js by cmake/web_offline.cmake,
// which puts in the cache's name (named after the build's files, so each build has its own) and
// the files to keep. Installing it fetches those files into its cache; once it is active it
// deletes the caches of every other build, and answers the page's requests from the network
// while there is one and from its cache when there is not, so a new build is what a reload
// shows and the last one visited still plays offline. It keeps nothing else: map 0 lives in
// the page's IndexedDB, which it never touches.
var CACHE_NAME = '@ZUL_CACHE_NAME@';
var CACHE_PREFIX = 'zul-';
var CACHED_FILES = [@ZUL_CACHED_FILES@];

self.addEventListener('install', function (event) {
  event.waitUntil(caches.open(CACHE_NAME).then(function (cache) {
    return cache.addAll(CACHED_FILES.map(function (file) { return new Request(file, { cache: 'reload' }); }));
  }).then(function () { return self.skipWaiting(); }));
});

self.addEventListener('activate', function (event) {
  event.waitUntil(caches.keys().then(function (names) {
    return Promise.all(names.filter(function (name) {
      return name.indexOf(CACHE_PREFIX) === 0 && name !== CACHE_NAME;
    }).map(function (name) { return caches.delete(name); }));
  }).then(function () { return self.clients.claim(); }));
});

// The folder's own address is its index.html.
function cachedAnswer(request) {
  var url = new URL(request.url);
  var key = url.pathname.slice(-1) === '/' ? new URL('index.html', url) : url;
  return caches.open(CACHE_NAME).then(function (cache) { return cache.match(key.href, { ignoreSearch: true }); });
}

self.addEventListener('fetch', function (event) {
  var request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(fetch(request).catch(function (error) {
    return cachedAnswer(request).then(function (answer) { if (answer) return answer; throw error; });
  }));
});
