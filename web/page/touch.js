// touch.js: fits the field and the touch buttons to the window, and turns fingers on the
// buttons into the game's keys, following each finger from button to button.
'use strict';

(function() {
  var page = vexlorn_page;
  var canvas = document.getElementById('canvas');
  var pads = document.getElementById('pads');
  var again_hint = document.getElementById('touch-again');
  var ids = {left: 'pad-left', right: 'pad-right', fire: 'pad-fire'};

  // Laid out again only when something that moves it happens, never per frame: reading the
  // window's size each frame was most of the page's own script in play. Only a change is
  // written.
  var fitted = '';
  var fitted_field = '';
  var fitted_ratio = 0;
  var fullscreen_button = document.getElementById('fullscreen');
  function fit() {
    var view = {width: window.innerWidth, height: window.innerHeight,
                ratio: window.devicePixelRatio || 1};
    // The Fullscreen button shows where the page may go full screen and is not there yet.
    var button = !!document.fullscreenEnabled && !document.fullscreenElement;
    var key = [view.width, view.height, view.ratio, canvas.width, canvas.height, page.touch,
               button].join();
    if (key === fitted && canvas.style.width) {
      return;
    }
    fitted = key;
    fitted_field = canvas.width + 'x' + canvas.height;
    fitted_ratio = view.ratio;
    var placed = vexlorn_layout(view, {width: canvas.width, height: canvas.height}, page.touch,
                                button);
    var box = placed.canvas;
    canvas.style.left = box.left + 'px';
    canvas.style.top = box.top + 'px';
    canvas.style.width = box.width + 'px';
    canvas.style.height = box.height + 'px';
    canvas.classList.toggle('smooth', !placed.pixelated);
    if (placed.fullscreen) {
      fullscreen_button.style.left = placed.fullscreen.left + 'px';
      fullscreen_button.style.top = placed.fullscreen.top + 'px';
      fullscreen_button.style.right = 'auto';
    }
    document.documentElement.classList.add('placed');
    if (placed.buttons) {
      Object.keys(ids).forEach(function(name) {
        var button = document.getElementById(ids[name]).style;
        var place = placed.buttons[name];
        button.left = place.left + 'px';
        button.top = place.top + 'px';
        button.width = place.size + 'px';
        button.height = place.size + 'px';
      });
    }
  }
  page.fit = fit;

  // The pixel ratio alone can change with no resize (a window moved to a denser screen). A
  // browser tells a media query on the old ratio; Chromium's device emulation tells nothing,
  // so the frame hook also looks once a second. Reading it every frame cost as much as the
  // whole layout check did.
  page.check_ratio = function() {
    if ((window.devicePixelRatio || 1) !== fitted_ratio) {
      fit();
    }
  };
  function watch_ratio() {
    if (!window.matchMedia) {
      return;
    }
    var query = window.matchMedia('(resolution: ' + fitted_ratio + 'dppx)');
    var changed = function() {
      if (query.removeEventListener) {
        query.removeEventListener('change', changed);
      } else {
        query.removeListener(changed);
      }
      fit();
      watch_ratio();
    };
    if (query.addEventListener) {
      query.addEventListener('change', changed);
    } else {
      query.addListener(changed);
    }
  }
  // The window's size: its resize comes with the browser's next rendering, before that frame
  // is drawn. A phone's rotation may tell before the new size is known, so the frame after
  // it looks again, as it does after full screen is entered or left.
  function fit_now_and_next_frame() {
    fit();
    requestAnimationFrame(fit);
  }
  window.addEventListener('resize', fit);
  window.addEventListener('orientationchange', fit_now_and_next_frame);
  document.addEventListener('fullscreenchange', fit_now_and_next_frame);
  document.addEventListener('webkitfullscreenchange', fit_now_and_next_frame);
  if (window.visualViewport) {
    window.visualViewport.addEventListener('resize', fit);
  }
  window.addEventListener('load', fit);
  // The game's size: the emulation's setting of the video mode sets the canvas's size and
  // takes its style's size away. Told at once, before the browser draws the canvas again.
  if (window.MutationObserver) {
    new MutationObserver(function() {
      if (!canvas.style.width || fitted_field !== canvas.width + 'x' + canvas.height) {
        fit();
      }
    }).observe(canvas, {attributes: true, attributeFilter: ['width', 'height', 'style']});
  }
  // On a touch screen the buttons are there from the start screen on: a player sees where the
  // thumbs go before the game begins.
  pads.hidden = !page.touch || page.state === 'failed';
  fit();
  watch_ratio();

  // Each button holds its key down for as long as a finger (or the mouse) is on it, as the
  // keyboard's own key would: the game reads the held keys each frame.
  var pad_keys = {
    'pad-left': {key: 'ArrowLeft', code: 'ArrowLeft', keyCode: 37},
    'pad-right': {key: 'ArrowRight', code: 'ArrowRight', keyCode: 39},
    'pad-fire': {key: ' ', code: 'Space', keyCode: 32},
  };
  // The button each finger is on now (null when on none), by pointer id.
  var fingers = {};

  function send_key(type, key) {
    var event = new KeyboardEvent(type, {key: key.key, code: key.code, bubbles: true,
                                         cancelable: true});
    Object.defineProperty(event, 'keyCode', {value: key.keyCode});
    Object.defineProperty(event, 'which', {value: key.keyCode});
    document.dispatchEvent(event);
  }

  function fingers_on(id) {
    return Object.keys(fingers).filter(function(pointer) {
      return fingers[pointer] === id;
    }).length;
  }

  // Presses and releases each button to match the fingers on it.
  function update_buttons() {
    Object.keys(pad_keys).forEach(function(id) {
      var button = document.getElementById(id);
      var wanted = fingers_on(id) > 0 && page.state === 'playing';
      var held = button.classList.contains('held');
      if (wanted && !held) {
        button.classList.add('held');
        send_key('keydown', pad_keys[id]);
      } else if (!wanted && held) {
        button.classList.remove('held');
        send_key('keyup', pad_keys[id]);
      }
    });
  }

  function button_at(x, y) {
    var element = document.elementFromPoint(x, y);
    var button = element && element.closest ? element.closest('.pad') : null;
    return button && pad_keys[button.id] ? button.id : null;
  }

  page.release_pads = function() {
    fingers = {};
    update_buttons();
  };

  page.show_pads = function() {
    pads.hidden = !page.touch;
    fit();
  };

  page.hide_pads = function() {
    page.release_pads();
    pads.hidden = true;
    again_hint.hidden = true;
  };

  // A finger that went down on a button is followed wherever it slides: onto another button it
  // acts as that one, off every button it lets go. The first button does not keep it.
  pads.addEventListener('pointerdown', function(event) {
    var id = button_at(event.clientX, event.clientY);
    if (!id) {
      return;
    }
    event.preventDefault();
    if (event.target.hasPointerCapture && event.target.hasPointerCapture(event.pointerId)) {
      event.target.releasePointerCapture(event.pointerId);
    }
    fingers[event.pointerId] = id;
    update_buttons();
  });
  window.addEventListener('pointermove', function(event) {
    if (!(event.pointerId in fingers)) {
      return;
    }
    var id = button_at(event.clientX, event.clientY);
    if (id !== fingers[event.pointerId]) {
      fingers[event.pointerId] = id;
      update_buttons();
    }
  });
  ['pointerup', 'pointercancel'].forEach(function(type) {
    window.addEventListener(type, function(event) {
      if (event.pointerId in fingers) {
        delete fingers[event.pointerId];
        update_buttons();
      }
    });
  });
  pads.addEventListener('contextmenu', function(event) {
    event.preventDefault();
  });
  canvas.addEventListener('contextmenu', function(event) {
    event.preventDefault();
  });

  // The game-over screen asks for Space, which a touch screen has not got; FIRE is its Space.
  page.on_text = function(text) {
    if (page.touch && /^Press Space/.test(text) && page.state === 'playing') {
      again_hint.hidden = false;
    }
  };
  document.addEventListener('keydown', function(event) {
    if (event.code === 'Space') {
      again_hint.hidden = true;
    }
  });
})();
