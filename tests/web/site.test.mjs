// site.test.mjs: the folder to publish: exactly its files and no trace of the machine that
// built it, a download within its goal that the loader counts in full, and a page that still
// plays offline once it has been visited.
import assert from 'node:assert/strict';
import { readdirSync, readFileSync, statSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { gzipSync } from 'node:zlib';
import { after, before, test } from 'node:test';

import { browser, serve, start_play, until_ready, until_true } from './chromium.mjs';

const web_dir = path.resolve(process.env.WEB_DIR);
const build_dir = path.resolve(process.env.WEB_BUILD_DIR);
const source_dir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');

// Each as published, a digest of its content in its name, but the page, the worker and the
// licences.
const published = readdirSync(web_dir).sort();
const digest = /\.[0-9a-f]{12}(?=\.)/;
const licences = ['LICENSE.txt', 'LICENSE-font.txt'];
const plain_names = ['index.html', 'sw.js', ...licences];
const kinds = [
  'Aaargh.ttf', 'LICENSE-font.txt', 'LICENSE.txt', 'failure.js', 'favicon.png', 'gamepad.js', 'icon-192.png', 'icon-512.png',
  'icon-maskable-512.png', 'index.data', 'index.html', 'index.js', 'index.wasm', 'layout.js',
  'loader.js', 'manifest.webmanifest', 'page.css', 'screens.js', 'sw.js', 'touch.js',
];
// What the loader waits for before the game can start, as the page names it.
const build = JSON.parse(/<script id="build" type="application\/json">(.*?)<\/script>/
  .exec(readFileSync(path.join(web_dir, 'index.html'), 'utf8'))[1]);
const downloads = Object.values(build.files).map(([name]) => name);

let chromium;

before(async () => {
  chromium = await browser.launch();
});

after(async () => {
  await chromium?.close();
});

test('site/ holds exactly the files to publish, and none names a local path', () => {
  assert.deepEqual(published.map((name) => name.replace(digest, '')).sort(), kinds);
  for (const name of published) {
    if (!plain_names.includes(name)) {
      assert.match(name, digest);
    }
  }
  for (const name of published) {
    const text = readFileSync(path.join(web_dir, name)).toString('latin1');
    for (const local of [build_dir, source_dir]) {
      assert.ok(!text.includes(local), `${name} names ${local}`);
    }
  }
});

test('the site carries the game\'s licence and the font\'s, and the font its notices', () => {
  assert.deepEqual(readFileSync(path.join(web_dir, 'LICENSE.txt')),
    readFileSync(path.join(source_dir, 'LICENSE')));
  assert.deepEqual(readFileSync(path.join(web_dir, 'LICENSE-font.txt')),
    readFileSync(path.join(source_dir, 'web', 'LICENSE-font.txt')));
  // The cut-down font keeps its name records for the copyright and the licence, which a
  // Windows or Unicode name record holds in UTF-16, big-endian.
  const font = readFileSync(path.join(web_dir, published.find((name) => name.startsWith('Aaargh.'))));
  for (const words of ['Bitstream, Inc.', 'Permission is hereby granted']) {
    const utf16be = Buffer.from(words, 'utf16le').swap16();
    assert.ok(font.includes(utf16be), `the font lacks "${words}"`);
  }
});

test('the download is within its goal, and the loader counts every byte of it', async () => {
  let raw = 0;
  let packed = 0;
  for (const name of published) {
    const bytes = readFileSync(path.join(web_dir, name));
    raw += bytes.length;
    packed += gzipSync(bytes, { level: 9 }).length;
  }
  assert.ok(raw < 650000, `${raw} bytes`);
  assert.ok(packed < 200000, `${packed} bytes with gzip -9`);

  const server = await serve(web_dir);
  try {
    const p = await chromium.new_page();
    await p.open(server.url);
    assert.ok(await until_ready(p));
    const counted = await p.evaluate('[vexlorn_page.bytes_loaded, vexlorn_page.bytes_total]');
    const waited = downloads.reduce((sum, name) => sum + statSync(path.join(web_dir, name)).size, 0);
    assert.deepEqual(counted, [waited, waited]);
  } finally {
    await server.close();
  }
});


test('after one visit the page plays with the server gone', async () => {
  const server = await serve(web_dir);
  const p = await chromium.new_page();
  let closed = false;
  try {
    // The first visit runs on a free clock, as a player's does: the worker fills its cache and
    // takes over on its own clock, and a page clock held still between steps can starve it
    // until the browser gives up on it and drops it.
    await p.open_live(server.url);
    const ready = `window.vexlorn_page !== undefined && vexlorn_page.state === 'ready'`;
    assert.ok(await until_true(p, ready, 120000), 'the first visit never got ready');
    const cached = `caches.keys().then((names) =>
      Promise.all(names.map((name) => caches.open(name).then((cache) => cache.keys()))))
      .then((lists) => lists.flat().length)`;
    // The cache is full before the worker has taken over: until it is active, a page loaded
    // with the server gone would go to the network and find nothing there.
    const active = `navigator.serviceWorker.getRegistration().then((r) =>
      r !== undefined && r.active !== null && r.active.state === 'activated')`;
    // Every file but the worker itself and the licences, which play does not need, the page
    // only under its folder's own address.
    const kept = published.filter((name) => name !== 'sw.js' && !licences.includes(name)).length;
    let entries = 0;
    let took_over = false;
    for (let waited = 0; waited < 60000 && !(entries === kept && took_over); waited += 200) {
      entries = await p.evaluate(cached);
      took_over = await p.evaluate(active);
      await new Promise((resolve) => setTimeout(resolve, 200));
    }
    assert.equal(entries, kept);
    assert.ok(took_over, 'the worker never became active');
    await server.close();
    closed = true;
    // The worker answers on its own clock, so the page loads with its clock running.
    await p.send('Page.navigate', { url: server.url });
    assert.ok(await until_true(p, ready, 60000),
              `the page did not get ready offline; console:\n${p.console.join('\n')}`);
    await p.send('Emulation.setVirtualTimePolicy', { policy: 'pause' });
    // With the server gone, a fetch the browser still tries can stay pending and hold virtual
    // time still; the page's files come from the worker's cache.
    p.network_wait = false;
    if (!(await start_play(p))) {
      const where = await p.evaluate(`[location.href, document.title,
        window.vexlorn_page === undefined ? 'no page script' : vexlorn_page.state].join(' | ')`);
      assert.fail(`no frame offline (${where}); console:\n${p.console.join('\n')}`);
    }
    await p.run_for(1000);
    assert.ok(await p.evaluate('vexlorn_page.frames') > 30);
  } finally {
    if (!closed) {
      await server.close();
    }
  }
});
