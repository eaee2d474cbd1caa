// touch.test.mjs: the page on every screen: a phone held either way with its touch buttons,
// small windows and embeds, large screens, and dense pixels; the game-over hint for a touch
// screen; and the Fullscreen button only where the page may go full screen.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import util from 'node:util';
import vm from 'node:vm';

import { start_play, until_ready } from './chromium.mjs';
import { base_x, served } from './field.mjs';

const web_dir = path.resolve(process.env.WEB_DIR);

const site = served(web_dir, null, { sound_locked: true });

// The page's own layout function, run in Node.
const layout_context = { window: {} };
vm.runInNewContext(readFileSync(new URL('../../web/page/layout.js', import.meta.url), 'utf8'), layout_context);
const place = layout_context.window.vexlorn_layout;

const layout = `(() => {
  const box = (e) => { const r = e.getBoundingClientRect();
                       return { left: r.left, top: r.top, right: r.right, bottom: r.bottom }; };
  return {
    view: { width: innerWidth, height: innerHeight },
    canvas: box(canvas),
    pads: [...document.querySelectorAll('button[aria-label]')]
      .filter((b) => ['Left', 'Right', 'Fire'].includes(b.getAttribute('aria-label')))
      .map((b) => ({ label: b.getAttribute('aria-label'), visible: b.checkVisibility(), ...box(b) })),
    fullscreen: { label: 'Fullscreen', ...box(document.getElementById('fullscreen')) },
  };
})()`;

function overlaps(a, b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Chromium answers a touch only once a frame has been drawn with the clock running, so the
// page's clock runs freely for that moment (a few frames of play).
async function touch(p, type, points) {
  await p.send('Emulation.setVirtualTimePolicy', { policy: 'advance' });
  try {
    await p.send('Input.dispatchTouchEvent', { type, touchPoints: points });
  } finally {
    await p.send('Emulation.setVirtualTimePolicy', { policy: 'pause' });
  }
}

async function phone(width, height) {
  const p = await site.chromium.new_page();
  await p.send('Emulation.setDeviceMetricsOverride', { width, height, deviceScaleFactor: 3, mobile: true });
  await p.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
  await p.open(site.server.url);
  assert.ok(await until_ready(p));
  return p;
}

// How many frames a stretch of the page's clock holds depends on how busy the machine is, so a
// held button is given time in steps until the base is where `arrived` wants it, for at most
// three seconds of play; the base's last place is returned either way.
async function base_after(p, arrived) {
  let x = base_x(await p.canvas());
  for (let spent = 0; spent < 3000 && !arrived(x); spent += 100) {
    await p.run_for(100);
    x = base_x(await p.canvas());
  }
  return x;
}

function centre(pad) {
  return { x: (pad.left + pad.right) / 2, y: (pad.top + pad.bottom) / 2 };
}

test('on a phone three thumb-sized buttons lie beside the field, and they play as the keys do', async () => {
  for (const [width, height] of [[390, 844], [844, 390]]) {
    const name = `${width} x ${height}`;
    const p = await phone(width, height);
    // The start screen speaks of the buttons, which are there already, and of no key; the
    // first tap starts the game and opens the sound.
    const words = await p.evaluate(`document.getElementById('screen').innerText`);
    assert.match(words, /Hold .* to move\s+Hold FIRE to fire\s+tap anywhere to play/, name);
    assert.doesNotMatch(words, /Space|arrows|Escape|key/, name);
    const waiting = await p.evaluate(layout);
    assert.deepEqual(waiting.pads.map((pad) => [pad.label, pad.visible]),
                     [['Left', true], ['Right', true], ['Fire', true]], name);
    assert.deepEqual(await p.evaluate(`[...document.querySelectorAll('.pad')].map((b) => {
      const r = b.getBoundingClientRect();
      return document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2) === b; })`),
                     [true, true, true], `${name}: a button under the start screen`);
    await touch(p, 'touchStart', [{ x: width / 2, y: height / 2 }]);
    await touch(p, 'touchEnd', []);
    assert.ok(await p.first_frame(), `${name}: the tap did not start the game`);
    // The sound is resumed in the tap; the browser tells that it runs a moment later.
    assert.ok(await p.run_until(`SDL.audioContext.state === 'running'`, 500, 50),
              `${name}: the tap did not open the sound`);
    await p.run_for(300);

    const seen = await p.evaluate(layout);
    assert.deepEqual(seen.pads.map((pad) => [pad.label, pad.visible]),
                     [['Left', true], ['Right', true], ['Fire', true]], name);
    // The field across the whole width held upright, the whole height on its side; crisp.
    const c = seen.canvas;
    assert.ok(height > width ? c.right - c.left >= 0.9 * width : c.bottom - c.top >= 0.9 * height,
              `${name}: the field is ${JSON.stringify(c)}`);
    assert.equal(await p.evaluate('getComputedStyle(canvas).imageRendering'), 'pixelated', name);
    for (const pad of [...seen.pads, seen.fullscreen]) {
      assert.ok(pad.left >= 0 && pad.top >= 0 && pad.right <= width && pad.bottom <= height,
                `${name}: ${pad.label} outside the viewport`);
      assert.ok(pad.right - pad.left >= 44 && pad.bottom - pad.top >= 44, `${name}: ${pad.label} too small`);
      assert.ok(!overlaps(pad, seen.canvas), `${name}: ${pad.label} over the field`);
      if (pad === seen.fullscreen) {
        continue;
      }
      if (height > width) {
        assert.ok(pad.top >= seen.canvas.bottom, `${name}: ${pad.label} not below the field`);
      } else {
        assert.ok(pad.right <= seen.canvas.left || pad.left >= seen.canvas.right,
                  `${name}: ${pad.label} not beside the field`);
      }
    }

    // Right and Fire held together move the base right; then holding Left moves it back.
    const left = centre(seen.pads[0]);
    const right = centre(seen.pads[1]);
    const fire_now = centre(seen.pads[2]);
    const start = base_x(await p.canvas());
    await touch(p, 'touchStart', [{ ...right, id: 1 }]);
    await touch(p, 'touchStart', [{ ...right, id: 1 }, { ...fire_now, id: 2 }]);
    const held = await p.evaluate(`[...document.querySelectorAll('.pad.held')].map((b) => b.getAttribute('aria-label'))`);
    const moved_right = await base_after(p, (x) => x >= start + 30);
    await touch(p, 'touchEnd', []);
    assert.deepEqual(held, ['Right', 'Fire'], name);
    assert.ok(moved_right >= start + 30, `${name}: base from ${start} to ${moved_right} holding Right`);
    await touch(p, 'touchStart', [left]);
    const moved_left = await base_after(p, (x) => x <= moved_right - 30);
    await touch(p, 'touchEnd', []);
    assert.ok(moved_left <= moved_right - 30, `${name}: base from ${moved_right} to ${moved_left} holding Left`);
    assert.equal(await p.evaluate('[...document.querySelectorAll(".pad.held")].length'), 0, name);
  }
});

test('a thumb slid from button to button acts as the button under it, and off them lets go', async () => {
  const p = await phone(390, 844);
  await touch(p, 'touchStart', [{ x: 195, y: 300 }]);
  await touch(p, 'touchEnd', []);
  assert.ok(await p.first_frame(), 'the tap did not start the game');
  await p.run_for(300);
  const seen = await p.evaluate(layout);
  const [left, right] = seen.pads.map(centre);
  const held = () => p.evaluate(`[...document.querySelectorAll('.pad.held')].map((b) => b.getAttribute('aria-label'))`);
  // Chromium hands a moved finger to the page with the next drawn frame, which a busy machine
  // may draw only after the touch's own moment: the page's clock runs on until it does.
  const held_after_frames = async (expected) => {
    for (let frames = 0; frames < 30 && !util.isDeepStrictEqual(await held(), expected); frames++) {
      await p.run_for(17);
    }
    return held();
  };
  await touch(p, 'touchStart', [left]);
  assert.deepEqual(await held_after_frames(['Left']), ['Left']);
  // Where the base stood under Left: the clock may run on for a while as the thumb slides,
  // long enough on a busy machine to walk the base to the far side.
  const start = base_x(await p.canvas());
  await touch(p, 'touchMove', [right]);
  assert.deepEqual(await held_after_frames(['Right']), ['Right']);
  const moved = await base_after(p, (x) => x >= start + 30);
  assert.ok(moved >= start + 30, `base from ${start} to ${moved} with the thumb on Right`);
  // Off every button, onto the field: nothing is held, and the game has the key let go.
  await p.evaluate(`window.let_go = [];
    document.addEventListener('keyup', (event) => window.let_go.push(event.key));`);
  await touch(p, 'touchMove', [{ x: 195, y: 200 }]);
  assert.deepEqual(await held_after_frames([]), []);
  assert.deepEqual(await p.evaluate('window.let_go'), ['ArrowRight']);
  await touch(p, 'touchEnd', []);
  assert.deepEqual(await p.evaluate('window.let_go'), ['ArrowRight']);
});

// Counts, from before the page's own scripts run, each read of the window's size and of its
// pixel ratio, and each run of the page's layout.
const count_layouts = `
  window.reads = { innerWidth: 0, innerHeight: 0, devicePixelRatio: 0 };
  for (const name of Object.keys(window.reads)) {
    const own = Object.getOwnPropertyDescriptor(window, name);
    Object.defineProperty(window, name, { configurable: true, enumerable: true,
      get() { window.reads[name] += 1; return own.get.call(window); } });
  }
  window.layouts = 0;
  {
    let counted;
    Object.defineProperty(window, 'vexlorn_layout', { configurable: true,
      get() { return counted; },
      set(own) { counted = function() { window.layouts += 1; return own.apply(this, arguments); }; } });
  }`;

test('the page lays the field out as the layout says, once for each change and never per frame', async () => {
  const p = await site.chromium.new_page();
  await p.open(site.server.url, count_layouts);
  assert.ok(await start_play(p));
  // Laid out when something moves it, and never per frame: a second of play with the window
  // left alone neither lays the page out nor reads the window's size, and reads its pixel
  // ratio once.
  const counts = `[vexlorn_page.frames, window.layouts, reads.innerWidth + reads.innerHeight,
                   reads.devicePixelRatio]`;
  await p.run_for(100);
  const before = await p.evaluate(counts);
  await p.run_for(1000);
  const [frames, layouts, size_reads, ratio_reads] = (await p.evaluate(counts)).map((n, i) => n - before[i]);
  assert.ok(frames >= 30, `${frames} frames in a second`);
  assert.ok(layouts === 0 && size_reads === 0 && ratio_reads <= 2,
            `in ${frames} frames: ${layouts} layouts, ${size_reads} reads of the size, ${ratio_reads} of the ratio`);
  // Whole screen pixels, all the room, fewer screen pixels than the game's.
  const sizes = [[1300, 950], [1280, 800], [390, 844], [200, 150]];
  const shown = `(() => {
    const r = canvas.getBoundingClientRect();
    return { left: r.left, top: r.top, width: r.width, height: r.height,
             rendering: getComputedStyle(canvas).imageRendering,
             background: getComputedStyle(document.body).backgroundColor };
  })()`;
  // Layout rounds a fractional size to 1/64 of a pixel.
  const near = (a, b) => Math.abs(a - b) < 1 / 32;
  for (const [width, height] of sizes) {
    for (const ratio of [1, 2, 3]) {
      const name = `${width} x ${height} at ${ratio}x`;
      // Each change, once: a size at the browser's next rendering, a pixel ratio alone (which
      // Chromium's emulation changes without any event) within a second of play.
      const layouts = await p.evaluate('window.layouts');
      await p.send('Emulation.setDeviceMetricsOverride', { width, height, deviceScaleFactor: ratio, mobile: false });
      await p.run_until(`window.layouts > ${layouts}`, 1500, 50);
      assert.equal(await p.evaluate('window.layouts') - layouts, 1, `${name}: layouts`);
      const c = await p.evaluate(shown);
      // As the layout (tests/web/layout.unit.mjs has its rules) places it for this window.
      const want = place({ width, height, ratio }, { width: 400, height: 300 }, false, true);
      const w = want.canvas;
      assert.ok(near(c.width, w.width) && near(c.height, w.height) && near(c.left, w.left) &&
                near(c.top, w.top), `${name}: ${JSON.stringify(c)} for ${JSON.stringify(w)}`);
      assert.equal(c.rendering, want.pixelated ? 'pixelated' : 'auto', name);
      assert.equal(c.background, 'rgb(0, 0, 0)', name);
    }
  }
});

test('the Fullscreen button shows only where the page may go full screen', async () => {
  const p = await site.chromium.new_page();
  await p.open(site.server.url);
  assert.ok(await until_ready(p));
  const shown = (doc) => `${doc}.getElementById('fullscreen').checkVisibility()`;
  assert.equal(await p.evaluate(shown('document')), true);
  // The same page embedded where full screen is not allowed (as a frame from another site
  // without allowfullscreen is).
  await p.evaluate(`(() => {
    const frame = document.createElement('iframe');
    frame.allow = "fullscreen 'none'";
    frame.width = 400;
    frame.height = 300;
    frame.src = 'index.html';
    document.body.appendChild(frame);
  })()`);
  assert.ok(await p.run_until(`document.querySelector('iframe')?.contentWindow?.vexlorn_page !== undefined`,
                              20000, 100));
  assert.equal(await p.evaluate(`document.querySelector('iframe').contentDocument.fullscreenEnabled`), false);
  assert.equal(await p.evaluate(shown(`document.querySelector('iframe').contentDocument`)), false);
});

// The game-over screen asks for Space, which a touch screen has not got: the page says beside
// the field that FIRE does it, and FIRE does.
test('on a touch screen the page says at game over that FIRE plays again, and FIRE does', async () => {
  const p = await phone(390, 844);
  await touch(p, 'touchStart', [{ x: 195, y: 300 }]);
  await touch(p, 'touchEnd', []);
  assert.ok(await p.first_frame(), 'the tap did not start the game');
  const hint = `(() => {
    const e = document.getElementById('touch-again');
    return e.checkVisibility() ? { text: e.innerText, ...e.getBoundingClientRect().toJSON() } : null;
  })()`;
  assert.equal(await p.evaluate(hint), null, 'the hint shows in play');
  // Left alone, the base is shot three times within a minute or so of play.
  assert.ok(await p.run_until(`document.getElementById('touch-again').checkVisibility()`, 300000, 1000),
            'no hint within five minutes of play');
  const shown = await p.evaluate(hint);
  const seen = await p.evaluate(layout);
  assert.equal(shown.text, 'Tap FIRE to play again');
  assert.ok(!overlaps(shown, seen.canvas) && shown.top >= 0 && shown.bottom <= 844,
            `the hint at ${JSON.stringify(shown)} is not beside the field`);
  // The base is drawn again once FIRE has started the next game.
  assert.equal(base_x(await p.canvas()), -1, 'a base on the game-over screen');
  await touch(p, 'touchStart', [centre(seen.pads[2])]);
  await touch(p, 'touchEnd', []);
  assert.ok(await base_after(p, (x) => x >= 0) >= 0, 'FIRE did not start the next game');
  assert.equal(await p.evaluate(hint), null, 'the hint stays in the next game');
});
