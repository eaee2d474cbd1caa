// field.mjs: where the play field's pieces stand at 400 x 300, and the canvas reads the browser
// tests share.
import assert from 'node:assert/strict';
import { after, afterEach, before } from 'node:test';

import { browser, pixel, serve, start_play } from './chromium.mjs';

export const base_y = 261;
export const base_h = 16;
export const bunker_y = 220;
export const bunker_h = 26;

export function is_black(shot, x, y) {
  const [r, g, b] = pixel(shot, x, y);
  return r === 0 && g === 0 && b === 0;
}

// The base's left edge: the first lit column of the base's rows above the spare-life icons.
export function base_x(shot) {
  for (let x = 0; x < shot.width; ++x) {
    for (let y = base_y; y < base_y + base_h; ++y) {
      if (!is_black(shot, x, y)) {
        return x;
      }
    }
  }
  return -1;
}

// Lit pixels in the middle column of a base whose left edge is `x`, between the base and the
// bunkers' row: the player's shot.
export function lit_above_base(shot, x) {
  let lit = 0;
  for (let y = bunker_y + bunker_h; y < base_y; ++y) {
    lit += is_black(shot, x + 12, y) ? 0 : 1;
  }
  return lit;
}

// A new tab of the served page (with `before_load` run in each document first), the game
// started by a key as a player starts it, and left to run its first quarter second: the base
// may not fire in the first 200 ms of the game.
export async function start_game(site, before_load = '') {
  const p = await site.chromium.new_page();
  await p.open(site.server.url, before_load);
  assert.ok(await start_play(p),
            `no frame drawn; console:\n${p.console.join('\n')}\n${p.errors.join('\n')}`);
  await p.run_for(250);
  return p;
}

// Serves the page's folder and starts a browser before a file's tests, and stops both after
// them; the returned object holds the two once they run.
export function served(dir, ...launch_args) {
  const site = { server: null, chromium: null };
  before(async () => {
    site.server = await serve(dir);
    site.chromium = await browser.launch(...launch_args);
  });
  // A test's tabs end with it. A tab left open on its stopped virtual clock keeps what it had
  // begun: a save of the settings holds its IndexedDB transaction open, and the next tab's
  // reading of the stored settings waited for it until Chromium gave up on it, a minute later.
  afterEach(async () => {
    for (const tab of (await site.chromium?.puppeteer.pages()) ?? []) {
      if (tab.url() !== 'about:blank') {
        await tab.close().catch(() => {});
      }
    }
  });
  after(async () => {
    await site.chromium?.close();
    await site.server?.close();
  });
  return site;
}
