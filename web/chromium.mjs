// chromium.mjs: what the web tests (tests/web/) and the figures (web/measure.mjs) share: a server
// for the built page on 127.0.0.1, Debian's Chromium headless in a fresh profile, driven over the
// DevTools protocol on a pipe (no npm package), and the page's canvas, title, keys and console as
// they read them. It is no part of the page and is never published.
import { spawn } from 'node:child_process';
import { createReadStream, existsSync, mkdtempSync, rmSync, statSync } from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';

const content_types = {
  '.html': 'text/html',
  '.js': 'text/javascript',
  '.css': 'text/css',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.ttf': 'font/ttf',
  '.png': 'image/png',
  '.webmanifest': 'application/manifest+json',
};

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

// Flags that keep the browser from reaching anything but the test's own server.
const offline_flags = [
  '--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--no-first-run',
  '--disable-default-apps',
  '--disable-extensions',
  '--no-default-browser-check',
  '--metrics-recording-only',
  '--password-store=basic',
  '--use-mock-keychain',
];

// A headless Chromium with its own profile folder (a new one unless `profile` is given). With
// `sound_locked` it keeps a browser's own rule that sound waits for the player's gesture.
export class browser {
  constructor(child, profile, owns_profile) {
    this.child = child;
    this.profile = profile;
    this.owns_profile = owns_profile;
    this.next_id = 1;
    this.pending = new Map();
    this.listeners = [];
    this.buffer = Buffer.alloc(0);
    this.output = '';
    // The longest one DevTools command may take: far more than any takes on a loaded machine
    // (evaluating the page's IndexedDB reads included).
    this.command_limit_ms = 120000;
    child.stdio[4].on('data', (chunk) => this.receive(chunk));
    child.stderr.on('data', (chunk) => {
      this.output += chunk;
    });
    this.exited = new Promise((resolve) => child.on('exit', resolve));
    // A browser that died answers nothing more: fail what waits for it instead of hanging.
    child.on('exit', (code, signal) => {
      for (const { reject, method } of this.pending.values()) {
        reject(new Error(`${method}: Chromium exited (${code ?? signal})\n${this.output}`));
      }
      this.pending.clear();
    });
  }

  static async launch(profile = null, { sound_locked = false } = {}) {
    const owns_profile = profile === null;
    const folder = profile ?? mkdtempSync(path.join(os.tmpdir(), 'vexlorn-chromium-'));
    const flags = [
      '--headless',
      '--remote-debugging-pipe',
      `--user-data-dir=${folder}`,
      '--disable-gpu',
      '--window-size=1280,960',
      ...(sound_locked ? [] : ['--autoplay-policy=no-user-gesture-required']),
      ...offline_flags,
    ];
    if (process.getuid && process.getuid() === 0) {
      flags.push('--no-sandbox');
    }
    flags.push('about:blank');
    // On a busy machine a Chromium now and then never answers its first command; a test would
    // then wait for it until its time runs out. Such a start is given up and made again.
    for (let attempt = 1; ; ++attempt) {
      const child = spawn(process.env.CHROMIUM || '/usr/bin/chromium', flags, {
        stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'],
      });
      const b = new browser(child, folder, owns_profile);
      let timer;
      const answered = await Promise.race([
        b.send('Target.setDiscoverTargets', { discover: true }).then(() => true, () => false),
        new Promise((resolve) => {
          timer = setTimeout(() => resolve(false), 30000);
        }),
      ]);
      clearTimeout(timer);
      if (answered) {
        return b;
      }
      child.kill('SIGKILL');
      await b.exited;
      if (attempt === 3) {
        throw new Error(`Chromium did not answer in three starts:\n${b.output}`);
      }
      console.error(`chromium: start ${attempt} did not answer; starting again`);
    }
  }

  receive(chunk) {
    this.buffer = Buffer.concat([this.buffer, chunk]);
    let end;
    while ((end = this.buffer.indexOf(0)) >= 0) {
      const message = JSON.parse(this.buffer.subarray(0, end).toString('utf8'));
      this.buffer = this.buffer.subarray(end + 1);
      if (message.id !== undefined && this.pending.has(message.id)) {
        const { resolve, reject, method } = this.pending.get(message.id);
        this.pending.delete(message.id);
        if (message.error) {
          reject(new Error(`${method}: ${message.error.message}`));
        } else {
          resolve(message.result);
        }
      } else if (message.method) {
        // A listener may take itself out while the event is handed round; iterating the live
        // array would then skip the one after it, and a waiter would miss its event.
        for (const listener of [...this.listeners]) {
          listener(message);
        }
      }
    }
  }

  send(method, params = {}, sessionId = undefined) {
    const id = this.next_id++;
    const message = { id, method, params };
    if (sessionId) {
      message.sessionId = sessionId;
    }
    // A command that is never answered would hold a test until its whole time ran out, with
    // no word of what it waited for: it fails instead, naming the command.
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => {
        this.pending.delete(id);
        reject(new Error(`${method}: no answer from Chromium in ${this.command_limit_ms} ms`));
      }, this.command_limit_ms);
      this.pending.set(id, {
        resolve: (value) => {
          clearTimeout(timer);
          resolve(value);
        },
        reject: (error) => {
          clearTimeout(timer);
          reject(error);
        },
        method,
      });
      this.child.stdio[3].write(JSON.stringify(message) + '\0');
    });
  }

  // Resolves with the first event named `method` (of the session, if given) that `test` accepts,
  // or with null after `limit_ms` of the machine's own time. Either way the listener is gone, so
  // an event that comes too late is taken by nobody.
  wait_for(method, sessionId = undefined, test = () => true, limit_ms = Infinity) {
    return new Promise((resolve) => {
      let timer;
      const done = (value) => {
        clearTimeout(timer);
        const at = this.listeners.indexOf(listener);
        if (at >= 0) {
          this.listeners.splice(at, 1);
        }
        resolve(value);
      };
      const listener = (message) => {
        if (message.method === method && (sessionId === undefined || message.sessionId === sessionId) &&
            test(message.params)) {
          done(message.params);
        }
      };
      this.listeners.push(listener);
      if (limit_ms !== Infinity) {
        timer = setTimeout(() => done(null), limit_ms);
      }
    });
  }

  async new_page() {
    const { targetId } = await this.send('Target.createTarget', { url: 'about:blank' });
    const { sessionId } = await this.send('Target.attachToTarget', { targetId, flatten: true });
    const p = new page(this, sessionId);
    await p.send('Page.enable');
    await p.send('Runtime.enable');
    return p;
  }

  async close() {
    try {
      await Promise.race([this.send('Browser.close'), new Promise((r) => setTimeout(r, 5000))]);
    } catch {
      // Already gone.
    }
    const timer = setTimeout(() => this.child.kill('SIGKILL'), 5000);
    await this.exited;
    clearTimeout(timer);
    if (this.owns_profile) {
      rmSync(this.profile, { recursive: true, force: true });
    }
  }
}

// One tab, with the game's clock on Chromium's virtual time: time moves only when the test
// lets it, and as fast as the machine runs the frames.
export class page {
  constructor(b, sessionId) {
    this.browser = b;
    this.sessionId = sessionId;
    // While true, virtual time waits for the page's fetches; a test of a page served from the
    // service worker's cache, with no server behind it, turns it off.
    this.network_wait = true;
    this.console = [];
    this.errors = [];
    b.listeners.push((message) => {
      if (message.sessionId !== sessionId) {
        return;
      }
      if (message.method === 'Runtime.consoleAPICalled') {
        this.console.push(message.params.args.map((a) => a.value ?? a.description).join(' '));
      } else if (message.method === 'Runtime.exceptionThrown') {
        this.errors.push(message.params.exceptionDetails.exception?.description ??
                         message.params.exceptionDetails.text);
      }
    });
  }

  send(method, params = {}) {
    return this.browser.send(method, params, this.sessionId);
  }

  // Resolves true once the page has printed `line` (console messages reach the test as events
  // of their own, which may trail the page's state); false if it has not after `limit_ms`.
  async printed(line, limit_ms = 10000) {
    for (let waited = 0; waited < limit_ms; waited += 20) {
      if (this.console.includes(line)) {
        return true;
      }
      await new Promise((resolve) => setTimeout(resolve, 20));
    }
    return this.console.includes(line);
  }

  async evaluate(expression) {
    const result = await this.send('Runtime.evaluate', {
      expression,
      returnByValue: true,
      awaitPromise: true,
    });
    if (result.exceptionDetails) {
      throw new Error(`${expression}: ${result.exceptionDetails.exception?.description ??
                      result.exceptionDetails.text}`);
    }
    return result.result.value;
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
    await this.run_virtual(ms, 'advance');
  }

  // Gives the page `ms` of virtual time; false when the budget has not run out after a while of
  // the machine's own time.
  async run_virtual(ms, policy) {
    const expired = this.browser.wait_for('Emulation.virtualTimeBudgetExpired', this.sessionId,
                                          () => true, 10000 + ms);
    await this.send('Emulation.setVirtualTimePolicy', { policy, budget: ms });
    return (await expired) !== null;
  }

  // Opens `url` with the clock stopped, so that nothing runs until the test gives it time.
  async open(url, before_load = '') {
    await this.send('Emulation.setVirtualTimePolicy', { policy: 'pause' });
    await this.open_live(url, before_load);
  }

  // Opens `url` on the machine's own clock, as a player's browser does, for what runs on a clock
  // of its own (a service worker) and must not wait for the test's steps. The test may stop the
  // clock later, once the page is loaded.
  async open_live(url, before_load = '') {
    this.network_wait = true;
    if (!this.counting_keys) {
      await this.send('Page.addScriptToEvaluateOnNewDocument', { source: count_keys });
      this.counting_keys = true;
    }
    if (before_load) {
      await this.send('Page.addScriptToEvaluateOnNewDocument', { source: before_load });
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
    await this.send('Input.dispatchKeyEvent', { type, ...keys[key] });
    for (let waited = 0; waited < 10000; waited += 5) {
      if (await this.evaluate('window.keys_seen') > seen) {
        return;
      }
      await new Promise((resolve) => setTimeout(resolve, 5));
    }
    throw new Error(`the page did not see ${type} ${key}`);
  }

  key_down(key) {
    return this.key_event('keyDown', key);
  }

  key_up(key) {
    return this.key_event('keyUp', key);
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

// The keys the game reads, as DevTools' Input.dispatchKeyEvent takes them.
export const keys = {
  Left: { key: 'ArrowLeft', code: 'ArrowLeft', windowsVirtualKeyCode: 37 },
  Right: { key: 'ArrowRight', code: 'ArrowRight', windowsVirtualKeyCode: 39 },
  Up: { key: 'ArrowUp', code: 'ArrowUp', windowsVirtualKeyCode: 38 },
  Space: { key: ' ', code: 'Space', windowsVirtualKeyCode: 32 },
  Escape: { key: 'Escape', code: 'Escape', windowsVirtualKeyCode: 27 },
  Enter: { key: 'Enter', code: 'Enter', windowsVirtualKeyCode: 13 },
};

// Gives the page virtual time until it has loaded and shows its start screen; the bound is the
// machine's own time, as for the first frame.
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
