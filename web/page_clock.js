// page_clock.js: lets the page pause the game, linked with --js-library after the emulation.
//
// A desktop game whose window is hidden keeps its own time; a player who leaves a browser tab
// expects to come back to the moment they left. So while the page says the game is paused, no
// frame runs, the game's clock stands still and the sound is held; on return the game goes on
// from that very tick, with no frames to catch up.
//
// Both wrappers call through to the emulation's own SDL_GetTicks and SDL_Delay, kept under
// names of their own, so that whatever those do in this emscripten still happens.
//
// The page drives it through Module.vexlorn_clock: pause(), resume(), paused and ticks().
//
// A test that compares the browser's frames with the desktop's runs the game on a clock of its
// own, as the desktop's replays do: once it sets vexlorn_clock.virtual_ms (before the game
// starts), the game's clock reads that, and only the game's waits move it, by what each asks
// for; after each wait vexlorn_clock.after_wait, where set, is called with the new time.

(function() {
  var library = LibraryManager.library;

  // The emulation's own function `name`, with its dependencies, under `own_name`. The
  // wrapper keeps the rest of the entry's decorations (its signature, its proxying, and in
  // newer emscriptens the mark that makes SDL_Delay asynchronous).
  function keep(name, own_name) {
    if (typeof library[name] !== 'function') {
      throw new Error('web/page_clock.js: the emulation has no function ' + name + ' to wrap');
    }
    var kept = {};
    kept[own_name] = library[name];
    kept[own_name + '__deps'] = library[name + '__deps'] || [];
    return kept;
  }

  var entries = {
    $vexlorn_clock__deps: ['$vexlorn_sdl_get_ticks'],
    $vexlorn_clock__postset: "Module['vexlorn_clock'] = vexlorn_clock;",
    $vexlorn_clock: {
      paused: false,
      // Milliseconds of real time the game has not seen, and when the running pause began.
      held_ms: 0,
      paused_since: 0,
      // The frame that met the pause in its wait, released by resume().
      held_frame: null,
      sound_held: false,
      // Whether the display's frames pace the game (null until the first wait asks: this object
      // is written into the output when it is built, away from any browser), and how many
      // waits in a row they missed.
      by_display: null,
      late_frames: 0,
      last_display_frame: -1e9,
      display_wait: false,
      // The display's wait now under way: when it gives up on the display, and how it ends.
      waiting: null,
      // Whether the one fallback timer is set. It is set again only when it has fired and a
      // wait is under way, at least 100 ms later, never once a frame.
      watchdog: false,

      arm_watchdog: function(after) {
        if (vexlorn_clock.watchdog) {
          return;
        }
        vexlorn_clock.watchdog = true;
        setTimeout(vexlorn_clock.on_watchdog, Math.max(0, after));
      },

      on_watchdog: function() {
        vexlorn_clock.watchdog = false;
        var wait = vexlorn_clock.waiting;
        if (wait && performance.now() >= wait.limit) {
          wait.go(false);
          wait = vexlorn_clock.waiting;
        }
        if (wait) {
          vexlorn_clock.arm_watchdog(Math.max(100, wait.limit - performance.now()));
        }
      },

      // A test's clock: while set, the game's ticks read it, and each wait advances it.
      virtual_ms: null,
      after_wait: null,

      ticks: function() {
        if (vexlorn_clock.virtual_ms !== null) {
          return vexlorn_clock.virtual_ms | 0;
        }
        var held = vexlorn_clock.held_ms;
        if (vexlorn_clock.paused) {
          held += Date.now() - vexlorn_clock.paused_since;
        }
        return (vexlorn_sdl_get_ticks() - held) | 0;
      },

      pause: function() {
        if (vexlorn_clock.paused) {
          return;
        }
        vexlorn_clock.paused = true;
        vexlorn_clock.paused_since = Date.now();
        if (typeof SDL != 'undefined' && SDL.audioContext && SDL.audioContext.state === 'running') {
          SDL.audioContext.suspend();
          vexlorn_clock.sound_held = true;
        }
      },

      resume: function() {
        if (!vexlorn_clock.paused) {
          return;
        }
        vexlorn_clock.held_ms += Date.now() - vexlorn_clock.paused_since;
        vexlorn_clock.paused = false;
        if (vexlorn_clock.sound_held) {
          vexlorn_clock.sound_held = false;
          SDL.audioContext.resume();
        }
        var frame = vexlorn_clock.held_frame;
        vexlorn_clock.held_frame = null;
        if (frame) {
          frame();
        }
      },
    },

    SDL_GetTicks: function() {
      return vexlorn_clock.ticks();
    },

    // The game waits here between frames, the only place where the page's events can run, so
    // a pause always finds it here: once the wait is over, the frame is held until the page
    // resumes. Asyncify calls this once to leave the wait and once to come back; the hold
    // starts only on the way back (state Normal), never while the wait is unwinding.
    //
    // The wait ends at the display's next frame once the game's deadline is less than half a
    // frame away, so that each frame the browser shows advances the game exactly one step while
    // the game keeps its own 60 steps a second; a timer would drift against the display and
    // show 0 or 2 steps in some frames. Where the display gives no frames at all (a headless
    // page on a clock of its own), the emulation's own timer wait takes over for good; a page
    // that asks for timers (Module.timerPacing) has them from the start.
    SDL_Delay: function(delay) {
      if (vexlorn_clock.virtual_ms !== null && Asyncify.state === Asyncify.State.Normal) {
        vexlorn_clock.virtual_ms += delay;
        if (vexlorn_clock.after_wait) {
          vexlorn_clock.after_wait(vexlorn_clock.virtual_ms);
        }
      }
      if (vexlorn_clock.display_wait) {
        // Coming back from the display's wait.
        vexlorn_clock.display_wait = false;
        Asyncify.handleSleep(function() {});
        return;
      }
      if (vexlorn_clock.by_display === null) {
        vexlorn_clock.by_display = typeof requestAnimationFrame == 'function' &&
                                   !Module['timerPacing'];
      }
      if (vexlorn_clock.by_display && Asyncify.state === Asyncify.State.Normal) {
        vexlorn_clock.display_wait = true;
        Asyncify.handleSleep(function(wake_up) {
          var deadline = performance.now() + delay;
          var done = false;
          function go(by_display) {
            if (done) {
              return;
            }
            done = true;
            vexlorn_clock.waiting = null;
            // Late only where the display has given no frame at all lately; a busy machine's
            // display frames that come late still pace the game.
            var display_alive = performance.now() - vexlorn_clock.last_display_frame < 250;
            vexlorn_clock.late_frames = by_display || display_alive ? 0 :
                                        vexlorn_clock.late_frames + 1;
            if (vexlorn_clock.late_frames >= 3) {
              vexlorn_clock.by_display = false;
            }
            if (vexlorn_clock.paused) {
              vexlorn_clock.held_frame = wake_up;
            } else {
              wake_up();
            }
          }
          function frame(now) {
            vexlorn_clock.last_display_frame = performance.now();
            if (done) {
              return;
            }
            if (now >= deadline - 8) {
              go(true);
            } else {
              requestAnimationFrame(frame);
            }
          }
          requestAnimationFrame(frame);
          // Where the display gives no frame, the wait ends at this limit all the same, by the
          // one fallback timer (set here only when none is).
          vexlorn_clock.waiting = {limit: deadline + 34, go: go};
          vexlorn_clock.arm_watchdog(delay + 34);
        });
        return;
      }
      vexlorn_sdl_delay(delay);
      if (vexlorn_clock.paused && Asyncify.state === Asyncify.State.Normal) {
        Asyncify.handleSleep(function(wake_up) {
          vexlorn_clock.held_frame = wake_up;
        });
      }
    },
  };
  Object.assign(entries, keep('SDL_GetTicks', '$vexlorn_sdl_get_ticks'));
  Object.assign(entries, keep('SDL_Delay', '$vexlorn_sdl_delay'));
  entries.SDL_GetTicks__deps = (library.SDL_GetTicks__deps || []).concat(['$vexlorn_clock']);
  entries.SDL_Delay__deps = (library.SDL_Delay__deps || []).concat(
      ['$vexlorn_clock', '$vexlorn_sdl_delay', '$Asyncify']);
  mergeInto(LibraryManager.library, entries);
})();
