// mends.test.mjs: what web/sdl_mends.js restores of SDL 1.2 where no play test would notice
// its loss: the screen is opaque, a converted copy holds its picture in its pixel memory, a
// fill of a surface without alpha is opaque, and the mixer says how many channels it reserved;
// and the surfaces read back have contexts made for it, the screen's is opaque and cleared
// once a frame, and blits from unchanged sheets draw from bitmaps of them.
import assert from 'node:assert/strict';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { browser, serve, start_play } from './chromium.mjs';
import { bunker_h, bunker_y } from './field.mjs';

const web_dir = path.resolve(process.env.WEB_DIR);

let server;
let chromium;
let tab;

// The page keeps its first frame when the game flips it, before any bullet flies, and counts
// the calls that paint the whole of its canvas.
const probes = `
  window.addEventListener('vexlorn-first-frame', () => {
    const c = document.getElementById('canvas');
    window.first_frame = c.getContext('2d').getImageData(0, 0, c.width, c.height);
  });
  window.screen_blits = { bitmap: 0, canvas: 0 };
  const draw_image = CanvasRenderingContext2D.prototype.drawImage;
  CanvasRenderingContext2D.prototype.drawImage = function (source, ...rest) {
    if (this.canvas.id === 'canvas') {
      window.screen_blits[source instanceof ImageBitmap ? 'bitmap' : 'canvas'] += 1;
    }
    return draw_image.call(this, source, ...rest);
  };
  window.whole_canvas = { clearRect: 0, fillRect: 0 };
  for (const name of ['clearRect', 'fillRect']) {
    const own = CanvasRenderingContext2D.prototype[name];
    CanvasRenderingContext2D.prototype[name] = function (x, y, w, h) {
      const c = this.canvas;
      if (c.id === 'canvas' && x <= 0 && y <= 0 && x + w >= c.width && y + h >= c.height) {
        window.whole_canvas[name] += 1;
      }
      return own.call(this, x, y, w, h);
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

// The game repaints its eroded ground line, a surface without alpha, with a fill of a colour
// whose alpha byte is 0 when a new game starts; SDL 1.2 writes that colour opaque, pixel memory
// included, where the emulation alone blended it over the black and left the ground eroded.
test('a fill writes its colour opaque into a surface without alpha, memory and canvas alike', async () => {
  const filled = await tab.evaluate(`(() => {
    const surf = _SDL_CreateRGBSurface(0, 8, 2, 32, 0, 0, 0, 0);
    const data = SDL.surfaces[surf];
    const bytes = 8 * 2 * 4;
    // Black throughout, as the erosion leaves it, written into the memory under a lock.
    _SDL_LockSurface(surf);
    HEAPU8.fill(0, data.buffer, data.buffer + bytes);
    _SDL_UnlockSurface(surf);
    // The surface's format is the second field of SDL_Surface, after the flags.
    const green = _SDL_MapRGB(HEAP32[(surf + 4) >> 2], 0, 255, 0);
    _SDL_FillRect(surf, 0, green);
    const seen = { memory: Array.from(HEAPU8.subarray(data.buffer, data.buffer + bytes)),
                   canvas: Array.from(data.ctx.getImageData(0, 0, 8, 2).data) };
    _SDL_FreeSurface(surf);
    return seen;
  })()`);
  const opaque_green = Array(16).fill([0, 255, 0, 255]).flat();
  assert.deepEqual(filled.canvas, opaque_green);
  assert.deepEqual(filled.memory, opaque_green);
});

test('the mixer answers with the channels it reserved', async () => {
  assert.ok(await tab.printed('DEBUG:  Reserved 4 of 4 sound channels requested'),
            tab.console.join('\n'));
});

test('every surface the game reads back draws on a context made for reading back', async () => {
  // Locks, loads and fills copy a surface's canvas into its memory; only the page's own canvas,
  // the screen, is never read back by the emulation.
  const contexts = await tab.evaluate(`(() => {
    const found = [];
    for (const key in SDL.surfaces) {
      const s = SDL.surfaces[key];
      if (!s) continue;
      found.push({ source: String(s.source), page: !!s.usePageCanvas,
                   read_back: !!s.ctx.getContextAttributes().willReadFrequently });
    }
    return found;
  })()`);
  assert.ok(contexts.some((c) => c.source === 'copy:load:/IMG/Shield.png'), 'no bunker surface');
  for (const { source, page, read_back } of contexts) {
    assert.equal(read_back, !page, source);
  }
});

// Every frame the game clears the whole screen and then draws its pieces. On the opaque canvas
// that clear is one call that needs no colour; a fill with a colour, or a second clear, would
// paint the whole field again each frame.
test('each frame clears the opaque screen once, with no fill of a colour', async () => {
  const { frames, clearRect, fillRect } =
      await growth('({ frames: vexlorn_page.frames, ...window.whole_canvas })', 500);
  assert.ok(frames > 0, 'no frame ran');
  const opaque = await tab.evaluate(`canvas.getContext('2d').getContextAttributes().alpha === false`);
  assert.deepEqual({ opaque, clears: clearRect, fills: fillRect },
                   { opaque: true, clears: frames, fills: 0 }, `over ${frames} frames`);
});

// The formation, the base and the bunkers are blitted from sheets that seldom change. Once a
// sheet has stayed the same, its blits draw from a bitmap of it; once it changes, the screen
// shows the change at the next frame, never the bitmap of before.
test('blits draw from bitmaps of unchanged sheets, and a changed sheet shows at once', async () => {
  const { bitmap: from_bitmaps, canvas: from_canvases } = await growth('({ ...window.screen_blits })', 500);
  assert.ok(from_bitmaps > 4 * from_canvases,
            `blits from bitmaps ${from_bitmaps}, from canvases ${from_canvases}`);

  // Every bunker's sheet turned magenta where it is solid, through its own context, as any
  // drawing on it goes.
  const magenta_in_bunkers = () => tab.evaluate(`(() => {
    const d = canvas.getContext('2d').getImageData(0, ${bunker_y}, 400, ${bunker_h}).data;
    let found = 0;
    for (let i = 0; i < d.length; i += 4) found += d[i] === 255 && d[i + 1] === 0 && d[i + 2] === 255 ? 1 : 0;
    return found;
  })()`);
  assert.equal(await magenta_in_bunkers(), 0);
  const recoloured = await tab.evaluate(`(() => {
    let sheets = 0;
    for (const key in SDL.surfaces) {
      const s = SDL.surfaces[key];
      if (!s || s.source !== 'copy:load:/IMG/Shield.png') continue;
      s.ctx.save();
      s.ctx.globalCompositeOperation = 'source-atop';
      s.ctx.fillStyle = 'rgb(255,0,255)';
      s.ctx.fillRect(0, 0, s.width, s.height);
      s.ctx.restore();
      sheets += s.vexlorn_bitmap ? 1 : 0;
    }
    return sheets;
  })()`);
  assert.ok(recoloured > 0, 'no bunker was blitted from a bitmap before its change');
  await tab.run_for(50);
  assert.ok(await magenta_in_bunkers() > 200, 'the bunkers were drawn as they were before the change');
});
