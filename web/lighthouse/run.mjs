// run.mjs: Lighthouse's figures for the published folder, served as a static host serves it:
// compressed, with the caching headers docs/web.md asks for, on 127.0.0.1 only, and opened in
// Debian's Chromium with no outside connection. A measuring tool, no test: Lighthouse is pinned
// in this folder's own package-lock.json, apart from the tests' npm tools.
//
//   (cd web/lighthouse && npm ci --ignore-scripts) && node web/lighthouse/run.mjs [SITE] [RUNS]
//
// SITE defaults to build-web/site, RUNS to 3. Each run uses Lighthouse's default settings (a
// phone, with its simulated network and processor) and starts on a quiet machine (below); the
// full reports go to SITE/../lighthouse/.
import { execFileSync } from 'node:child_process';
import { mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';

import * as chrome_launcher from 'chrome-launcher';
import lighthouse from 'lighthouse';
import { content_types } from '../content_types.mjs';

const site = path.resolve(process.argv[2] ?? 'build-web/site');
const runs = Number(process.argv[3] ?? 3);
const out_dir = path.join(path.dirname(site), 'lighthouse');

// As a static host keeps them: every file read once, compressed where that makes it smaller.
const files = new Map();
for (const name of readdirSync(site)) {
  const body = readFileSync(path.join(site, name));
  const gzipped = zlib.gzipSync(body, { level: 9 });
  files.set(`/${name}`, { body, gzipped: gzipped.length < body.length ? gzipped : null,
                          type: content_types[path.extname(name)] ?? 'application/octet-stream' });
}

function serve() {
  const server = http.createServer((request, response) => {
    let name = new URL(request.url, 'http://127.0.0.1').pathname;
    name = name === '/' ? '/index.html' : name;
    const file = files.get(name);
    if (!file) {
      response.writeHead(404, { 'Content-Type': 'text/plain' });
      response.end('not found');
      return;
    }
    const fresh = name === '/index.html' || name === '/sw.js';
    const headers = {
      'Content-Type': file.type,
      'Cache-Control': fresh ? 'no-cache' : 'public, max-age=31536000, immutable',
      'Vary': 'Accept-Encoding',
    };
    const gzip = file.gzipped && /\bgzip\b/.test(request.headers['accept-encoding'] ?? '');
    if (gzip) {
      headers['Content-Encoding'] = 'gzip';
    }
    const body = gzip ? file.gzipped : file.body;
    headers['Content-Length'] = body.length;
    response.writeHead(200, headers);
    response.end(request.method === 'HEAD' ? undefined : body);
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => resolve(server));
  });
}

const flags = [
  '--headless=new',
  '--disable-gpu',
  '--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--no-first-run',
  '--disable-default-apps',
  '--disable-extensions',
  ...(process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : []),
];

// Each run waits, up to three minutes, for the last minute's load average to fall below one:
// the Chromium of the run before (or any other work) would otherwise be measured with the page.
async function quiet() {
  const until = Date.now() + 180000;
  while (os.loadavg()[0] >= 1 && Date.now() < until) {
    await new Promise((resolve) => setTimeout(resolve, 5000));
  }
}

const categories = ['performance', 'accessibility', 'best-practices', 'seo'];
const server = await serve();
const url = `http://127.0.0.1:${server.address().port}/`;
mkdirSync(out_dir, { recursive: true });
const chromium = process.env.CHROMIUM || '/usr/bin/chromium';
const version = execFileSync(chromium, ['--version']).toString().trim();
console.log(`${version}, ${os.cpus().length} cores; ${url} from ${site}`);
try {
  for (let run = 1; run <= runs; ++run) {
    await quiet();
    const load = os.loadavg()[0].toFixed(1);
    const chrome = await chrome_launcher.launch({ chromePath: chromium, chromeFlags: flags });
    try {
      const result = await lighthouse(url, { port: chrome.port, output: 'json', logLevel: 'error',
                                             onlyCategories: categories });
      const lhr = result.lhr;
      writeFileSync(path.join(out_dir, `run-${run}.json`), result.report);
      const score = (id) => Math.round(lhr.categories[id].score * 100);
      const audit = (id) => lhr.audits[id];
      const tasks = audit('long-tasks').details?.items ?? [];
      const longest = tasks.reduce((a, b) => (b.duration > (a?.duration ?? 0) ? b : a), null);
      const failed = Object.values(lhr.audits)
        .filter((a) => a.score !== null && a.score < 1 && a.scoreDisplayMode === 'binary')
        .map((a) => a.id);
      console.log(`run ${run} (load ${load}): performance ${score('performance')}, accessibility ` +
                  `${score('accessibility')}, best practices ${score('best-practices')}, seo ${score('seo')}; ` +
                  `FCP ${audit('first-contentful-paint').displayValue}, ` +
                  `LCP ${audit('largest-contentful-paint').displayValue}, ` +
                  `TBT ${audit('total-blocking-time').displayValue}, ` +
                  `TTI ${audit('interactive').displayValue}, ` +
                  `CLS ${audit('cumulative-layout-shift').displayValue}; ` +
                  `longest task ${longest ? `${Math.round(longest.duration)} ms in ${longest.url}` : 'none'}` +
                  (failed.length ? `; failed: ${failed.join(', ')}` : ''));
    } finally {
      await chrome.kill();
    }
  }
} finally {
  server.close();
}
