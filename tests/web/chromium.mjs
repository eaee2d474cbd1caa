// chromium.mjs: what the web tests (tests/web/) and the figures (web/measure.mjs) share: a server
// for the built page on 127.0.0.1, Debian's Chromium headless in a fresh profile, driven with
// puppeteer-core, and what that library lacks: the game's clock on Chromium's virtual time, the
// page's own probes (its state, its canvas, the keys its document has seen) and its console as
// the tests read them. It is no part of the page and is never published.
import { createReadStream, existsSync, statSync } from 'node:fs';
import http from 'node:http';
import path from 'node:path';

import puppeteer from 'puppeteer-core';

import { content_types } from '../../web/content_types.mjs';

export { content_types };

// Serves `dir` on 127.0.0.1 at a free port; resolves to { url, close }.
export function serve(dir) {
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
    const file = path.join(dir, name === '/' ? 'index.html' : path.normalize(name));
    if (!file.startsWith(dir) || !existsSync(file) || !statSync(file).isFile()) {
      response.writeHead(404);
      response.end();
      return;
    }
    response.writeHead(200, {
      'Content-Type': content_types[path.extname(file)] || 'application/octet-stream',
      'Cache-Control': 'no-store',
    });
    createReadStream(file).pipe(response);
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => {
      resolve({
        url: `http://127.0.0.1:${server.address().port}/`,
        // Kept-alive connections would hold the port open after the server is closed.
        close: () => new Promise((done) => {
          server.close(done);
          server.closeAllConnections();
        }),
      });
    });
  });
}

// Flags, on top of the library's own, that keep the browser from reaching anything but the
// test's own server.
const offline_flags = [
  '--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--disable-quic',
  '--no-first-run',
  '--disable-default-apps',
  '--disable-extensions',
  '--no-default-browser-check',
  '--metrics-recording-only',
  '--password-store=basic',
  '--use-mock-keychain',
];

// The longest one DevTools command may take: far more than any takes on a loaded machine
// (evaluating the page's IndexedDB reads included). A command past it fails, naming itself.
const command_limit_ms = 120000;

// A headless Chromium with its own profile folder (a new one unless `profile` is given). With
// `sound_locked` it keeps a browser's own rule that sound waits for the player's gesture.
export class browser {
  constructor(b) {
    this.puppeteer = b;
  }

  static async launch(profile = null, { sound_locked = false } = {}) {
    const args = [
      '--disable-gpu',
      '--window-size=1280,960',
      ...(sound_locked ? [] : ['--autoplay-policy=no-user-gesture-required']),
      ...offline_flags,
    ];
    if (process.getuid && process.getuid() === 0) {
      args.push('--no-sandbox');
    }
    const b = await puppeteer.launch({
      executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
      headless: true,
      pipe: true,
      args,
      // The sound tests hear the page: the library's default mutes it.
      ignoreDefaultArgs: ['--mute-audio'],
      // The window's own size, not the library's 800 x 600 in every tab.
      defaultViewport: null,
      ...(profile === null ? {} : { userDataDir: profile }),
      timeout: 60000,
      protocolTimeout: command_limit_ms,
    });
    return new browser(b);
  }

  async new_page() {
    const tab = await this.puppeteer.newPage();
    return new page(tab, await tab.createCDPSession());
  }

  close() {
    return this.puppeteer.close();
  }
}

// One tab, with the game's clock on Chromium's virtual time: time moves only when the test
// lets it, and as fast as the machine runs the frames.
export class page {
  constructor(tab, session) {
    this.page = tab;
    this.session = session;
    // While true, virtual time waits for the page's fetches; a test of a page served from the
    // service worker's cache, with no server behind it, turns it off.
    this.network_wait = true;
    // How long, beyond the step itself, the machine's own time may take to spend a step of
    // virtual time: far more than a loaded machine needs.
    this.step_grace_ms = 10000;
    this.console = [];
    this.errors = [];
    tab.on('console', (message) => this.console.push(message.text()));
    tab.on('pageerror', (error) => this.errors.push(error.stack ?? String(error)));
  }

  // A DevTools command on the tab's own session, for what the library has no call of its own.
  send(method, params = {}) {
    return this.session.send(method, params);
  }

  // Resolves true once the page has printed `line`, or a line that the RegExp `line` matches
  // (console messages reach the test as events of their own, which may trail the page's state);
  // false if it has not after `limit_ms`.
  async printed(line, limit_ms = 10000) {
    const seen = () => (line instanceof RegExp ? this.console.some((printed) => line.test(printed))
                                               : this.console.includes(line));
    for (let waited = 0; waited < limit_ms; waited += 20) {
      if (seen()) {
        return true;
      }
      await new Promise((resolve) => setTimeout(resolve, 20));
    }
    return seen();
  }

  // Evaluates `expression` in the page's document. A navigation that commits meanwhile takes
  // the document away under it; the library then waits for the new one, where it runs again.
  async evaluate(expression) {
    for (let attempt = 1; ; ++attempt) {
      try {
        return await this.page.evaluate(expression);
      } catch (error) {
        if (attempt === 20 || !/Execution context was destroyed/.test(error.message)) {
          throw error;
        }
      }
    }
  }

  // Runs `ms` of virtual time (fetches in flight hold the clock) and returns when it is spent.
  async run_for(ms) {
    if (this.network_wait) {
      if (await this.run_virtual(ms, 'pauseIfNetworkFetchesPending')) {
        return;
      }
      // A fetch that stays pending holds virtual time still, and every step after it would wait
      // for it again. Seen on a busy machine: the browser's own fetch of the manifest's icon,
      // through the service worker, pending for many seconds. The game's clock needs no fetch
      // once its files are in, so until the page is opened again the clock runs on regardless.
      this.network_wait = false;
    }
    if (!(await this.run_virtual(ms, 'advance'))) {
      throw new Error(`${ms} ms of virtual time were not spent in ${this.step_grace_ms + ms} ms`);
    }
  }

  // Gives the page `ms` of virtual time; false when the budget has not run out after a while of
  // the machine's own time. The waiter is set before the budget is given, so that an expiry
  // that comes at once is not missed, and taken away either way.
  async run_virtual(ms, policy) {
    let on_expired;
    let timer;
    const expired = new Promise((resolve) => {
      on_expired = () => resolve(true);
      timer = setTimeout(() => resolve(false), this.step_grace_ms + ms);
      this.session.once('Emulation.virtualTimeBudgetExpired', on_expired);
    });
    try {
      await this.send('Emulation.setVirtualTimePolicy', { policy, budget: ms });
      return await expired;
    } finally {
      clearTimeout(timer);
      this.session.off('Emulation.virtualTimeBudgetExpired', on_expired);
    }
  }

  // Opens `url` with the clock stopped, so that nothing runs until the test gives it time.
  async open(url, before_load = '') {
    await this.send('Emulation.setVirtualTimePolicy', { policy: 'pause' });
    // The page's frames then follow its timers, not display frames this clock hands out unevenly.
    if (!this.virtual_clock) {
      await this.page.evaluateOnNewDocument('window.vexlorn_virtual_clock = true;');
      this.virtual_clock = true;
    }
    await this.open_live(url, before_load);
  }

  // Opens `url` on the machine's own clock, as a player's browser does, for what runs on a clock
  // of its own (a service worker) and must not wait for the test's steps. The test may stop the
  // clock later, once the page is loaded. Neither waits for the page's load, which needs time.
  async open_live(url, before_load = '') {
    this.network_wait = true;
    if (!this.counting_keys) {
      await this.page.evaluateOnNewDocument(count_keys);
      this.counting_keys = true;
    }
    if (before_load) {
      await this.page.evaluateOnNewDocument(before_load);
    }
    await this.send('Page.navigate', { url });
  }

  // Gives the page virtual time in steps until `expression` is true; false after `limit_ms`.
  async run_until(expression, limit_ms, step_ms = 250) {
    for (let spent = 0; spent <= limit_ms; spent += step_ms) {
      if (await this.evaluate(expression)) {
        return true;
      }
      await this.run_for(step_ms);
    }
    return false;
  }

  // Gives the page virtual time in small steps until the game has drawn its first frame.
  // Compiling the wasm is no network fetch, so virtual time runs on while it lasts: the bound
  // is the machine's own time, generous for a loaded machine.
  async first_frame(limit_ms = 120000) {
    const started = Date.now();
    while (Date.now() - started < limit_ms) {
      if (await this.evaluate('window.vexlorn_page !== undefined && vexlorn_page.frames > 0')) {
        return true;
      }
      await this.run_for(50);
    }
    return false;
  }

  // A key event reaches the page's document some time after Chromium has taken it, and the
  // game's clock must not run on before it has: each waits until the document has seen it.
  async key_event(type, key) {
    const seen = await this.evaluate('window.keys_seen');
    await this.page.keyboard[type](keys[key]);
    for (let waited = 0; waited < 10000; waited += 5) {
      if (await this.evaluate('window.keys_seen') > seen) {
        return;
      }
      await new Promise((resolve) => setTimeout(resolve, 5));
    }
    throw new Error(`the page did not see ${type} ${key}`);
  }

  key_down(key) {
    return this.key_event('down', key);
  }

  key_up(key) {
    return this.key_event('up', key);
  }

  // Holds `key` for `ms` of game time.
  async hold(key, ms) {
    await this.key_down(key);
    await this.run_for(ms);
    await this.key_up(key);
  }

  // The canvas as { width, height, rgba } at this moment.
  async canvas() {
    const value = await this.evaluate(`(() => {
      const c = document.getElementById('canvas');
      const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
      let s = '';
      for (let i = 0; i < d.length; i += 0x8000) {
        s += String.fromCharCode.apply(null, d.subarray(i, i + 0x8000));
      }
      return { width: c.width, height: c.height, rgba: btoa(s) };
    })()`);
    return { width: value.width, height: value.height, rgba: Buffer.from(value.rgba, 'base64') };
  }

  title() {
    return this.evaluate('document.title');
  }
}

const count_keys = `
  window.keys_seen = 0;
  const count_key = () => { window.keys_seen += 1; };
  window.addEventListener('keydown', count_key, true);
  window.addEventListener('keyup', count_key, true);`;

// The keys the game reads, by the names the library's keyboard knows them.
export const keys = {
  Left: 'ArrowLeft',
  Right: 'ArrowRight',
  Up: 'ArrowUp',
  Space: 'Space',
  Escape: 'Escape',
  Enter: 'Enter',
};

// Gives the page virtual time until it has loaded and shows its start screen; the bound is the
// machine's own time, as for the first frame.
// Polls `expression` on the machine's own clock, for a page whose clock runs freely (a worker
// keeps a clock of its own); false when it is still not true after `limit_ms`.
export async function until_true(p, expression, limit_ms) {
  for (let waited = 0; waited < limit_ms; waited += 100) {
    if (await p.evaluate(expression).catch(() => false)) {
      return true;
    }
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  return false;
}

export async function until_ready(p, limit_ms = 120000) {
  const started = Date.now();
  while (Date.now() - started < limit_ms) {
    if (await p.evaluate(`window.vexlorn_page !== undefined && vexlorn_page.state === 'ready'`)) {
      return true;
    }
    await p.run_for(50);
  }
  return false;
}

// Gets past the start screen as a player does, with a key, and waits for the game's first
// frame; true once it is drawn. Every test that plays starts so.
export async function start_play(p, limit_ms = 120000) {
  if (!(await until_ready(p, limit_ms))) {
    return false;
  }
  await p.key_down('Enter');
  await p.key_up('Enter');
  return p.first_frame(limit_ms);
}

// The pixel at (x, y) of a canvas snapshot as [r, g, b].
export function pixel(shot, x, y) {
  const i = (y * shot.width + x) * 4;
  return [shot.rgba[i], shot.rgba[i + 1], shot.rgba[i + 2]];
}
