// gamepad.js: a pad as a way in: its buttons start, go on and play again as a key does, the
// screens name it, and it is read only while one is connected.
'use strict';

(function() {
  var page = vexlorn_page;
  var connected = {};
  page.gamepads_connected = 0;

  // A pad's name as the browser gives it, without the maker's numbers in brackets.
  function short_name(gamepad) {
    return gamepad.id.replace(/\s*\(.*$/, '').trim() || 'the gamepad';
  }

  function name_pads() {
    var names = Object.keys(connected).map(function(index) {
      return connected[index];
    });
    Array.prototype.forEach.call(document.querySelectorAll('.gamepad-text'), function(line) {
      line.hidden = names.length === 0;
    });
    Array.prototype.forEach.call(document.querySelectorAll('.gamepad-name'), function(span) {
      span.textContent = names.join(', ');
    });
  }

  // The page asks the pads only on its own screens, and only while one is there; in play the
  // game reads them itself.
  var held = {};
  var polling = false;
  var prime = false;
  function poll() {
    polling = false;
    var state = page.state;
    if (page.gamepads_connected === 0 || state === 'playing' || state === 'failed') {
      held = {};
      return;
    }
    var gamepads = navigator.getGamepads ? navigator.getGamepads() : [];
    var pressed = false;
    var now_held = {};
    for (var i = 0; i < gamepads.length; i++) {
      var gamepad = gamepads[i];
      if (!gamepad) {
        continue;
      }
      gamepad.buttons.forEach(function(button, index) {
        if (button.pressed) {
          var key = gamepad.index + ':' + index;
          now_held[key] = true;
          // A button already held when the screen came (the one that fired as the game
          // paused) must be let go first.
          pressed = pressed || !held[key];
        }
      });
    }
    held = now_held;
    if (prime) {
      prime = false;
      pressed = false;
    }
    if (pressed) {
      page.on_gesture();
    }
    watch();
  }

  // `settled`: what is held now is no press (the screen came while a button was down).
  // Asked 20 times a second, enough for a press and cheap on a waiting screen.
  function watch(settled) {
    prime = prime || !!settled;
    if (!polling && page.gamepads_connected > 0) {
      polling = true;
      setTimeout(poll, 50);
    }
  }
  page.watch_gamepads = watch;

  window.addEventListener('gamepadconnected', function(event) {
    connected[event.gamepad.index] = short_name(event.gamepad);
    page.gamepads_connected = Object.keys(connected).length;
    name_pads();
    // The button that made the browser show the pad counts as a press.
    held = {};
    watch();
  });
  window.addEventListener('gamepaddisconnected', function(event) {
    delete connected[event.gamepad.index];
    page.gamepads_connected = Object.keys(connected).length;
    name_pads();
  });
})();
