// measure.mjs: the browser build's figures for the docs, kept out of the tests: the download
// size, the time from the first key to the first frame (median of 7 fresh pages), the main
// thread's busy share on the start screen and while the game runs, the share of displayed
// frames that advance the game exactly one step, and the longest frame while the player's shots
// erode a bunker, and where the script time of play goes, in Debian's headless Chromium in real
// time; beside them, what the browser alone spends on a canvas that changes every frame. The page
// is the published folder, build-web/site/.
//   node web/measure.mjs [SITE_DIR] [SECONDS]   (defaults: build-web/site, 30)
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { gzipSync } from 'node:zlib';

import { browser, keys, serve } from '../tests/web/chromium.mjs';

const dir = path.resolve(process.argv[2] ?? 'build-web/site');
const seconds = Number(process.argv[3] ?? 30);

function sizes(names) {
  let raw = 0;
  let gzip = 0;
  for (const name of names) {
    const bytes = readFileSync(path.join(dir, name));
    raw += bytes.length;
    gzip += gzipSync(bytes, { level: 9 }).length;
  }
  return `${(raw / 1024).toFixed(0)} KiB (${raw} bytes), ${(gzip / 1024).toFixed(0)} KiB gzipped ` +
         `(${gzip} bytes)`;
}

// The published names carry a digest of their content: index.<digest>.wasm.
const all = readdirSync(dir).sort();
const named = (base) => all.filter((name) => name.replace(/\.[0-9a-f]{12}(?=\.)/, '') === base);
const kib = (label, names) => `${label}: ${sizes(names)}`;
console.log(kib('index.wasm + index.data', [...named('index.wasm'), ...named('index.data')]));
console.log(kib('all of site/', all));

// Times every timer and animation-frame callback of the page. The game's frames run in them (each
// frame ends in SDL_Delay, which returns to the browser and is resumed at the display's next
// frame), so the longest callback is the longest frame. Every displayed frame also notes how
// many steps the game took since the one before.
const time_callbacks = `
  window.vexlorn_callbacks = {
    times: [],
    frames: [],
    flips: new Map(),
    counting: false,
    reset() {
      this.times = [];
      this.frames = [];
      this.flips = new Map();
      if (!this.counting) {
        this.counting = true;
        request_frame(note_frame);
      }
    },
    summary() {
      const t = this.times.slice().sort((a, b) => a - b);
      const at = (q) => (t.length ? t[Math.min(t.length - 1, Math.floor(q * t.length))] : 0);
      const steps = this.frames.map((frame) => this.flips.get(frame) ?? 0);
      const one = steps.filter((n) => n === 1).length;
      return { count: t.length, median: at(0.5), p99: at(0.99), worst: t.length ? t[t.length - 1] : 0,
               displayed: steps.length, one_step: one, other: steps.length - one,
               by_display: Module.vexlorn_clock.by_display };
    },
  };
  // Every callback of one displayed frame gets that frame's time; a game frame (a flip) belongs
  // to the displayed frame whose callback runs it.
  let frame_time = null;
  const timed = (callback) => function (...args) {
    const start = performance.now();
    try {
      return callback.apply(this, args);
    } finally {
      vexlorn_callbacks.times.push(performance.now() - start);
    }
  };
  const set_timeout = window.setTimeout;
  window.setTimeout = (callback, ...rest) =>
    set_timeout(typeof callback === 'function' ? timed(callback) : callback, ...rest);
  const request_frame = window.requestAnimationFrame;
  window.requestAnimationFrame = (callback) => request_frame(timed(function (time) {
    frame_time = time;
    return callback.call(this, time);
  }));
  // Only while a window is measured, so that the count costs the start screen nothing.
  const note_frame = (time) => {
    frame_time = time;
    vexlorn_callbacks.frames.push(time);
    request_frame(note_frame);
  };
  window.addEventListener('vexlorn-first-frame', () => {
    const on_flip = vexlorn_page.on_flip;
    vexlorn_page.on_flip = function () {
      const flips = vexlorn_callbacks.flips;
      flips.set(frame_time, (flips.get(frame_time) ?? 0) + 1);
      return on_flip.apply(this, arguments);
    };
  });`;

const ready = `window.vexlorn_page !== undefined && vexlorn_page.state === 'ready'`;
const pause_ms = (ms) => new Promise((r) => setTimeout(r, ms));

// The time the renderers' main threads have run, in nanoseconds by process, where Linux tells it.
// A renderer's main thread bears its process's number. DevTools' task time is not this: in
// headless Chromium a frame's commit waits, counted as busy, while the compositor draws it.
const running_ns = (root) => {
  const times = new Map();
  if (!existsSync('/proc/self/schedstat')) {
    return times;
  }
  const parent = (pid) => {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    return Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
  };
  const under_root = (pid) => {
    for (let at = pid; at > 1; at = parent(at)) {
      if (at === root) {
        return true;
      }
    }
    return false;
  };
  for (const name of readdirSync('/proc').filter((entry) => /^\d+$/.test(entry))) {
    try {
      const pid = Number(name);
      if (readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes('--type=renderer') && under_root(pid)) {
        times.set(pid, Number(readFileSync(`/proc/${pid}/task/${pid}/schedstat`, 'utf8').split(' ')[0]));
      }
    } catch {
      // A process that ended meanwhile ran nothing of the window.
    }
  }
  return times;
};
// The time each thread of the browser has run, in nanoseconds, by process and thread: the
// browser's own process and every process under it (renderers, the GPU process, utilities),
// where Linux tells it. Each key is process/thread/the thread's name.
const browser_ns = (root) => {
  if (!existsSync('/proc/self/schedstat')) {
    return null;
  }
  const parent = (pid) => {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    return Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
  };
  const threads = new Map();
  for (const name of readdirSync('/proc').filter((entry) => /^\d+$/.test(entry))) {
    try {
      let at = Number(name);
      while (at > 1 && at !== root) {
        at = parent(at);
      }
      if (at !== root) {
        continue;
      }
      for (const task of readdirSync(`/proc/${name}/task`)) {
        const thread_name = readFileSync(`/proc/${name}/task/${task}/comm`, 'utf8').trim();
        threads.set(`${name}/${task}/${thread_name}`,
                    Number(readFileSync(`/proc/${name}/task/${task}/schedstat`, 'utf8').split(' ')[0]));
      }
    } catch {
      // A process or thread that ended meanwhile.
    }
  }
  return threads;
};

// What the threads alive at the end of a window ran in it, those started in it from nothing. A
// thread that ended in the window is left out: summed whole, the time it had run before the
// window went out of the total with it, and a page closed there gave a share below zero.
const browser_ran = (before, after, named = /(?:)/) =>
  [...after].filter(([thread]) => named.test(thread.split('/').slice(2).join('/')))
    .reduce((sum, [thread, ns]) => sum + ns - (before.get(thread) ?? 0), 0);

// The threads of two things the game's page does and the bare canvas does not: the sound (the
// page's audio output and the audio service's rendering) and the browser's polling of the pads,
// which runs while a page listens for them, whether or not one is there.
const sound_threads = /^Audio/;
const pad_threads = /^Gamepad polling$/;

// The share of a core the busiest renderer's main thread ran from `before` to `after`: the one
// page that plays (the others are idle or closed); null where the system does not tell.
const running_share = (before, after, seconds) => {
  const shares = [...after].filter(([pid]) => before.has(pid))
    .map(([pid, ns]) => (ns - before.get(pid)) / 1e9 / seconds);
  return shares.length ? Math.max(...shares) : null;
};
const percent = (share, digits = 1) => (share === null ? 'unknown' : `${(share * 100).toFixed(digits)}%`);

// The main thread of `tab` over `ms` of real time: DevTools' busy and script shares of the wall
// time, and the share of a core it ran. `during` runs at the start, while the time counts.
const main_thread = async (tab, ms, during = async () => {}) => {
  const metrics = async () => {
    const { metrics: list } = await tab.send('Performance.getMetrics');
    return Object.fromEntries(list.map((m) => [m.name, m.value]));
  };
  const start = await metrics();
  const ran_before = running_ns(browser_pid);
  const whole_before = browser_ns(browser_pid);
  await during();
  await pause_ms(ms);
  const end = await metrics();
  const ran_after = running_ns(browser_pid);
  const whole_after = browser_ns(browser_pid);
  const wall = end.Timestamp - start.Timestamp;
  return {
    wall,
    busy: (end.TaskDuration - start.TaskDuration) / wall,
    script: (end.ScriptDuration - start.ScriptDuration) / wall,
    running: running_share(ran_before, ran_after, wall),
    whole: whole_before === null ? null : browser_ran(whole_before, whole_after) / 1e9 / wall,
    sound: whole_before === null ? null :
        browser_ran(whole_before, whole_after, sound_threads) / 1e9 / wall,
    pads: whole_before === null ? null :
        browser_ran(whole_before, whole_after, pad_threads) / 1e9 / wall,
  };
};
const shares = (m, digits = 1) => `main thread busy ${percent(m.busy, digits)} (script ` +
                                  `${percent(m.script, digits)}), running ${percent(m.running, digits)}; ` +
                                  `the whole browser running ${percent(m.whole, digits)}`;
const times = (a, b) => (a === null || b === null ? 'unknown' : `${(a / b).toFixed(2)} x`);

const server = await serve(dir);
const chromium = await browser.launch();
const browser_pid = chromium.puppeteer.process().pid;
let bare = null;
try {
  // The first key to the first frame, each on a fresh page; and the main thread's longest
  // task from the navigation to that frame (the browser's long tasks, 50 ms and over).
  const starts = [];
  const longest = [];
  let load_ms = 0;
  const watch_tasks = `window.vexlorn_long_tasks = [];
    new PerformanceObserver((list) => {
      for (const task of list.getEntries()) {
        window.vexlorn_long_tasks.push([task.startTime, task.duration]);
      }
    }).observe({ type: 'longtask', buffered: true });`;
  for (let run = 0; run < 7; ++run) {
    const fresh = await chromium.new_page();
    await fresh.open_live(server.url, watch_tasks);
    while (!(await fresh.evaluate(ready))) {
      await pause_ms(50);
    }
    const key_ms = await fresh.evaluate('performance.now()');
    load_ms = key_ms;
    await fresh.page.keyboard.press('Enter');
    while (!(await fresh.evaluate('window.vexlorn_page && vexlorn_page.frames > 0'))) {
      await pause_ms(20);
    }
    starts.push((await fresh.evaluate('vexlorn_page.first_frame_ms')) - key_ms);
    // Long tasks are told a moment after they end.
    await pause_ms(200);
    longest.push(await fresh.evaluate(`Math.max(0, ...vexlorn_long_tasks
      .filter(([at]) => at <= vexlorn_page.first_frame_ms).map(([, ms]) => ms))`));
    await fresh.page.close().catch(() => {});
  }
  starts.sort((a, b) => a - b);
  console.log(`key to first frame, 7 fresh pages: median ${starts[3].toFixed(0)} ms ` +
              `(${starts.map((ms) => ms.toFixed(0)).join(', ')}); load to start screen ` +
              `${load_ms.toFixed(0)} ms in the last`);
  console.log(`longest main-thread task from navigation to the first frame, each page: ` +
              `${longest.map((ms) => ms.toFixed(0)).join(', ')} ms`);

  const tab = await chromium.new_page();
  await tab.send('Performance.enable', { timeDomain: 'timeTicks' });
  await tab.open_live(server.url, time_callbacks);
  while (!(await tab.evaluate(ready))) {
    await pause_ms(50);
  }
  // The figures of `ms` of real time: frames a second, the main thread, and the callbacks' times.
  const window_of = async (ms) => {
    const frames_before = await tab.evaluate('vexlorn_page.frames');
    const thread = await main_thread(tab, ms, () => tab.evaluate('vexlorn_callbacks.reset()'));
    const frames = (await tab.evaluate('vexlorn_page.frames')) - frames_before;
    const callbacks = await tab.evaluate('vexlorn_callbacks.summary()');
    return { ...thread, fps: frames / thread.wall, callbacks };
  };
  // The start screen, waiting for the player, with no pad connected.
  await pause_ms(1000);
  const waiting = await main_thread(tab, Math.min(seconds, 10) * 1000);
  console.log(`start screen, over ${waiting.wall.toFixed(1)} s: ${shares(waiting, 2)}`);
  await tab.page.keyboard.press('Enter');
  while (!(await tab.evaluate('vexlorn_page.frames > 0'))) {
    await pause_ms(20);
  }

  const report = (what, w) => {
    console.log(`${what}, over ${w.wall.toFixed(1)} s: ${w.fps.toFixed(1)} frames a second, ` +
                `${shares(w)}, ` +
                `frames: median ${w.callbacks.median.toFixed(2)} ms, 99th percentile ` +
                `${w.callbacks.p99.toFixed(2)} ms, worst ${w.callbacks.worst.toFixed(2)} ms; ` +
                `displayed frames ${w.callbacks.displayed}, ${(w.callbacks.one_step / w.callbacks.displayed * 100).toFixed(2)}% ` +
                `advanced exactly one step (${w.callbacks.other} did not; paced by the display: ` +
                `${w.callbacks.by_display})`);
  };
  // First, while the game is new: its base stands left of the first bunker, and fire held under
  // the bunker erodes it shot by shot, until a hole is through.
  const key = (type, name) => tab.page.keyboard[type](keys[name]);
  const first_bunker_lit = `(() => {
    const d = document.getElementById('canvas').getContext('2d').getImageData(45, 220, 36, 26).data;
    let lit = 0;
    for (let i = 0; i < d.length; i += 4) lit += d[i] + d[i + 1] + d[i + 2] > 0 ? 1 : 0;
    return lit;
  })()`;
  const lit_before = await tab.evaluate(first_bunker_lit);
  const base_x = `(() => {
    const d = document.getElementById('canvas').getContext('2d').getImageData(0, 265, 400, 1).data;
    for (let x = 0; x < 400; x++) if (d[x * 4] + d[x * 4 + 1] + d[x * 4 + 2] > 0) return x;
    return -1;
  })()`;
  // The base's middle column, 12 to its right, must come under the bunker (x 45 to 80).
  await key('down', 'Right');
  for (let waited = 0; waited < 5000 && (await tab.evaluate(base_x)) < 40; waited += 5) {
    await new Promise((r) => setTimeout(r, 5));
  }
  await key('up', 'Right');
  const column = (await tab.evaluate(base_x)) + 12;
  await key('down', 'Space');
  report('fire held under a bunker', await window_of(Math.min(seconds, 10) * 1000));
  await key('up', 'Space');
  console.log(`the first bunker's lit pixels: ${lit_before} before, ` +
              `${await tab.evaluate(first_bunker_lit)} after (fire from column ${column})`);

  // Then the game left alone, as a visitor would leave it (it may end meanwhile).
  report('play, no keys', await window_of(seconds * 1000));
  console.log(`title: ${await tab.title()}; caption: ${await tab.evaluate('vexlorn_page.caption')}`);
  const field_box = await tab.evaluate(`(() => {
    const style = document.getElementById('canvas').style;
    return [style.left, style.top, style.width, style.height];
  })()`);
  await tab.page.close().catch(() => {});

  // What the browser alone spends to show a canvas that changes every display frame: the game's
  // size, in the same place and as large, one pixel turned on and off in each frame and nothing
  // else. No page that shows the game at 60 frames a second can spend less.
  const control = await chromium.new_page();
  await control.send('Performance.enable', { timeDomain: 'timeTicks' });
  await control.page.setContent(`<!doctype html>
    <body style="margin:0;background:#000;overflow:hidden">
    <canvas width="400" height="300" style="position:absolute;image-rendering:pixelated;left:${field_box[0]};top:${field_box[1]};width:${field_box[2]};height:${field_box[3]}"></canvas>
    <script>
      const context = document.querySelector('canvas').getContext('2d', { alpha: false });
      let lit = false;
      window.frames_shown = 0;
      const frame = () => {
        lit = !lit;
        context.fillStyle = lit ? '#fff' : '#000';
        context.fillRect(0, 0, 1, 1);
        ++frames_shown;
        requestAnimationFrame(frame);
      };
      requestAnimationFrame(frame);
    </script>`);
  await pause_ms(2000);
  const frames_before = await control.evaluate('frames_shown');
  bare = await main_thread(control, Math.min(seconds, 10) * 1000);
  const bare_fps = ((await control.evaluate('frames_shown')) - frames_before) / bare.wall;
  console.log(`a bare canvas of the field's size, one pixel changed a frame, over ${bare.wall.toFixed(1)} s: ` +
              `${bare_fps.toFixed(1)} frames a second, ${shares(bare)}`);
  await control.page.close().catch(() => {});

  // Where the script time of play goes: a fresh game left alone for 10 s under the sampling
  // profiler, which slows the page a little, so apart from the windows above. Each figure is a
  // function with all it calls, in milliseconds a second: showing the finished frame on the
  // page's canvas (vexlorn_show_screen; the clear and the blits are the game's own code, inside
  // its frames), the page's frame hook (Module.onFlip), reading the pads, and the garbage
  // collector.
  const profiled = await chromium.new_page();
  await profiled.send('Performance.enable', { timeDomain: 'timeTicks' });
  await profiled.open_live(server.url);
  while (!(await profiled.evaluate(ready))) {
    await pause_ms(50);
  }
  await profiled.page.keyboard.press('Enter');
  while (!(await profiled.evaluate('vexlorn_page.frames > 0'))) {
    await pause_ms(20);
  }
  await pause_ms(1000);
  // First the same game without the timing hooks of the windows above, which cost a little of
  // the main thread themselves.
  const unhooked = await main_thread(profiled, Math.min(seconds, 10) * 1000);
  console.log(`play, no keys, without the timing hooks, over ${unhooked.wall.toFixed(1)} s: ${shares(unhooked)}`);
  console.log(`play against the bare canvas: main thread running ${times(unhooked.running, bare.running)}, ` +
              `the whole browser running ${times(unhooked.whole, bare.whole)}`);
  console.log(`of the whole browser in play: the sound ${percent(unhooked.sound)}, the polling of the ` +
              `pads ${percent(unhooked.pads)}; without both, ` +
              `${unhooked.whole === null ? 'unknown' :
                times(unhooked.whole - unhooked.sound - unhooked.pads, bare.whole)} the bare canvas`);
  await profiled.send('Profiler.enable');
  await profiled.send('Profiler.setSamplingInterval', { interval: 100 });
  await profiled.send('Profiler.start');
  await pause_ms(10000);
  const { profile } = await profiled.send('Profiler.stop');
  const nodes = new Map(profile.nodes.map((node) => [node.id, node]));
  const parents = new Map();
  for (const node of profile.nodes) {
    for (const child of node.children ?? []) {
      parents.set(child, node.id);
    }
  }
  const inclusive = new Map();
  let script_us = 0;
  profile.samples.forEach((id, i) => {
    const us = profile.timeDeltas[i + 1] ?? 0;
    if (!/^\((idle|program)\)$/.test(nodes.get(id).callFrame.functionName)) {
      script_us += us;
    }
    const names = new Set();
    for (let at = id; at !== undefined; at = parents.get(at)) {
      names.add(nodes.get(at).callFrame.functionName);
    }
    for (const name of names) {
      inclusive.set(name, (inclusive.get(name) ?? 0) + us);
    }
  });
  const seconds_profiled = (profile.endTime - profile.startTime) / 1e6;
  const per_second = (us) => `${(us / 1000 / seconds_profiled).toFixed(1)} ms`;
  const spent = [['showing the frame', 'vexlorn_show_screen'],
                 ["the page's frame hook", 'onFlip'], ['pads', 'getGamepads'],
                 ['garbage collection', '(garbage collector)']]
    .map(([what, name]) => `${what} ${per_second(inclusive.get(name) ?? 0)}`);
  console.log(`play profiled, over ${seconds_profiled.toFixed(1)} s: script ${per_second(script_us)} a ` +
              `second, of which ${spent.join(', ')}`);
} finally {
  await chromium.close();
  await server.close();
}
