// accessibility.test.mjs: axe-core, pinned in package-lock.json, run in the page on each of its
// screens (start, play, paused, quit), on a desktop window and on a phone held either way.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { test } from 'node:test';

import { until_ready } from './chromium.mjs';
import { served } from './field.mjs';

const web_dir = path.resolve(process.env.WEB_DIR);
const axe_source = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');

const site = served(web_dir, null, { sound_locked: true });

// Every rule axe has for the standard's levels A and AA and its best practices; the
// violations as "rule: the elements".
async function violations(p) {
  await p.send('Emulation.setVirtualTimePolicy', { policy: 'advance' });
  try {
    const found = await p.evaluate(`(async () => {
      if (!window.axe) {
        (0, eval)(${JSON.stringify(axe_source)});
      }
      const result = await axe.run(document, { resultTypes: ['violations'] });
      return result.violations.map((v) => v.id + ': ' + v.nodes.map((n) => n.target.join(' ')).join(', '));
    })()`);
    return found;
  } finally {
    await p.send('Emulation.setVirtualTimePolicy', { policy: 'pause' });
  }
}

async function key(p, name) {
  await p.key_down(name);
  await p.run_for(50);
  await p.key_up(name);
  await p.run_for(50);
}

const screens = [
  ['1280 x 800', { width: 1280, height: 800, deviceScaleFactor: 1, mobile: false }],
  ['390 x 844', { width: 390, height: 844, deviceScaleFactor: 3, mobile: true }],
  ['844 x 390', { width: 844, height: 390, deviceScaleFactor: 3, mobile: true }],
];

for (const [name, metrics] of screens) {
  test(`no violation on the start screen, in play, paused or after quitting, at ${name}`, async () => {
    const p = await site.chromium.new_page();
    await p.send('Emulation.setDeviceMetricsOverride', metrics);
    if (metrics.mobile) {
      await p.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
    }
    await p.open(site.server.url);
    assert.ok(await until_ready(p), `${name}: the start screen did not come`);
    const found = { start: await violations(p) };
    await key(p, 'Enter');
    assert.ok(await p.first_frame(), `${name}: no frame`);
    await p.run_for(500);
    found.play = await violations(p);
    await p.evaluate(`window.dispatchEvent(new Event('blur'))`);
    await p.run_for(100);
    assert.equal(await p.evaluate('vexlorn_page.state'), 'paused', name);
    found.paused = await violations(p);
    await key(p, 'Enter');
    await key(p, 'Escape');
    assert.ok(await p.run_until(`vexlorn_page.state === 'quit'`, 2000, 50), `${name}: Escape did not quit`);
    found.quit = await violations(p);
    assert.deepEqual(found, { start: [], play: [], paused: [], quit: [] }, name);
  });
}
