// pad.test.mjs: the browser build played with a pad, and a pad as the way into the page. The
// page's navigator.getGamepads is the test's: four slots, empty until the test puts a pad with
// the standard mapping in one, as a browser shows a pad only after a button on it was pressed. The game's clock is Chromium's
// virtual time, and the pad changes only between two runs of it.
import assert from 'node:assert/strict';
import path from 'node:path';
import { test } from 'node:test';

import { start_play, until_ready } from './chromium.mjs';
import { base_x, lit_above_base, served, start_game as start_game_in } from './field.mjs';

const web_dir = path.resolve(process.env.WEB_DIR);

// The standard mapping's buttons the test presses.
const button_a = 0;
const button_start = 9;
const dpad_right = 15;

// Four empty slots; pad_put fills slot 0 with a resting standard pad and announces it (the
// page reads pads only once one is announced), pad_set changes it.
const stub_gamepads = `
  window.test_pads = [null, null, null, null];
  window.pad_put = () => {
    const buttons = [];
    for (let i = 0; i < 17; ++i) {
      buttons.push({ pressed: false, touched: false, value: 0 });
    }
    window.test_pads[0] = {
      id: 'Vexlorn Test Pad (STANDARD GAMEPAD)', index: 0, connected: true,
      mapping: 'standard', timestamp: 1, axes: [0, 0, 0, 0], buttons,
    };
    // As a browser announces a pad it has started to show.
    const connected = new Event('gamepadconnected');
    Object.defineProperty(connected, 'gamepad', { value: window.test_pads[0] });
    window.dispatchEvent(connected);
  };
  window.pad_set = (axis_x, held) => {
    const pad = window.test_pads[0];
    pad.axes[0] = axis_x;
    pad.buttons.forEach((b, i) => {
      b.pressed = held.includes(i);
      b.value = b.pressed ? 1 : 0;
    });
    pad.timestamp += 1;
  };
  Object.defineProperty(Navigator.prototype, 'getGamepads', {
    value: function () { return window.test_pads; }, configurable: true,
  });`;

const site = served(web_dir);

function start_game() {
  return start_game_in(site, stub_gamepads);
}

// Holds the pad at stick `axis_x` with the `held` buttons for `ms` of game time, then lets go.
async function hold_pad(p, axis_x, held, ms) {
  await p.evaluate(`pad_set(${axis_x}, ${JSON.stringify(held)})`);
  await p.run_for(ms);
  await p.evaluate('pad_set(0, [])');
  await p.run_for(20);
}

test('four empty slots are no pad: no warning, and the keys play as before', async () => {
  const p = await start_game();
  const start = base_x(await p.canvas());
  await p.hold('Right', 250);
  assert.ok(base_x(await p.canvas()) >= start + 30, 'the keys no longer move the base');
  const warnings = p.console.filter((line) => line.includes('pad'));
  assert.deepEqual(warnings, []);
  assert.deepEqual(p.errors, []);
});

test('a pad that appears moves the base with its d-pad and stick, and fires', async () => {
  const p = await start_game();
  await p.evaluate('pad_put()');
  await p.run_for(50);
  const start = base_x(await p.canvas());

  await hold_pad(p, 0, [dpad_right], 500);
  const right = base_x(await p.canvas());
  assert.ok(right >= start + 60, `base from ${start} to ${right} on the d-pad's right`);

  // 39% of the way is inside the dead zone; the full way is not.
  await hold_pad(p, -0.39, [], 250);
  assert.equal(base_x(await p.canvas()), right, 'the stick moved the base inside its dead zone');
  await hold_pad(p, -1, [], 250);
  const left = base_x(await p.canvas());
  assert.ok(left <= right - 30, `base from ${right} to ${left} on the stick held left`);

  // Start is no face button: it does not fire.
  await hold_pad(p, 0, [button_start], 100);
  assert.equal(lit_above_base(await p.canvas(), left), 0, 'start fired');

  // Three or four frames: the shot has left the base and not yet reached the bunkers' row.
  await p.evaluate(`pad_set(0, [${button_a}])`);
  await p.run_for(60);
  assert.ok(lit_above_base(await p.canvas(), left) > 0, 'no shot above the base');
  await p.evaluate('pad_set(0, [])');
  assert.deepEqual(p.errors, []);
  assert.ok(!p.console.some((line) => line.includes('cannot be opened')), p.console.join('\n'));
});

// Sound as a browser keeps it by default: locked until a gesture, which a pad button is not.
// Headless Chromium may let sound start without one (and the test's own calls into the page
// count as gestures there), so the page's AudioContext is held to the rule: it resumes only
// inside a real key, click or tap.
const locked = served(web_dir, null, { sound_locked: true });
const sound_rule = `
  let in_gesture = false;
  for (const type of ['keydown', 'mousedown', 'touchend']) {
    window.addEventListener(type, (event) => {
      if (event.isTrusted) {
        in_gesture = true;
        setTimeout(() => { in_gesture = false; }, 0);
      }
    }, true);
  }
  const resume = AudioContext.prototype.resume;
  AudioContext.prototype.resume = function() {
    return in_gesture ? resume.call(this) :
      Promise.reject(new DOMException('no gesture', 'NotAllowedError'));
  };`;

// Every sound source started, with its AudioContext's state at that moment.
const record_sources = `
  window.sources = [];
  for (const kind of [AudioBufferSourceNode, AudioScheduledSourceNode]) {
    const start = kind.prototype.start;
    kind.prototype.start = function(...args) {
      window.sources.push(this.context.state);
      return start.apply(this, args);
    };
  }`;

const pad_line = (which) => `[...document.querySelectorAll('#${which}-text .gamepad-text')]
  .filter((line) => line.checkVisibility()).map((line) => line.innerText).join()`;

test('a pad starts the game in silence, with no sound kept for later, and the next key opens it', async () => {
  const p = await locked.chromium.new_page();
  await p.open(locked.server.url, stub_gamepads + record_sources + sound_rule);
  assert.ok(await until_ready(p));
  assert.equal(await p.evaluate(pad_line('start')), '');
  await p.evaluate('pad_put()');
  await p.run_for(100);
  assert.match(await p.evaluate(pad_line('start')), /Vexlorn Test Pad/);
  await hold_pad(p, 0, [button_a], 100);
  assert.ok(await p.first_frame(), 'the pad did not start the game');
  // Fire held: every shot starts a sound while the sound is still closed.
  await hold_pad(p, 0, [button_a], 1500);
  assert.equal(await p.evaluate('Module.audioContext.state'), 'suspended');
  assert.deepEqual(await p.evaluate(`sources.filter((state) => state !== 'running')`), []);
  await p.key_down('Left');
  await p.key_up('Left');
  await p.run_for(200);
  assert.equal(await p.evaluate('Module.audioContext.state'), 'running');
  await hold_pad(p, 0, [button_a], 500);
  assert.ok(await p.evaluate('sources.length') > 0, 'no sound once the sound was open');
});

test('the pause screen names the pad, and a pad button goes on', async () => {
  const p = await locked.chromium.new_page();
  await p.open(locked.server.url, stub_gamepads);
  assert.ok(await start_play(p));
  await p.evaluate('pad_put()');
  await p.run_for(100);
  await p.evaluate(`window.dispatchEvent(new Event('blur'))`);
  await p.run_for(100);
  assert.equal(await p.evaluate('vexlorn_page.state'), 'paused');
  assert.match(await p.evaluate(pad_line('pause')), /Vexlorn Test Pad/);
  await hold_pad(p, 0, [button_a], 100);
  assert.equal(await p.evaluate('vexlorn_page.state'), 'playing');
});
