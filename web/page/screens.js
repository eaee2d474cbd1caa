// screens.js: the start, pause and quit screens, the player's gestures that move between them,
// the sound's resumption in those gestures, the tab's title and the Fullscreen button.
'use strict';

(function() {
  var page = vexlorn_page;
  var canvas = document.getElementById('canvas');
  var screen_box = document.getElementById('screen');
  var status_line = document.getElementById('status');

  // A touch screen gets the touch buttons and screens that speak of taps; keys are spoken of
  // where there is a pointer finer than a finger (a keyboard comes with one), and anywhere
  // from the first key the player presses.
  function matches(query) {
    return !!(window.matchMedia && window.matchMedia(query).matches);
  }
  page.touch = navigator.maxTouchPoints > 0 || 'ontouchstart' in window;
  page.keys = !page.touch || matches('(any-pointer: fine)') || matches('(any-hover: hover)');

  // The words of each screen for the ways in the player has.
  function speak() {
    var root = document.documentElement.classList;
    root.toggle('touch', page.touch);
    root.toggle('keys', page.keys);
    var both = page.touch && page.keys;
    document.getElementById('prompt').textContent =
        both ? 'press any key or tap to play' :
        page.keys ? 'press any key or click to play' : 'tap anywhere to play';
    document.getElementById('pause-prompt').textContent =
        both ? 'press any key or tap to go on' :
        page.keys ? 'press any key or click to go on' : 'tap anywhere to go on';
    document.getElementById('quit-prompt').textContent =
        page.keys ? 'or press any key' : 'or tap anywhere';
  }
  speak();
  window.addEventListener('keydown', function(event) {
    if (event.isTrusted && !page.keys) {
      page.keys = true;
      speak();
    }
  }, true);
  document.getElementById('start-text').hidden = false;

  function show_screen(which) {
    if (page.state === 'failed') {
      return;
    }
    ['start', 'pause', 'quit'].forEach(function(name) {
      document.getElementById(name + '-text').hidden = name !== which;
    });
    document.getElementById('update').hidden =
        !page.update_ready || (which !== 'start' && which !== 'quit');
    screen_box.hidden = which === null;
    document.title = which === 'pause' ? 'Vexlorn (paused)' : 'Vexlorn';
  }
  page.show_screen = show_screen;

  // Nothing writes over the failed state's message.
  page.show_status = function(text) {
    if (page.state === 'failed') {
      return;
    }
    status_line.textContent = text;
  };

  page.show_update = function() {
    var which = page.state === 'quit' ? 'quit' :
                page.state === 'loading' || page.state === 'ready' ? 'start' : null;
    if (which) {
      show_screen(which);
    }
  };

  // The sound opens in the player's first real gesture, and in any later one that finds it
  // still closed (a game started with a pad button, which is no gesture to a browser).
  function open_sound() {
    var context = Module.audioContext;
    if (context && context.state === 'suspended' && page.state !== 'paused') {
      context.resume().catch(function() {});
    }
  }

  // ---- Starting ---------------------------------------------------------------------------

  // The game's main waits for the player: until then it has no time to lose lives in.
  page.start = function() {
    if (page.start_wanted || page.state === 'quit' || page.state === 'failed') {
      return;
    }
    page.start_wanted = true;
    if (page.loaded) {
      begin();
    } else {
      page.show_progress();
    }
  };

  page.on_loaded = function() {
    if (page.state === 'failed') {
      return;
    }
    if (page.start_wanted) {
      begin();
    } else {
      page.state = 'ready';
      page.show_status('');
    }
  };

  function begin() {
    if (page.state === 'failed') {
      return;
    }
    page.state = 'playing';
    show_screen(null);
    page.show_pads();
    canvas.focus();
    // Where the browser lets the sound play without a gesture (a game started by Play again,
    // whose click carries over), it plays from the first frame.
    open_sound();
    page.run_game();
  }

  page.on_flip = function() {
    page.frames += 1;
    if (page.frames % 60 === 0) {
      page.check_ratio();
    }
    if (page.frames === 1) {
      page.first_frame_ms = performance.now();
      window.dispatchEvent(new Event('vexlorn-first-frame'));
    }
  };

  // ---- Pausing ----------------------------------------------------------------------------

  page.pause = function() {
    if (page.state !== 'playing') {
      return;
    }
    page.state = 'paused';
    Module.vexlorn_clock.pause();
    page.release_pads();
    show_screen('pause');
    page.show_status('');
    page.watch_gamepads(true);
  };

  page.resume = function() {
    if (page.state !== 'paused' || document.hidden) {
      return;
    }
    page.state = 'playing';
    show_screen(null);
    canvas.focus();
    Module.vexlorn_clock.resume();
  };

  document.addEventListener('visibilitychange', function() {
    if (document.hidden) {
      page.pause();
    }
  });
  window.addEventListener('blur', page.pause);
  // Leaving the page keeps it whole for the browser's back/forward cache: Back finds it paused.
  window.addEventListener('pagehide', page.pause);

  // ---- Quitting ---------------------------------------------------------------------------

  // Escape ends the game as on the desktop. A fresh game is a fresh page, and the player's
  // gesture that asks for it carries over, so it starts without the start screen.
  page.quit = function() {
    if (page.state === 'failed') {
      return;
    }
    page.state = 'quit';
    canvas.hidden = true;
    page.hide_pads();
    show_screen('quit');
    page.show_status('');
    page.watch_gamepads(true);
    document.getElementById('again').focus();
  };

  page.play_again = function() {
    try {
      sessionStorage.setItem('vexlorn-play-again', '1');
    } catch {
      // No session storage: the start screen asks once more.
    }
    location.reload();
  };
  document.getElementById('again').addEventListener('click', function(event) {
    event.stopPropagation();
    page.play_again();
  });

  try {
    if (sessionStorage.getItem('vexlorn-play-again')) {
      sessionStorage.removeItem('vexlorn-play-again');
      page.start();
    }
  } catch {
    // No session storage: the start screen waits for the player.
  }

  // ---- The player's gestures ----------------------------------------------------------------

  // What a key, click, tap or pad button does to the page; false where it belongs to the game.
  page.on_gesture = function() {
    var state = page.state;
    if (state === 'loading' || state === 'ready') {
      page.start();
    } else if (state === 'paused') {
      page.resume();
    } else if (state === 'quit') {
      page.play_again();
    } else {
      return state === 'failed';
    }
    return true;
  };

  // Keys that answer the page (start, go on, play again) are the page's own: the game does not
  // see them, so the key that ends a pause cannot fire or quit.
  var swallowed_keys = {};
  window.addEventListener('keydown', function(event) {
    if (!event.isTrusted) {
      return;
    }
    open_sound();
    // Browsers do not count Escape as a gesture that may start sound; Tab moves the focus,
    // and a focused button takes its own keys.
    if ((event.key === 'Escape' && page.state !== 'paused') || event.key === 'Tab' ||
        (event.target.tagName === 'BUTTON' && (event.key === 'Enter' || event.key === ' '))) {
      return;
    }
    if (page.on_gesture()) {
      swallowed_keys[event.code] = true;
      event.preventDefault();
      event.stopImmediatePropagation();
    }
  }, true);
  window.addEventListener('keyup', function(event) {
    if (swallowed_keys[event.code]) {
      delete swallowed_keys[event.code];
      event.preventDefault();
      event.stopImmediatePropagation();
    }
  }, true);
  // A tap is a gesture once the finger lifts, a click once the button goes down.
  function on_pointer_gesture(event) {
    if (!event.isTrusted) {
      return;
    }
    open_sound();
    if (event.target.closest && event.target.closest('#fullscreen')) {
      return;
    }
    page.on_gesture();
  }
  window.addEventListener('mousedown', on_pointer_gesture, true);
  window.addEventListener('touchend', on_pointer_gesture, true);

  // The game's keys must not scroll the page.
  var game_keys = [' ', 'ArrowLeft', 'ArrowRight', 'ArrowUp', 'ArrowDown'];
  window.addEventListener('keydown', function(event) {
    if (game_keys.indexOf(event.key) >= 0) {
      event.preventDefault();
    }
  });

  // ---- Fullscreen -------------------------------------------------------------------------

  // The settings file's fullscreen flag cannot take the browser to full screen (only a gesture
  // can); this button does, where the page may go full screen at all. Tab reaches it.
  var fullscreen_button = document.getElementById('fullscreen');
  fullscreen_button.hidden = !document.fullscreenEnabled;
  fullscreen_button.addEventListener('click', function(event) {
    event.stopPropagation();
    event.currentTarget.blur();
    document.documentElement.requestFullscreen().catch(function() {});
    canvas.focus();
  });
})();
