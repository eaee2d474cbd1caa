// sw.js: keeps the game playable offline after the first visit, and lets a new version in
// whole. Every file but the page carries its content's digest in its name, so a name always
// means the same bytes; only the page, index.html, keeps its name from build to build.
// - The page is asked of the network first, past the browser's HTTP cache, so a new version's
//   page (and with it the new names of all it loads) arrives on the next visit whatever the
//   host's cache headers; the kept copy answers only offline.
// - Every other file is answered from the caches, or else fetched.
// - A new version's worker fills a cache of its own past the HTTP cache, and takes over only
//   when no page of the old version is open, so no game is swapped under a player.
'use strict';

var version = '@VEXLORN_VERSION@';
var cache_name = 'vexlorn-' + version;
var files = '@VEXLORN_FILES@';

self.addEventListener('install', function(event) {
  event.waitUntil(caches.open(cache_name).then(function(cache) {
    return cache.addAll(files.map(function(name) {
      return new Request(name, {cache: 'reload'});
    }));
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

// A page asks each worker it sees for the version it keeps.
self.addEventListener('message', function(event) {
  if (event.data === 'version' && event.source) {
    event.source.postMessage({vexlorn_version: version});
  }
});

function is_page(request) {
  if (request.mode === 'navigate') {
    return true;
  }
  var path = new URL(request.url).pathname;
  var scope = new URL(self.registration.scope).pathname;
  return path === scope || path === scope + 'index.html';
}

self.addEventListener('fetch', function(event) {
  var request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) {
    return;
  }
  if (is_page(request)) {
    event.respondWith(fetch(request.url, {cache: 'reload', credentials: 'same-origin'})
        .then(function(response) {
          // Kept for offline play only when it is this worker's own version, whose files the
          // same cache holds.
          if (response.ok) {
            var copy = response.clone();
            response.clone().text().then(function(text) {
              if (text.indexOf('"version":"' + version + '"') >= 0) {
                return caches.open(cache_name).then(function(cache) {
                  return cache.put('./', copy);
                });
              }
            }).catch(function() {});
          }
          return response;
        }).catch(function() {
          return caches.open(cache_name).then(function(cache) {
            return cache.match('./');
          }).then(function(kept) {
            return kept || Response.error();
          });
        }));
    return;
  }
  event.respondWith(caches.match(request, {ignoreSearch: true}).then(function(hit) {
    return hit || fetch(request);
  }));
});
