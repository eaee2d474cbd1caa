// harness.test.mjs: the browser driver the web tests stand on (web/chromium.mjs), fed by hand
// instead of by a Chromium: every event must reach every waiter for it, and a waiter that gave
// up must not take the event meant for the next one. When either failed, a step of virtual time
// was missed, the test waited out its bound on every step after it, and a whole file ran out of
// time with no word of why.
import assert from 'node:assert/strict';
import { EventEmitter } from 'node:events';
import { PassThrough } from 'node:stream';
import { test } from 'node:test';

import { browser } from '../../web/chromium.mjs';

// A stand-in for Chromium's process: the driver reads its answers from fd 4.
function fake_browser() {
  const child = new EventEmitter();
  child.stdio = [null, null, null, new PassThrough(), new PassThrough()];
  child.stderr = new PassThrough();
  return browser_of(child);
}

function browser_of(child) {
  const b = new browser(child, '/nonexistent', false);
  const write = (message) => new Promise((resolve) => {
    child.stdio[4].write(JSON.stringify(message) + '\0', resolve);
  });
  b.event = (method, sessionId) => write({ method, params: {}, sessionId });
  b.answer = (id, result) => write({ id, result });
  return b;
}

const expired = 'Emulation.virtualTimeBudgetExpired';

test('one event reaches every waiter for it, in the order they came', async () => {
  const b = fake_browser();
  const first = b.wait_for(expired, 'tab');
  const second = b.wait_for(expired, 'tab');
  await b.event(expired, 'tab');
  assert.deepEqual(await Promise.all([first, second]), [{}, {}]);
  assert.equal(b.listeners.length, 0);
});

test('a waiter that gave up leaves the next event to the waiter after it', async () => {
  const b = fake_browser();
  assert.equal(await b.wait_for(expired, 'tab', () => true, 10), null);
  const next = b.wait_for(expired, 'tab', () => true, 5000);
  await b.event(expired, 'tab');
  assert.deepEqual(await next, {});
  assert.equal(b.listeners.length, 0);
});

test('an event of another tab or another name is no answer', async () => {
  const b = fake_browser();
  const waiting = b.wait_for(expired, 'tab', () => true, 200);
  await b.event(expired, 'other tab');
  await b.event('Page.loadEventFired', 'tab');
  assert.equal(await waiting, null);
});

test('a command Chromium never answers fails, naming the command', async () => {
  const b = fake_browser();
  b.command_limit_ms = 50;
  await assert.rejects(b.send('Runtime.evaluate', { expression: '1' }),
                       /^Error: Runtime\.evaluate: no answer from Chromium in 50 ms$/);
  assert.equal(b.pending.size, 0);
});

test('an answer in time resolves the command', async () => {
  const b = fake_browser();
  const sent = b.send('Runtime.evaluate', { expression: '1' });
  b.answer(1, { result: { value: 1 } });
  assert.deepEqual(await sent, { result: { value: 1 } });
  assert.equal(b.pending.size, 0);
});
