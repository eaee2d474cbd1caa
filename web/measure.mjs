// measure.mjs: the browser build's figures for the docs, kept out of the tests: the download
// size, the time from load to the first frame, the main thread's busy share while the game runs
// at 60 frames a second, and the longest frame while the player's shots erode a bunker, in
// Debian's headless Chromium in real time. The page is the published folder, build-web/site/;
// the first frame counts from the key that starts the game.
//   node web/measure.mjs [SITE_DIR] [SECONDS]   (defaults: build-web/site, 30)
import { readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { gzipSync } from 'node:zlib';

import { browser, keys, serve } from '../tests/web/chromium.mjs';

const dir = path.resolve(process.argv[2] ?? 'build-web/site');
const seconds = Number(process.argv[3] ?? 30);

function sizes(names) {
  let raw = 0;
  let gzip = 0;
  for (const name of names) {
    const bytes = readFileSync(path.join(dir, name));
    raw += bytes.length;
    gzip += gzipSync(bytes, { level: 9 }).length;
  }
  return `${(raw / 1024).toFixed(0)} KiB, ${(gzip / 1024).toFixed(0)} KiB gzipped`;
}

const kib = (names) => `${names.join(' + ')}: ${sizes(names)}`;
console.log(kib(['index.wasm', 'index.data']));
console.log(kib(readdirSync(dir).sort()));

// Times every timer and animation-frame callback of the page. The game's frames run in them (each
// frame ends in SDL_Delay, which returns to the browser and is resumed by a timer), so the
// longest callback is the longest frame.
const time_callbacks = `
  window.vexlorn_callbacks = {
    times: [],
    reset() { this.times = []; },
    summary() {
      const t = this.times.slice().sort((a, b) => a - b);
      const at = (q) => (t.length ? t[Math.min(t.length - 1, Math.floor(q * t.length))] : 0);
      return { count: t.length, median: at(0.5), p99: at(0.99), worst: t.length ? t[t.length - 1] : 0 };
    },
  };
  const timed = (callback) => function (...args) {
    const start = performance.now();
    try {
      return callback.apply(this, args);
    } finally {
      vexlorn_callbacks.times.push(performance.now() - start);
    }
  };
  const set_timeout = window.setTimeout;
  window.setTimeout = (callback, ...rest) =>
    set_timeout(typeof callback === 'function' ? timed(callback) : callback, ...rest);
  const request_frame = window.requestAnimationFrame;
  window.requestAnimationFrame = (callback) => request_frame(timed(callback));`;

const server = await serve(dir);
const chromium = await browser.launch();
try {
  const tab = await chromium.new_page();
  await tab.send('Performance.enable', { timeDomain: 'timeTicks' });
  await tab.open_live(server.url, time_callbacks);
  while (!(await tab.evaluate(`window.vexlorn_page !== undefined && vexlorn_page.state === 'ready'`))) {
    await new Promise((r) => setTimeout(r, 50));
  }
  const key_ms = await tab.evaluate('performance.now()');
  await tab.page.keyboard.press('Enter');
  while (!(await tab.evaluate('window.vexlorn_page && vexlorn_page.frames > 0'))) {
    await new Promise((r) => setTimeout(r, 50));
  }
  console.log(`load to start screen: ${key_ms.toFixed(0)} ms, key to first frame: ` +
              `${((await tab.evaluate('vexlorn_page.first_frame_ms')) - key_ms).toFixed(0)} ms`);

  const metrics = async () => {
    const { metrics: list } = await tab.send('Performance.getMetrics');
    return Object.fromEntries(list.map((m) => [m.name, m.value]));
  };
  // The figures of `ms` of real time: frames a second, busy shares, and the callbacks' times.
  const window_of = async (ms) => {
    const start = await metrics();
    const frames_before = await tab.evaluate('vexlorn_page.frames');
    await tab.evaluate('vexlorn_callbacks.reset()');
    await new Promise((r) => setTimeout(r, ms));
    const end = await metrics();
    const frames = (await tab.evaluate('vexlorn_page.frames')) - frames_before;
    const callbacks = await tab.evaluate('vexlorn_callbacks.summary()');
    const wall = end.Timestamp - start.Timestamp;
    return {
      wall,
      fps: frames / wall,
      busy: (end.TaskDuration - start.TaskDuration) / wall,
      script: (end.ScriptDuration - start.ScriptDuration) / wall,
      callbacks,
    };
  };
  const report = (what, w) => {
    console.log(`${what}, over ${w.wall.toFixed(1)} s: ${w.fps.toFixed(1)} frames a second, ` +
                `main thread busy ${(w.busy * 100).toFixed(1)}% (script ${(w.script * 100).toFixed(1)}%), ` +
                `frames: median ${w.callbacks.median.toFixed(2)} ms, 99th percentile ` +
                `${w.callbacks.p99.toFixed(2)} ms, worst ${w.callbacks.worst.toFixed(2)} ms`);
  };
  // First, while the game is new: its base stands left of the first bunker, and fire held under
  // the bunker erodes it shot by shot, until a hole is through.
  const key = (type, name) => tab.page.keyboard[type](keys[name]);
  const first_bunker_lit = `(() => {
    const d = document.getElementById('canvas').getContext('2d').getImageData(45, 220, 36, 26).data;
    let lit = 0;
    for (let i = 0; i < d.length; i += 4) lit += d[i] + d[i + 1] + d[i + 2] > 0 ? 1 : 0;
    return lit;
  })()`;
  const lit_before = await tab.evaluate(first_bunker_lit);
  const base_x = `(() => {
    const d = document.getElementById('canvas').getContext('2d').getImageData(0, 265, 400, 1).data;
    for (let x = 0; x < 400; x++) if (d[x * 4] + d[x * 4 + 1] + d[x * 4 + 2] > 0) return x;
    return -1;
  })()`;
  // The base's middle column, 12 to its right, must come under the bunker (x 45 to 80).
  await key('down', 'Right');
  for (let waited = 0; waited < 5000 && (await tab.evaluate(base_x)) < 40; waited += 5) {
    await new Promise((r) => setTimeout(r, 5));
  }
  await key('up', 'Right');
  const column = (await tab.evaluate(base_x)) + 12;
  await key('down', 'Space');
  report('fire held under a bunker', await window_of(Math.min(seconds, 10) * 1000));
  await key('up', 'Space');
  console.log(`the first bunker's lit pixels: ${lit_before} before, ` +
              `${await tab.evaluate(first_bunker_lit)} after (fire from column ${column})`);

  // Then the game left alone, as a visitor would leave it (it may end meanwhile).
  report('play, no keys', await window_of(seconds * 1000));
  console.log(`title: ${await tab.title()}`);
} finally {
  await chromium.close();
  await server.close();
}
