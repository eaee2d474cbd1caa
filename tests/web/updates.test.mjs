// updates.test.mjs: a new version reaches a returning player, whole, whatever cache headers the
// host sends; and a new version that comes in while the old one is open is announced, not
// swapped in. Two builds are published in turn from one address: the built site, and the same
// site with a game script of other content (so other names, and another version).
import assert from 'node:assert/strict';
import { cpSync, mkdtempSync, readFileSync, readdirSync, renameSync, rmSync, writeFileSync } from 'node:fs';
import { createHash } from 'node:crypto';
import os from 'node:os';
import path from 'node:path';
import { after, test } from 'node:test';

import { browser, until_true } from './chromium.mjs';
import { cache_modes, host } from './hosts.mjs';

const web_dir = path.resolve(process.env.WEB_DIR);
const work = mkdtempSync(path.join(os.tmpdir(), 'vexlorn-updates-'));
after(() => rmSync(work, { recursive: true, force: true }));

// A copy of the site whose game script also says which build it is (window.game_build); its
// new name, size and version are written into the page and the worker as the build does.
function build(label) {
  const dir = path.join(work, label);
  cpSync(web_dir, dir, { recursive: true });
  const old_name = readdirSync(dir).find((name) => /^index\.[0-9a-f]{12}\.js$/.test(name));
  const script = Buffer.concat([readFileSync(path.join(dir, old_name)),
                                Buffer.from(`\nwindow.game_build = '${label}';\n`)]);
  const digest = createHash('sha256').update(script).digest('hex');
  const new_name = `index.${digest.slice(0, 12)}.js`;
  writeFileSync(path.join(dir, old_name), script);
  renameSync(path.join(dir, old_name), path.join(dir, new_name));
  let page = readFileSync(path.join(dir, 'index.html'), 'utf8');
  const old_version = /"version":"([0-9a-f]+)"/.exec(page)[1];
  const version = digest.slice(0, 16);
  page = page.replace(`["${old_name}",`, `["${new_name}",`)
    .replace(new RegExp(`"${new_name}",\\d+`), `"${new_name}",${script.length}`)
    .replace(`"version":"${old_version}"`, `"version":"${version}"`);
  writeFileSync(path.join(dir, 'index.html'), page);
  const worker = readFileSync(path.join(dir, 'sw.js'), 'utf8')
    .replace(old_version, version).replace(`"${old_name}"`, `"${new_name}"`);
  writeFileSync(path.join(dir, 'sw.js'), worker);
  return { dir, version };
}
const one = build('one');
const two = build('two');


const ready = `window.vexlorn_page !== undefined && vexlorn_page.state === 'ready' &&
               window.game_build !== undefined`;
// Which build the page is and which build the game is that it runs.
const builds = `[vexlorn_page.version, window.game_build]`;
const worker_kept = `navigator.serviceWorker.getRegistration().then((r) =>
  r !== undefined && r.active !== null && r.active.state === 'activated')`;

// A visit on the machine's own clock: a new tab of the site, until its start screen is up.
async function visit(chromium, url) {
  const p = await chromium.new_page();
  await p.open_live(url);
  assert.ok(await until_true(p, ready, 120000), `no start screen; console:\n${p.console.join('\n')}`);
  return p;
}

test('a new version reaches a returning player whole by the second visit, whatever the host sends', async () => {
  for (const mode of Object.keys(cache_modes)) {
    const chromium = await browser.launch();
    const site = await host({ dir: one.dir, mode });
    try {
      const first = await visit(chromium, site.url);
      assert.deepEqual(await first.evaluate(builds), [one.version, 'one'], mode);
      assert.ok(await until_true(first, worker_kept, 60000), `${mode}: the worker never took over`);
      await first.page.close();
      site.publish(two.dir, Date.UTC(2025, 0, 1));
      const seen = [];
      for (let again = 0; again < 2 && seen.at(-1)?.[1] !== 'two'; ++again) {
        const p = await visit(chromium, site.url);
        seen.push(await p.evaluate(builds));
        await p.page.close();
      }
      for (const pair of seen) {
        assert.ok([[one.version, 'one'], [two.version, 'two']].some((whole) =>
          whole[0] === pair[0] && whole[1] === pair[1]), `${mode}: a mix ${JSON.stringify(pair)}`);
      }
      assert.deepEqual(seen.at(-1), [two.version, 'two'], `${mode}: visits saw ${JSON.stringify(seen)}`);
    } finally {
      await chromium.close();
      await site.close();
    }
  }
});

test('a new version that comes in while the old one is open is announced, and the old plays on', async () => {
  const chromium = await browser.launch();
  const site = await host({ dir: one.dir, mode: 'none' });
  try {
    const p = await visit(chromium, site.url);
    assert.ok(await until_true(p, worker_kept, 60000), 'the worker never took over');
    const notice = `document.getElementById('update').checkVisibility()`;
    assert.equal(await p.evaluate(notice), false);
    await p.evaluate('window.same_page = true');
    site.publish(two.dir, Date.UTC(2027, 0, 1));
    await p.evaluate('navigator.serviceWorker.getRegistration().then((r) => r.update())');
    assert.ok(await until_true(p, notice, 60000), 'no word of the new version');
    assert.match(await p.evaluate(`document.getElementById('update').textContent`), /new version/);
    assert.deepEqual(await p.evaluate(`[window.same_page, ${builds}]`), [true, [one.version, 'one']]);
  } finally {
    await chromium.close();
    await site.close();
  }
});
