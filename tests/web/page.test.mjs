// page.test.mjs: the page around the game, as a player meets it: a start screen that waits,
// sound that opens with the first key and does not burst, a pause while the tab is away, the
// quit screen with its way back, and a start without IndexedDB.
import assert from 'node:assert/strict';
import path from 'node:path';
import { after, test } from 'node:test';

import { browser, pixel, start_play, until_ready } from './chromium.mjs';
import { served } from './field.mjs';
import { host } from './hosts.mjs';

const web_dir = path.resolve(process.env.WEB_DIR);

// The spare-life icons along the bottom edge, one per life beyond the one in play.
const spare_icon = { y: 284, h: 16, w: 24, pitch: 30 };

function lives(shot) {
  let count = 1;
  for (let i = 0; i < 5; ++i) {
    let lit = 0;
    for (let y = spare_icon.y; y < spare_icon.y + spare_icon.h; ++y) {
      for (let x = i * spare_icon.pitch; x < i * spare_icon.pitch + spare_icon.w; ++x) {
        const [r, g, b] = pixel(shot, x, y);
        lit += r + g + b > 0 ? 1 : 0;
      }
    }
    count += lit > 20 ? 1 : 0;
  }
  return count;
}

// Every sound source the page starts, with the moment and its AudioContext's state then.
const record_sources = `(() => {
  window.sources = [];
  window.contexts = [];
  // A buffer's source has a start of its own, beside the one oscillators share.
  for (const kind of [AudioBufferSourceNode, AudioScheduledSourceNode]) {
    const start = kind.prototype.start;
    kind.prototype.start = function(...args) {
      window.sources.push({ at: performance.now(), state: this.context.state });
      return start.apply(this, args);
    };
  }
  const Context = window.AudioContext;
  window.AudioContext = function(...args) {
    const context = new Context(...args);
    window.contexts.push(context);
    return context;
  };
  window.AudioContext.prototype = Context.prototype;
})();`;

// Stands in for the player switching to another tab, and back.
const hide_tab = `(() => {
  Object.defineProperty(document, 'hidden', { value: true, configurable: true });
  Object.defineProperty(document, 'visibilityState', { value: 'hidden', configurable: true });
  document.dispatchEvent(new Event('visibilitychange'));
  window.dispatchEvent(new Event('blur'));
})()`;
const show_tab = `(() => {
  Object.defineProperty(document, 'hidden', { value: false, configurable: true });
  Object.defineProperty(document, 'visibilityState', { value: 'visible', configurable: true });
  document.dispatchEvent(new Event('visibilitychange'));
  window.dispatchEvent(new Event('focus'));
})()`;

// Sound as a browser keeps it by default: locked until the player's gesture.
const site = served(web_dir, null, { sound_locked: true });

async function open(before_load = '') {
  const p = await site.chromium.new_page();
  await p.open(site.server.url, before_load);
  return p;
}

test('an idle page keeps its 3 lives for 20 s, and the first key starts the game', async () => {
  const p = await open();
  assert.ok(await until_ready(p), `the start screen did not come; console:\n${p.console.join('\n')}`);
  const screen = await p.evaluate(`document.getElementById('screen').checkVisibility() ?
                                   document.getElementById('screen').innerText : ''`);
  assert.match(screen, /VEXLORN/);
  // A desktop's screen speaks of keys, not of touch buttons it has not got.
  assert.match(screen, /press any key or click to play/);
  assert.match(screen, /Space/);
  assert.doesNotMatch(screen, /Hold FIRE|tap/);
  await p.run_for(20000);
  assert.equal(await p.evaluate('vexlorn_page.frames'), 0, 'the game ran before the player came');
  assert.ok(await start_play(p));
  await p.run_for(100);
  assert.equal(lives(await p.canvas()), 3);
});

test('the first key leaves the sound running, with no burst of queued sounds', async () => {
  const p = await open(record_sources);
  assert.ok(await until_ready(p));
  await p.run_for(5000);
  const key_at = await p.evaluate('performance.now()');
  await p.key_down('Enter');
  await p.key_up('Enter');
  assert.ok(await p.first_frame(), `no frame drawn; console:\n${p.console.join('\n')}\n${p.errors.join('\n')}`);
  await p.run_for(300);
  const heard = await p.evaluate(`(() => ({
    states: window.contexts.map((c) => c.state),
    queued: window.sources.filter((s) => s.state !== 'running').length,
    after_key: window.sources.filter((s) => s.at >= ${key_at} && s.at <= ${key_at} + 300).length,
  }))()`);
  assert.ok(heard.states.length > 0, "no AudioContext");
  assert.deepEqual(heard.states, heard.states.map(() => 'running'));
  assert.ok(heard.queued + heard.after_key <= 4,
            `${heard.queued} sounds queued and ${heard.after_key} started in the 300 ms after the key`);
  // And the game's sounds do play, each as it starts.
  await p.run_for(3000);
  const played = await p.evaluate('window.sources.map((s) => s.state)');
  assert.ok(played.length > 0, 'no sound in the first 3 s of play');
  assert.deepEqual(played, played.map(() => 'running'));
});

test('a hidden tab holds the frames, the clock and the sound, and play goes on from there', async () => {
  const p = await open();
  assert.ok(await start_play(p));
  await p.run_for(1000);
  await p.evaluate(hide_tab);
  const held = await p.evaluate(`({ frames: vexlorn_page.frames, ticks: Module.vexlorn_clock.ticks() })`);
  const shot = await p.canvas();
  await p.run_for(20000);
  const later = await p.evaluate(`({
    frames: vexlorn_page.frames, ticks: Module.vexlorn_clock.ticks(),
    sound: SDL.audioContext ? SDL.audioContext.state : 'none',
    screen: document.getElementById('screen').checkVisibility() ?
            document.getElementById('screen').innerText : '' })`);
  assert.deepEqual([later.frames, later.ticks], [held.frames, held.ticks], 'the game ran while hidden');
  assert.notEqual(later.sound, 'running');
  assert.match(later.screen, /Paused/);
  assert.ok((await p.canvas()).rgba.equals(shot.rgba), 'the canvas changed while hidden');
  assert.equal(lives(shot), 3);

  await p.evaluate(show_tab);
  await p.key_down('Enter');
  await p.key_up('Enter');
  await p.run_for(1000);
  const resumed = await p.evaluate(`({ frames: vexlorn_page.frames, ticks: Module.vexlorn_clock.ticks(),
                                      sound: SDL.audioContext.state })`);
  // About 60 frames in that second of play, and not the 1200 a catch-up would run.
  assert.ok(resumed.frames - held.frames >= 45 && resumed.frames - held.frames <= 75,
            `${resumed.frames - held.frames} frames in the second after the pause`);
  assert.ok(resumed.ticks - held.ticks >= 900 && resumed.ticks - held.ticks <= 1100,
            `the game's clock moved ${resumed.ticks - held.ticks} ms in that second`);
  assert.equal(resumed.sound, 'running');
  assert.equal(lives(await p.canvas()), 3);
});

test('Escape shows the quit screen, and Play again starts a fresh game', async () => {
  const p = await open();
  assert.ok(await start_play(p));
  await p.run_for(500);
  await p.key_down('Escape');
  await p.run_for(50);
  await p.key_up('Escape');
  await p.run_for(50);
  const box = await p.evaluate(`(() => {
    const r = document.getElementById('again').getBoundingClientRect();
    return { x: r.left + r.width / 2, y: r.top + r.height / 2, w: r.width,
             canvas: canvas.getBoundingClientRect().width };
  })()`);
  assert.ok(box.w > 0, 'no Play again button');
  assert.equal(box.canvas, 0);
  await p.evaluate('window.quit_page = true');
  for (const type of ['mousePressed', 'mouseReleased']) {
    await p.send('Input.dispatchMouseEvent', { type, x: box.x, y: box.y, button: 'left', clickCount: 1 });
  }
  const started = Date.now();
  const new_game = `window.quit_page === undefined && window.vexlorn_page !== undefined &&
                    vexlorn_page.frames > 0`;
  // The old page goes away under the test's questions meanwhile.
  const settled = (expression) => p.evaluate(expression).catch(() => false);
  while (!(await settled(new_game)) && Date.now() - started < 120000) {
    await p.run_for(50).catch(() => {});
  }
  assert.ok(await p.evaluate(new_game), 'no new game after Play again');
  await p.run_for(500);
  const fresh = await p.evaluate(`({ state: vexlorn_page.state, width: canvas.getBoundingClientRect().width,
    sound: SDL.audioContext.state,
    room: Math.min(innerWidth, innerHeight * 4 / 3) })`);
  // The click on Play again is the gesture that lets the new page's sound play; the new page
  // lays its field out to fill the window.
  assert.deepEqual([fresh.state, fresh.sound], ['playing', 'running']);
  assert.ok(fresh.width >= 0.9 * fresh.room && fresh.width <= fresh.room, `${fresh.width} of ${fresh.room}`);
  assert.equal(lives(await p.canvas()), 3);
});

test('without IndexedDB the game starts, and the console says the settings last for the visit', async () => {
  const p = await open(`Object.defineProperty(window, 'indexedDB', { value: undefined, configurable: true });`);
  assert.ok(await start_play(p), `no frame drawn; console:\n${p.console.join('\n')}\n${p.errors.join('\n')}`);
  await p.run_for(1000);
  const said = p.console.filter((line) => line.startsWith('settings:'));
  assert.deepEqual(said, ['settings: kept for this visit only (this browser offers no IndexedDB)']);
  assert.ok(await p.printed('DEBUG:  SDL Initialized '),
            p.console.join('\n'));
});

test('Back after following a link comes back to the paused game, not a fresh start screen', async () => {
  // On the machine's own clock throughout, from a host that lets the browser keep the page (the
  // test server's no-store does not).
  // A browser of its own: one that has held the other tests' pages keeps fewer for Back.
  const host_site = await host({ dir: web_dir });
  const chromium = await browser.launch(null, { sound_locked: true });
  after(async () => {
    await chromium.close();
    await host_site.close();
  });
  const p = await chromium.new_page();
  await p.open_live(host_site.url);
  const until = async (expression) => {
    for (let waited = 0; waited < 60000; waited += 100) {
      const value = await p.evaluate(expression).catch(() => null);
      if (value) {
        return value;
      }
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
    return null;
  };
  // Chromium says why it did not keep a page. What the page does (an unload listener, say) is a
  // failure; what the machine does (a busy one may take too long to put the page away, or be
  // short of memory) earns another try, up to three.
  const cdp = await p.page.createCDPSession();
  await cdp.send('Page.enable');
  let not_kept = [];
  cdp.on('Page.backForwardCacheNotUsed', (event) => {
    not_kept = event.notRestoredExplanations;
  });
  let back = null;
  for (let attempt = 1; attempt <= 3; attempt++) {
    assert.ok(await until(`window.vexlorn_page?.state === 'ready'`), 'no start screen');
    await p.page.keyboard.press('Enter');
    assert.ok(await until('vexlorn_page.frames > 10'), 'no game');
    await p.evaluate('window.same_page = true');
    not_kept = [];
    await p.page.goto(`${host_site.url}sw.js`, { waitUntil: 'load' });
    await p.page.goBack({ waitUntil: 'load' });
    back = await until(`window.vexlorn_page === undefined ? null :
      [window.same_page === true, vexlorn_page.state, document.getElementById('pause-text').checkVisibility()]`);
    const page_made = not_kept.filter((why) => why.type !== 'Circumstantial');
    assert.deepEqual(page_made, [], 'the page kept itself out of the back/forward cache');
    if (back?.[0] === true || not_kept.length === 0) {
      break;
    }
  }
  assert.deepEqual(back, [true, 'paused', true], JSON.stringify(not_kept));
});
