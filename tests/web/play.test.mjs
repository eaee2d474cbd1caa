// play.test.mjs: the browser build played in headless Chromium: its first frame against the
// desktop game's, the files it asks for, the frame statistics, the keys, a kill, a hole in a
// bunker, and Escape. The game's clock is Chromium's virtual time, so play takes no real time.
// The game's own rules (game over and the replay among them) are the replays' and the unit
// tests'; the page's layout at every size is touch.test.mjs's.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, symlinkSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { test } from 'node:test';

import { pixel, start_play, until_true } from './chromium.mjs';
import { base_x, bunker_h, bunker_y, is_black, lit_above_base, served,
         start_game as start_game_in } from './field.mjs';

const web_dir = path.resolve(process.env.WEB_DIR);
const game_dir = path.resolve(process.env.GAME_DIR);
const first_frame_tool = path.resolve(process.env.FIRST_FRAME);

// The play field's layout, as the game draws it at 400 x 300.
const first_bunker_x = 45;
const bunker_w = 36;
const score_box = { x: 320, y: 285, w: 80, h: 15 };

// The page keeps its first frame when the game flips it, before anything else can run.
const keep_first_frame = `
  window.addEventListener('vexlorn-first-frame', () => {
    const c = document.getElementById('canvas');
    window.first_frame = c.getContext('2d').getImageData(0, 0, c.width, c.height);
  });`;

const site = served(web_dir);

function start_game() {
  return start_game_in(site, keep_first_frame);
}

function lit_in(shot, box) {
  let count = 0;
  for (let y = box.y; y < box.y + box.h; ++y) {
    for (let x = box.x; x < box.x + box.w; ++x) {
      count += is_black(shot, x, y) ? 0 : 1;
    }
  }
  return count;
}

function inside(box, x, y) {
  return x >= box.x && x < box.x + box.w && y >= box.y && y < box.y + box.h;
}

// The right end of the score text: its last lit column.
function score_text_end(shot) {
  for (let x = score_box.x + score_box.w - 1; x >= score_box.x; --x) {
    for (let y = score_box.y; y < score_box.y + score_box.h; ++y) {
      if (!is_black(shot, x, y)) {
        return x;
      }
    }
  }
  return -1;
}

function desktop_first_frame() {
  const work = mkdtempSync(path.join(os.tmpdir(), 'vexlorn-first-frame-'));
  try {
    for (const name of ['IMG', 'SFX', 'Aaargh.ttf']) {
      symlinkSync(path.join(game_dir, name), path.join(work, name));
    }
    execFileSync(first_frame_tool, ['first.ppm'], { cwd: work, stdio: 'ignore' });
    const ppm = readFileSync(path.join(work, 'first.ppm'));
    const [magic, width, height, max] = ppm.subarray(0, 20).toString('latin1').split(/\s+/);
    assert.equal(magic, 'P6');
    assert.equal(max, '255');
    const header = `P6\n${width} ${height}\n255\n`.length;
    const rgb = ppm.subarray(header);
    const rgba = Buffer.alloc(width * height * 4);
    for (let i = 0; i < width * height; ++i) {
      rgb.copy(rgba, i * 4, i * 3, i * 3 + 3);
      rgba[i * 4 + 3] = 255;
    }
    return { width: Number(width), height: Number(height), rgba };
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
}

test('the first frame matches the desktop game\'s pixel for pixel, the score text aside', async () => {
  const desktop = desktop_first_frame();
  const p = await start_game();
  const value = await p.evaluate(`(() => {
    const f = window.first_frame;
    let s = '';
    for (let i = 0; i < f.data.length; i += 0x8000) {
      s += String.fromCharCode.apply(null, f.data.subarray(i, i + 0x8000));
    }
    return { width: f.width, height: f.height, rgba: btoa(s) };
  })()`);
  const web = { width: value.width, height: value.height, rgba: Buffer.from(value.rgba, 'base64') };
  assert.deepEqual([web.width, web.height], [desktop.width, desktop.height]);
  // A field with the formation, the bunkers, the ground and the base on it.
  assert.ok(lit_in(desktop, { x: 0, y: 0, w: 400, h: 300 }) > 5000);
  const differing = [];
  for (let y = 0; y < web.height; ++y) {
    for (let x = 0; x < web.width; ++x) {
      if (inside(score_box, x, y)) {
        continue;
      }
      const a = pixel(web, x, y);
      const b = pixel(desktop, x, y);
      if (a.join() !== b.join()) {
        differing.push(`(${x},${y}) web ${a} desktop ${b}`);
      }
    }
  }
  assert.deepEqual(differing.slice(0, 10), [], `${differing.length} pixels differ`);
  // The score is there, drawn with the page's copy of the game's font.
  assert.ok(lit_in(web, score_box) > 20);
  assert.equal(await p.evaluate('document.fonts.check(\'12px "Aaargh.ttf"\')'), true);
});

test('the page asks for nothing but its own files from the test\'s server', async () => {
  const p = await site.chromium.new_page();
  const requested = [];
  p.page.on('request', (request) => requested.push(request.url()));
  await p.open(site.server.url);
  assert.ok(await start_play(p));
  await p.run_for(1000);
  const files = requested.map((url) => (url.startsWith(site.server.url) ? url.slice(site.server.url.length) : url));
  const names = await p.evaluate(`Object.values(JSON.parse(document.getElementById('build').textContent)
    .files).map(([name]) => name)`);
  assert.equal(names.length, 4);
  for (const file of ['', ...names]) {
    assert.ok(files.includes(file), `${file || 'the page'} not asked for: ${files}`);
  }
  // The images are decoded through in-memory blob addresses of the page's own origin.
  const own = (url) => url.startsWith(site.server.url) || url.startsWith(`blob:${site.server.url}`);
  assert.deepEqual(requested.filter((url) => !own(url)), []);
});

test('the game has the keys at once, and they do not scroll the page', async () => {
  const p = await start_game();
  assert.equal(await p.evaluate('document.activeElement.id'), 'canvas');
  await p.evaluate(`window.kept = [];
    window.addEventListener('keydown', (e) => window.kept.push(e.defaultPrevented));`);
  for (const key of ['Left', 'Right', 'Up', 'Space']) {
    await p.key_down(key);
    await p.key_up(key);
  }
  assert.deepEqual(await p.evaluate('window.kept'), [true, true, true, true]);
});

test('the caption carries the frame statistics at 60 of 60, and the tab says Vexlorn', async () => {
  const p = await start_game();
  await p.run_for(3500);
  assert.match(await p.evaluate('vexlorn_page.caption'),
               /^Vexlorn - 60\/60 fps - \d+ms \d+ms \d+\.\d+ms$/);
  assert.equal(await p.title(), 'Vexlorn');
});

test('the arrow keys move the base and the fire key shoots', async () => {
  const p = await start_game();
  await p.run_for(100);
  const start = base_x(await p.canvas());
  await p.hold('Right', 500);
  const right = base_x(await p.canvas());
  assert.ok(right >= start + 60, `base from ${start} to ${right} after holding Right`);
  await p.hold('Left', 250);
  const left = base_x(await p.canvas());
  assert.ok(left <= right - 30, `base from ${right} to ${left} after holding Left`);

  // The shot rises in the base's middle column, between the base and the bunkers' row.
  assert.equal(lit_above_base(await p.canvas(), left), 0);
  // Three or four frames: the shot has left the base and not yet reached the bunkers' row.
  await p.key_down('Space');
  await p.run_for(60);
  assert.ok(lit_above_base(await p.canvas(), left) > 0, 'no shot above the base');
  await p.key_up('Space');
});

test('a kill raises the score', async () => {
  const p = await start_game();
  const before = score_text_end(await p.canvas());
  // From its starting place the base fires up the gap left of the first bunker, into the
  // formation's first column.
  await p.hold('Space', 1500);
  await p.run_for(200);
  const after = score_text_end(await p.canvas());
  assert.ok(after > before, `score text ends at ${after}, ended at ${before}`);
});

test('a shot leaves a hole in a bunker', async () => {
  const p = await start_game();
  // Under the first bunker's middle.
  await p.hold('Right', 100);
  const shot = await p.canvas();
  const column = base_x(shot) + 12;
  assert.ok(column > first_bunker_x + 4 && column < first_bunker_x + bunker_w - 4);
  const solid_near_shot = (s) => {
    let solid = 0;
    for (let y = bunker_y; y < bunker_y + bunker_h; ++y) {
      for (let x = column - 3; x <= column + 3; ++x) {
        solid += is_black(s, x, y) ? 0 : 1;
      }
    }
    return solid;
  };
  const solid_before = solid_near_shot(shot);
  // Held for several frames: a press shorter than a frame can fall between the game's two
  // reads of the keyboard, and a busy machine stretches the time between frames.
  await p.key_down('Space');
  await p.run_for(100);
  await p.key_up('Space');
  // Past the burst's 200 ms, so only the hole is left.
  await p.run_for(400);
  const solid_after = solid_near_shot(await p.canvas());
  assert.ok(solid_after < solid_before, `bunker pixels near the shot: ${solid_before} then ${solid_after}`);
});

test('Escape ends the game as on the desktop, and the page says so over a hidden canvas', async () => {
  const p = await start_game();
  await p.key_down('Escape');
  await p.run_for(50);
  await p.key_up('Escape');
  await p.run_for(50);
  // Hidden for real: no box on the page, whatever the page's own rules for the canvas say.
  const shown = await p.evaluate(`(() => {
    const r = canvas.getBoundingClientRect();
    const box = document.getElementById('screen');
    return { hidden: canvas.hidden, display: getComputedStyle(canvas).display, area: r.width * r.height,
             screen: box.checkVisibility() ? box.innerText : '' };
  })()`);
  assert.deepEqual([shown.hidden, shown.display, shown.area], [true, 'none', 0]);
  assert.match(shown.screen, /Vexlorn has quit/);
  assert.ok(await p.printed('DEBUG:  Escape Key Exit Command Received '), p.console.join('\n'));
  assert.ok(await p.printed('DEBUG:  Libraries Cleaned Up, Exiting Program '));
});

// Every timer the page sets, from before its scripts run.
const count_timers = `
  window.timers_set = 0;
  {
    const set = window.setTimeout;
    window.setTimeout = function(...args) {
      window.timers_set += 1;
      return set.apply(this, args);
    };
  }`;

test('frames paced by the display keep one fallback timer, not one a frame', async () => {
  const p = await site.chromium.new_page();
  // On the machine's own clock, where the display's frames pace the game.
  await p.open_live(site.server.url, count_timers);
  assert.ok(await until_true(p, `window.vexlorn_page !== undefined && vexlorn_page.state === 'ready'`, 120000));
  await p.key_down('Enter');
  await p.key_up('Enter');
  assert.ok(await until_true(p, 'vexlorn_page.frames > 30', 60000), 'no play');
  const counts = '[vexlorn_page.frames, window.timers_set, Module.vexlorn_clock.by_display]';
  const before = await p.evaluate(counts);
  await until_true(p, `vexlorn_page.frames > ${before[0] + 120}`, 60000);
  const after = await p.evaluate(counts);
  const [frames, timers] = [after[0] - before[0], after[1] - before[1]];
  assert.equal(after[2], true, 'the display does not pace the game');
  assert.ok(frames >= 120, `${frames} frames`);
  // The fallback is set again at most every 100 ms: 6 frames at 60 a second.
  assert.ok(timers <= frames / 4, `${timers} timers set in ${frames} frames`);
});
