// harness.test.mjs: the one piece of the browser tests' client that is their own, the game's
// clock on Chromium's virtual time, fed by hand instead of by a Chromium. A step whose end was
// missed let a test wait out its bound on every step after it, and one never spent let it read
// a page whose time had not run.
import assert from 'node:assert/strict';
import { EventEmitter } from 'node:events';
import { test } from 'node:test';

import { page } from './chromium.mjs';

const expired = 'Emulation.virtualTimeBudgetExpired';

// A tab whose DevTools session answers each virtual-time policy with `answer(policy)`: 'now'
// (the budget runs out before the command is answered), 'later' (after it), or 'never'.
function fake_tab(answer) {
  const session = new EventEmitter();
  session.policies = [];
  session.send = async (method, params) => {
    assert.equal(method, 'Emulation.setVirtualTimePolicy');
    session.policies.push(params.policy);
    const when = answer(params.policy);
    if (when === 'now') {
      session.emit(expired, {});
    } else if (when === 'later') {
      setImmediate(() => session.emit(expired, {}));
    }
    return {};
  };
  const p = new page(new EventEmitter(), session);
  p.step_grace_ms = 50;
  return p;
}

test('a step ends when its budget runs out, even before the command is answered', async () => {
  for (const when of ['now', 'later']) {
    const p = fake_tab(() => when);
    await p.run_for(100);
    await p.run_for(100);
    assert.deepEqual(p.session.policies, ['pauseIfNetworkFetchesPending', 'pauseIfNetworkFetchesPending'], when);
    assert.equal(p.session.listenerCount(expired), 0, when);
  }
});

test('a step held by a fetch that never ends runs on regardless, and so does every later one', async () => {
  const p = fake_tab((policy) => (policy === 'advance' ? 'later' : 'never'));
  await p.run_for(10);
  await p.run_for(10);
  assert.deepEqual(p.session.policies, ['pauseIfNetworkFetchesPending', 'advance', 'advance']);
  assert.equal(p.session.listenerCount(expired), 0);
});

test('a step whose time is never spent fails, naming it, and leaves no waiter behind', async () => {
  const p = fake_tab(() => 'never');
  p.network_wait = false;
  await assert.rejects(p.run_for(10), /^Error: 10 ms of virtual time were not spent in 60 ms$/);
  assert.equal(p.session.listenerCount(expired), 0);
});
