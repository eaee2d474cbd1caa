// mends.test.mjs: what web/sdl_mends.js restores of SDL 1.2 where no play test would notice
// its loss: the screen is opaque, a converted copy holds its picture in its pixel memory, and
// the mixer says how many channels it reserved; and each frame reaches the page's canvas as
// one finished picture at the flip, with nothing else drawn there.
import assert from 'node:assert/strict';
import { cpSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { browser, serve, start_play } from './chromium.mjs';

const web_dir = path.resolve(process.env.WEB_DIR);

let server;
let chromium;
let tab;

// The page keeps its first frame when the game flips it, before any bullet flies, counts the
// calls that draw on its canvas, and counts the blob URLs made (the emulation's own image
// preloader makes one for each image, to decode it through an <img> on the page's thread).
const probes = `
  window.blob_urls = 0;
  const own_blob_url = URL.createObjectURL;
  URL.createObjectURL = function (...args) {
    window.blob_urls += 1;
    return own_blob_url.apply(this, args);
  };
  window.addEventListener('vexlorn-first-frame', () => {
    const c = document.getElementById('canvas');
    window.first_frame = c.getContext('2d').getImageData(0, 0, c.width, c.height);
  });
  window.screen_calls = {};
  for (const name of ['clearRect', 'drawImage', 'fill', 'fillRect', 'fillText', 'putImageData',
                      'stroke', 'strokeRect', 'strokeText']) {
    window.screen_calls[name] = 0;
    const own = CanvasRenderingContext2D.prototype[name];
    CanvasRenderingContext2D.prototype[name] = function (...args) {
      if (this.canvas.id === 'canvas') {
        window.screen_calls[name] += 1;
      }
      return own.apply(this, args);
    };
  }`;

before(async () => {
  server = await serve(web_dir);
  chromium = await browser.launch();
  tab = await chromium.new_page();
  await tab.open(server.url, probes);
  assert.ok(await start_play(tab),
            `no frame drawn; console:\n${tab.console.join('\n')}\n${tab.errors.join('\n')}`);
});

// How much each count in `expression`, an object of numbers, grows over `ms` of play.
async function growth(expression, ms) {
  const before = await tab.evaluate(expression);
  await tab.run_for(ms);
  const after = await tab.evaluate(expression);
  return Object.fromEntries(Object.keys(after).map((name) => [name, after[name] - before[name]]));
}

after(async () => {
  await chromium?.close();
  await server?.close();
});

test('the screen is opaque: its black background has full alpha', async () => {
  // Edges and gaps of the first frame that nothing is drawn on.
  const background = [
    { name: 'left edge, below the formation', x: 5, y: 150 },
    { name: 'right edge, beside the formation', x: 390, y: 150 },
    { name: 'between the first two bunkers', x: 100, y: 235 },
    { name: 'under the ground line', x: 200, y: 283 },
  ];
  for (const { name, x, y } of background) {
    const rgba = await tab.evaluate(
        `Array.from(window.first_frame.data.subarray(${(y * 400 + x) * 4}, ${(y * 400 + x) * 4 + 4}))`);
    assert.deepEqual(rgba, [0, 0, 0, 255], `${name} (${x},${y})`);
  }
});

test('a converted copy holds its picture in its pixel memory as on its canvas', async () => {
  // Every copy the game made with SDL_DisplayFormatAlpha: the alpha of each pixel, and the
  // colour of each opaque one, as the memory holds it and as the canvas shows it.
  const copies = await tab.evaluate(`(() => {
    const found = [];
    for (const key in SDL.surfaces) {
      const s = SDL.surfaces[key];
      if (!s || !String(s.source).startsWith('copy:')) continue;
      const canvas = s.ctx.getImageData(0, 0, s.width, s.height).data;
      const memory = HEAPU8.subarray(s.buffer, s.buffer + s.width * s.height * 4);
      let differing = 0;
      let solid = 0;
      for (let i = 0; i < canvas.length; i += 4) {
        const same_alpha = memory[i + 3] === canvas[i + 3];
        const same_colour = canvas[i + 3] !== 255 ||
            (memory[i] === canvas[i] && memory[i + 1] === canvas[i + 1] && memory[i + 2] === canvas[i + 2]);
        differing += same_alpha && same_colour ? 0 : 1;
        solid += canvas[i + 3] === 0 ? 0 : 1;
      }
      found.push({ source: s.source, differing, solid });
    }
    return found;
  })()`);
  const sources = copies.map((c) => c.source);
  for (const image of ['Shield.png', 'VX-Sprites.png', 'VX-Base.png', 'VX-UFO.png']) {
    assert.ok(sources.includes(`copy:load:/IMG/${image}`), `no converted ${image}: ${sources}`);
  }
  for (const { source, differing, solid } of copies) {
    assert.ok(solid > 0, `${source} is empty`);
    assert.equal(differing, 0, `${source}: ${differing} pixels differ between memory and canvas`);
  }
});

test('the images are decoded as bitmaps, with no blob URL on the page\'s thread', async () => {
  const images = await tab.evaluate(`Object.values(SDL.surfaces)
    .filter((s) => s && String(s.source).includes('load:/IMG/')).length`);
  assert.ok(images >= 4, `only ${images} images loaded`);
  assert.equal(await tab.evaluate('window.blob_urls'), 0);
});

// A published folder whose bunker image is damaged in the data file (its bytes after the PNG
// signature overwritten, the file's size kept): the decoder refuses it, the load goes on, and
// the game plays without the bunkers, saying which image it lacks.
test('an image that does not decode is left out, and the game still starts', async () => {
  const work = mkdtempSync(path.join(os.tmpdir(), 'vexlorn-bad-image-'));
  let damaged_server;
  let own_browser;
  try {
    cpSync(web_dir, work, { recursive: true });
    const names = readdirSync(work);
    const script = readFileSync(path.join(work, names.find((n) => /^index\..*\.js$/.test(n))), 'utf8');
    // The packager's list of files, as emscripten 3.1.6 ("filename":…) and 3.1.69 (filename:…)
    // write it.
    const [, start, end] = script.match(
        /"?filename"?:\s*"\/IMG\/Shield\.png",\s*"?start"?:\s*(\d+),\s*"?end"?:\s*(\d+)/);
    const data_file = path.join(work, names.find((n) => /^index\..*\.data$/.test(n)));
    const data = readFileSync(data_file);
    data.fill(0x55, Number(start) + 8, Number(end));
    writeFileSync(data_file, data);
    damaged_server = await serve(work);
    // A browser of its own: a second tab would hide the first, whose frames the others count.
    own_browser = await browser.launch();
    const damaged = await own_browser.new_page();
    await damaged.open(damaged_server.url);
    assert.ok(await start_play(damaged), `no frame drawn; console:\n${damaged.console.join('\n')}`);
    assert.ok(await damaged.printed(/^WARNING: Unable to load image IMG\/Shield\.png /),
              damaged.console.join('\n'));
  } finally {
    await own_browser?.close();
    await damaged_server?.close();
    rmSync(work, { recursive: true, force: true });
  }
});

test('the mixer answers with the channels it reserved', async () => {
  assert.ok(await tab.printed('DEBUG:  Reserved 4 of 4 sound channels requested'),
            tab.console.join('\n'));
});

// SDL 1.2 shows a frame when the game flips it. The game draws each frame in the screen's
// memory, and the page's canvas gets what changed of it, in one call, at the flip: no blit,
// clear or fill reaches the canvas in between, and between flips the canvas shows the screen.
test('each frame reaches the page\'s canvas in one call at the flip, and nothing else does', async () => {
  const { frames, ...calls } =
      await growth('({ frames: vexlorn_page.frames, ...window.screen_calls })', 500);
  assert.ok(frames > 0, 'no frame ran');
  const { putImageData, ...others } = calls;
  assert.ok(putImageData >= 1 && putImageData <= frames,
            `${putImageData} calls of putImageData over ${frames} frames`);
  assert.deepEqual(others, Object.fromEntries(Object.keys(others).map((name) => [name, 0])),
                   `over ${frames} frames`);
  const opaque = await tab.evaluate(`canvas.getContext('2d').getContextAttributes().alpha === false`);
  assert.equal(opaque, true);
});

test('between flips the canvas shows the screen\'s memory, opaque', async () => {
  const compare = `(() => {
    const s = SDL.surfaces[SDL.screen];
    const shown = canvas.getContext('2d').getImageData(0, 0, s.width, s.height).data;
    const memory = HEAPU8.subarray(s.buffer, s.buffer + s.width * s.height * 4);
    let differing = 0;
    let first = '';
    for (let i = 0; i < shown.length; i += 4) {
      if (shown[i] !== memory[i] || shown[i + 1] !== memory[i + 1] ||
          shown[i + 2] !== memory[i + 2] || shown[i + 3] !== 255) {
        if (differing++ === 0) first = 'at pixel ' + i / 4 + ': ' + shown.subarray(i, i + 4);
      }
    }
    return { frame: vexlorn_page.frames, differing, first };
  })()`;
  const frames = new Set();
  for (let sample = 0; sample < 12; sample += 1) {
    await tab.run_for(60 + 17 * sample);
    const { frame, differing, first } = await tab.evaluate(compare);
    frames.add(frame);
    assert.equal(differing, 0, `frame ${frame}: ${differing} pixels differ, first ${first}`);
  }
  assert.ok(frames.size > 6, `only frames ${[...frames]}`);
});
