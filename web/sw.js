// sw.js: keeps the game playable offline after the first visit. Every file of the site goes
// into a cache named after the build's content; a new build brings a new worker with a new
// cache, which replaces the old one as soon as it is in.
'use strict';

var cache_name = 'vexlorn-@VEXLORN_VERSION@';
var files = '@VEXLORN_FILES@';

self.addEventListener('install', function(event) {
  event.waitUntil(caches.open(cache_name).then(function(cache) {
    return cache.addAll(files);
  }).then(function() {
    return self.skipWaiting();
  }));
});

self.addEventListener('activate', function(event) {
  event.waitUntil(caches.keys().then(function(names) {
    return Promise.all(names.filter(function(name) {
      return name.indexOf('vexlorn-') === 0 && name !== cache_name;
    }).map(function(name) {
      return caches.delete(name);
    }));
  }).then(function() {
    return self.clients.claim();
  }));
});

// The cache first: the files of one build belong together, and the network is asked only for
// what the cache does not hold.
self.addEventListener('fetch', function(event) {
  if (event.request.method !== 'GET') {
    return;
  }
  event.respondWith(caches.open(cache_name).then(function(cache) {
    return cache.match(event.request, {ignoreSearch: true}).then(function(hit) {
      return hit || fetch(event.request);
    });
  }));
});
