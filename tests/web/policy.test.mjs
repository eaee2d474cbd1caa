// policy.test.mjs: the page brings its own Content-Security-Policy, with no inline script or
// style to allow, and plays when a host sends that same policy as a header.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { browser, start_play } from './chromium.mjs';
import { host } from './hosts.mjs';

const web_dir = path.resolve(process.env.WEB_DIR);
const page = readFileSync(path.join(web_dir, 'index.html'), 'utf8');
const policy = /<meta http-equiv="Content-Security-Policy" content="([^"]+)">/.exec(page)?.[1];

let chromium;
before(async () => {
  chromium = await browser.launch();
});
after(async () => {
  await chromium?.close();
});

test('the page declares a policy without unsafe-inline or unsafe-eval, and has nothing inline', () => {
  assert.ok(policy, 'no policy in the page');
  assert.doesNotMatch(policy, /'unsafe-inline'|'unsafe-eval'/);
  assert.match(policy, /script-src 'self' 'wasm-unsafe-eval'/);
  // Every script is a file of its own or data; no element has a style or an event attribute.
  for (const [tag] of page.matchAll(/<script[^>]*>/g)) {
    assert.match(tag, /\bsrc="|type="application\/json"/, tag);
  }
  assert.doesNotMatch(page, /<style|\sstyle=|\son[a-z]+=/);
});

test('the page plays under its own policy sent as a header, and nothing breaks it', async () => {
  const site = await host({ dir: web_dir, headers: { 'Content-Security-Policy': policy } });
  const p = await chromium.new_page();
  try {
    await p.open(site.url, `window.violations = [];
      document.addEventListener('securitypolicyviolation',
        (e) => window.violations.push(e.violatedDirective + ' ' + e.blockedURI));`);
    assert.ok(await start_play(p), `no frame; console:\n${p.console.join('\n')}`);
    await p.run_for(1000);
    assert.ok(await p.evaluate('vexlorn_page.frames') > 30);
    assert.deepEqual(await p.evaluate('window.violations'), []);
  } finally {
    await p.page.close();
    await site.close();
  }
});
