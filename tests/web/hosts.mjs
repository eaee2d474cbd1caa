// hosts.mjs: a static host on 127.0.0.1 for the browser tests that need more than the plain
// test server: the folder it publishes can be replaced under it (a new version), it sends the
// cache headers of one kind of real host, and it can answer a file with a 404 or a web page.
import { existsSync, readFileSync, statSync } from 'node:fs';
import http from 'node:http';
import path from 'node:path';

import { content_types } from './chromium.mjs';

// The kinds of host a published site meets, by their cache headers.
export const cache_modes = {
  // No cache header at all, as `python3 -m http.server` (but with no file dates either).
  none: () => ({}),
  'max-age': () => ({ 'Cache-Control': 'max-age=600' }),
  // Only the files' dates, the new version's older than the old one's (a copy that kept them):
  // a browser's revalidation is answered "not modified".
  'old-dates': (published) => ({ 'Last-Modified': new Date(published.dated_ms).toUTCString() }),
  'no-cache': () => ({ 'Cache-Control': 'no-cache' }),
  // Everything kept for long but the page.
  'all-but-html': (published, name) => ({
    'Cache-Control': name.endsWith('.html') || name === '/' ? 'no-cache' : 'max-age=600',
  }),
};

// A file's name without the digest of its content: index.0123456789ab.wasm is index.wasm.
export function plain_name(name) {
  return name.replace(/\.[0-9a-f]{12}(?=\.)/, '');
}

// Serves `dir`; `answers` maps a plain name to { status, type, body } to answer it with instead,
// `headers` are sent with every answer. Resolves to { url, publish(dir, dated_ms), requests,
// close }; `requests` lists every path asked for.
export function host({ dir, mode = 'none', answers = {}, headers = {} }) {
  const published = { dir, dated_ms: Date.UTC(2026, 0, 1) };
  const requests = [];
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
    requests.push(name);
    const file = path.join(published.dir, name === '/' ? 'index.html' : path.normalize(name));
    const answer = answers[plain_name(path.basename(file))];
    if (answer) {
      response.writeHead(answer.status, { 'Content-Type': answer.type, ...headers });
      response.end(answer.body);
      return;
    }
    if (!file.startsWith(published.dir) || !existsSync(file) || !statSync(file).isFile()) {
      response.writeHead(404, headers);
      response.end();
      return;
    }
    const cache = cache_modes[mode](published, name);
    const since = request.headers['if-modified-since'];
    if (cache['Last-Modified'] && since && Date.parse(since) >= published.dated_ms) {
      response.writeHead(304, { ...cache, ...headers });
      response.end();
      return;
    }
    response.writeHead(200, {
      'Content-Type': content_types[path.extname(file)] || 'application/octet-stream',
      ...cache,
      ...headers,
    });
    response.end(readFileSync(file));
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => {
      resolve({
        url: `http://127.0.0.1:${server.address().port}/`,
        requests,
        // Puts `new_dir` in place of the published folder, its files dated `dated_ms`.
        publish(new_dir, dated_ms) {
          published.dir = new_dir;
          published.dated_ms = dated_ms;
        },
        close: () => new Promise((done) => {
          server.close(done);
          server.closeAllConnections();
        }),
      });
    });
  });
}
