// field.mjs: where the play field's pieces stand at 400 x 300, and the canvas reads the browser
// tests share.
import { after, before } from 'node:test';

import { browser, pixel, serve } from '../../web/chromium.mjs';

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

// Serves the page's folder and starts a browser before a file's tests, and stops both after
// them; the returned object holds the two once they run.
export function served(dir, ...launch_args) {
  const site = { server: null, chromium: null };
  before(async () => {
    site.server = await serve(dir);
    site.chromium = await browser.launch(...launch_args);
  });
  after(async () => {
    await site.chromium?.close();
    await site.server?.close();
  });
  return site;
}
