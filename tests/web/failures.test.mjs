// failures.test.mjs: a start that cannot succeed ends in one message that says what failed and
// stays; storage that refuses the page does not stop the game; a sandboxed frame plays or says
// why it cannot. The pages run on the machine's own clock: a failure needs no game time.
import assert from 'node:assert/strict';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { browser, start_play, until_true } from './chromium.mjs';
import { host } from './hosts.mjs';

const web_dir = path.resolve(process.env.WEB_DIR);

let chromium;
before(async () => {
  chromium = await browser.launch();
});
after(async () => {
  await chromium?.close();
});


// What the player sees: the failed state's message if it shows, the start screen's otherwise.
const seen = `({
  state: vexlorn_page.state,
  failed: document.getElementById('failed').checkVisibility() ?
    document.getElementById('failed').innerText : null,
  screen: document.getElementById('screen').checkVisibility(),
})`;

test('a start that cannot succeed ends in one message that says what failed, and it stays', async () => {
  const not_found = { status: 404, type: 'text/plain', body: 'Not found' };
  const web_page = { status: 200, type: 'text/html', body: '<!doctype html><title>Oops</title><p>No such page</p>' };
  const cases = [
    { name: 'a missing wasm', answers: { 'index.wasm': not_found },
      says: /index\.[0-9a-f]{12}\.wasm could not be downloaded \(404/ },
    { name: 'a web page for the data', answers: { 'index.data': web_page },
      says: /index\.[0-9a-f]{12}\.data came back as \d+ bytes of text\/html/ },
    { name: 'a web page for the game script', answers: { 'index.js': web_page },
      says: /could not start: the page met an error/ },
    { name: 'no WebAssembly', before_load: 'delete window.WebAssembly;',
      says: /does not run WebAssembly/ },
    { name: 'the runtime stopping',
      before_load: `WebAssembly.instantiate = () => Promise.reject(new Error('refused'));`,
      says: /the game stopped/ },
  ];
  for (const c of cases) {
    const site = await host({ dir: web_dir, answers: c.answers ?? {} });
    const p = await chromium.new_page();
    try {
      await p.open_live(site.url, c.before_load ?? '');
      assert.ok(await until_true(p, `window.vexlorn_page?.state === 'failed'`, 60000),
                `${c.name}: no failed state; console:\n${p.console.join('\n')}`);
      const first = await p.evaluate(seen);
      assert.match(first.failed ?? '', c.says, c.name);
      assert.match(first.failed, /Reload|browser/, `${c.name}: nothing to try`);
      assert.equal(first.screen, false, `${c.name}: the start screen still shows`);
      // The rest of the download, a key and a tap change nothing.
      await p.page.keyboard.press('Enter');
      await p.page.mouse.click(200, 200);
      await new Promise((resolve) => setTimeout(resolve, 1000));
      assert.deepEqual(await p.evaluate(seen), first, c.name);
    } finally {
      await p.page.close();
      await site.close();
    }
  }
});

test('storage that throws at every touch keeps the settings for the visit, and the game plays', async () => {
  const site = await host({ dir: web_dir });
  const p = await chromium.new_page();
  try {
    await p.open(site.url, `for (const name of ['indexedDB', 'localStorage', 'sessionStorage']) {
      Object.defineProperty(window, name, { get() { throw new DOMException('refused', 'SecurityError'); } });
    }`);
    assert.ok(await start_play(p), `no frame; console:\n${p.console.join('\n')}`);
    await p.run_for(500);
    assert.equal(await p.evaluate('vexlorn_page.state'), 'playing');
    assert.ok(p.console.some((line) => line.startsWith('settings: kept for this visit only (the browser refuses IndexedDB')),
              p.console.join('\n'));
  } finally {
    await p.page.close();
    await site.close();
  }
});

test('in a sandboxed frame the page either plays or says why it cannot', async () => {
  const site = await host({ dir: web_dir });
  const p = await chromium.new_page();
  try {
    await p.open_live(`${site.url}index.html`);
    await p.evaluate(`(() => {
      const frame = document.createElement('iframe');
      frame.setAttribute('sandbox', 'allow-scripts');
      frame.width = 640;
      frame.height = 480;
      frame.src = 'index.html';
      document.body.appendChild(frame);
    })()`);
    let frame;
    for (let waited = 0; waited < 20000 && !frame; waited += 100) {
      frame = p.page.frames().find((f) => f !== p.page.mainFrame() && f.url().endsWith('index.html'));
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
    assert.ok(frame, 'no frame');
    const settled = `window.vexlorn_page !== undefined &&
                     (vexlorn_page.state === 'ready' || vexlorn_page.state === 'failed')`;
    let state = null;
    for (let waited = 0; waited < 60000 && state === null; waited += 100) {
      state = await frame.evaluate(`${settled} ? vexlorn_page.state : null`).catch(() => null);
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
    assert.ok(state !== null, 'the frame neither got ready nor failed');
    if (state === 'failed') {
      assert.match(await frame.evaluate(`document.getElementById('failed').innerText`),
                   /could not start: .+ sandboxed without allow-same-origin[^]*tab of its own/);
    } else {
      assert.equal(await frame.evaluate(`document.getElementById('screen').checkVisibility()`), true);
    }
  } finally {
    await p.page.close();
    await site.close();
  }
});
