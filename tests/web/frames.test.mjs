// frames.test.mjs: the browser build draws the desktop's game frame for frame. The scripted game
// of tests/replay/frames/ is played in the page with the same keys, clock and random numbers as
// the desktop's replay (test replay.frames), each flipped frame is hashed as the replay hashes
// it, and every hash must be the one the desktop builds draw. Left out of the hash, as there:
// the text the browser draws with its own font (the score box, and the game-over panel's two
// lines on the game-over screen).
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { until_ready } from './chromium.mjs';
import { served } from './field.mjs';

const web_dir = path.resolve(process.env.WEB_DIR);
const frames_dir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../replay/frames');

// The replay's script: "frames N" and "hold FROM_MS TO_MS KEY...".
function read_script(file) {
  const script = { frames: 0, holds: [] };
  for (const line of readFileSync(file, 'utf8').split('\n')) {
    const [verb, ...words] = line.trim().split(/\s+/);
    if (verb === 'frames') {
      script.frames = Number(words[0]);
    } else if (verb === 'hold') {
      script.holds.push({ from: Number(words[0]), to: Number(words[1]), keys: words.slice(2) });
    }
  }
  return script;
}

// Runs in the page before the game starts. The game's clock is the page clock's virtual one,
// moved only by the game's waits; after each wait the keys the script holds at that time are
// pressed and let go as key events, which the game takes at its next event drain, as the
// replay's keys are. Each flip hashes the screen's memory.
function player(holds, wanted) {
  /* global window, document, KeyboardEvent, SDL, HEAPU8, HEAP32, Module */
  const names = {
    left: ['ArrowLeft', 'ArrowLeft', 37], right: ['ArrowRight', 'ArrowRight', 39],
    up: ['ArrowUp', 'ArrowUp', 38], space: [' ', 'Space', 32],
    a: ['a', 'KeyA', 65], d: ['d', 'KeyD', 68], w: ['w', 'KeyW', 87],
  };
  const record = { hashes: [], game_over_flips: [], last_game_over: false };
  window.vexlorn_frames = record;
  let held = new Set();
  function send(type, name) {
    const [key, code, key_code] = names[name];
    const event = new KeyboardEvent(type, { key, code, bubbles: true, cancelable: true });
    Object.defineProperty(event, 'keyCode', { get: () => key_code });
    Object.defineProperty(event, 'which', { get: () => key_code });
    document.dispatchEvent(event);
  }
  function apply_keys(now) {
    const wanted_keys = new Set();
    for (const h of holds) {
      if (now >= h.from && now < h.to) {
        h.keys.forEach((k) => wanted_keys.add(k));
      }
    }
    held.forEach((k) => wanted_keys.has(k) || send('keyup', k));
    wanted_keys.forEach((k) => held.has(k) || send('keydown', k));
    held = wanted_keys;
  }
  // As tests/replay/replay.cpp hashes a frame.
  const score_box = [320, 285, 80, 15];
  const panel = [50, 100, 300, 200];
  const panel_text = [50, 100, 300, 50];
  const holds_box = (b, x, y) => x >= b[0] && x < b[0] + b[2] && y >= b[1] && y < b[1] + b[3];
  function hash_screen() {
    const screen = SDL.surfaces[SDL.screen];
    const memory = HEAPU8;
    const format = HEAP32[(SDL.screen + 4) >> 2];
    const byte_of = (mask) => (31 - Math.clz32(mask & -mask)) >> 3;
    const [r, g, b] = [3, 4, 5].map((field) => byte_of(HEAP32[(format >> 2) + field]));
    const { width, height, buffer } = screen;
    const lit = (x, y) => {
      const i = buffer + (y * width + x) * 4;
      return memory[i + r] !== 0 || memory[i + g] !== 0 || memory[i + b] !== 0;
    };
    let game_over_screen = true;
    for (let y = 0; y < height && game_over_screen; ++y) {
      for (let x = 0; x < width; ++x) {
        if (!holds_box(panel, x, y) && lit(x, y)) {
          game_over_screen = false;
          break;
        }
      }
    }
    let hash = 2166136261;
    for (let y = 0; y < height; ++y) {
      for (let x = 0; x < width; ++x) {
        if (holds_box(score_box, x, y) || (game_over_screen && holds_box(panel_text, x, y))) {
          continue;
        }
        const i = buffer + (y * width + x) * 4;
        hash = Math.imul(hash ^ memory[i + r], 16777619);
        hash = Math.imul(hash ^ memory[i + g], 16777619);
        hash = Math.imul(hash ^ memory[i + b], 16777619);
      }
    }
    if (game_over_screen && !record.last_game_over) {
      record.game_over_flips.push(record.hashes.length);
    }
    record.last_game_over = game_over_screen;
    record.hashes.push((hash >>> 0).toString(16).padStart(8, '0'));
  }
  const clock = Module.vexlorn_clock;
  clock.virtual_ms = 0;
  clock.after_wait = apply_keys;
  const on_flip = Module.onFlip;
  Module.onFlip = function () {
    if (record.hashes.length < wanted) {
      hash_screen();
    }
    return on_flip.apply(this, arguments);
  };
}

const site = served(web_dir);

test('the scripted game hashes every frame as the desktop builds draw it', async () => {
  const script = read_script(path.join(frames_dir, 'every_build.txt'));
  const expected = readFileSync(path.join(frames_dir, 'every_build.hashes'), 'utf8').trim().split('\n');
  assert.equal(expected.length, script.frames);
  assert.ok(script.frames >= 6000);

  const p = await site.chromium.new_page();
  await p.open(site.server.url);
  assert.ok(await until_ready(p), `the page did not get ready: ${p.errors.join('\n')}`);
  await p.evaluate(`(${player.toString()})(${JSON.stringify(script.holds)}, ${script.frames})`);
  await p.key_down('Enter');
  await p.key_up('Enter');
  // A frame is 16 or 17 ms of the game's clock, and the page's timers wait as long.
  const done = await p.run_until(`vexlorn_frames.hashes.length >= ${script.frames}`,
                                 script.frames * 20, 2000);
  const { hashes, game_over_flips } = await p.evaluate('vexlorn_frames');
  assert.ok(done, `${hashes.length} of ${script.frames} frames drawn; ${p.errors.join('\n')}`);
  const differing = [];
  for (let i = 0; i < expected.length; ++i) {
    if (hashes[i] !== expected[i]) {
      differing.push(i);
    }
  }
  assert.deepEqual(differing.slice(0, 10), [],
                   `${differing.length} of ${expected.length} frames differ from the desktop's`);
  // The game holds game-over screens and the replays after them.
  assert.ok(game_over_flips.length >= 1, 'no game-over screen');
});
