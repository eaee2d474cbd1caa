// failure.js: what the page knows about itself, and its one failed state: a message that says
// what failed and what to try, and that nothing replaces. Loaded first, so that it also sees
// the other scripts fail.
'use strict';

// For the player's curiosity and for the tests and figures. `state` goes loading/ready ->
// playing <-> paused -> quit, or to failed from anywhere. `caption` is the game's window
// caption with its frame statistics, which a browser's tab does not show.
window.vexlorn_page = {
  frames: 0,
  first_frame_ms: null,
  state: 'loading',
  loaded: false,
  start_wanted: false,
  bytes_loaded: 0,
  bytes_total: 0,
  caption: '',
  failure: null,
  update_ready: false,
};

(function() {
  // Shows the failed state for good: `what` failed, `advice` says what the player can try.
  function fail(what, advice) {
    if (vexlorn_page.state === 'failed') {
      return;
    }
    vexlorn_page.state = 'failed';
    vexlorn_page.failure = what;
    console.log('failed: ' + what);
    document.getElementById('failed-what').textContent = 'Vexlorn could not start: ' + what + '.';
    document.getElementById('failed-try').textContent =
        advice || 'Reload the page to try again; if it fails again, try another browser.';
    document.getElementById('failed').hidden = false;
    ['screen', 'pads', 'canvas', 'touch-again'].forEach(function(id) {
      document.getElementById(id).hidden = true;
    });
    try {
      if (window.Module && Module.vexlorn_clock) {
        Module.vexlorn_clock.pause();
      }
    } catch {
      // The runtime may be the part that broke.
    }
  }
  vexlorn_page.fail = fail;

  if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
    fail('this browser does not run WebAssembly',
         'Turn WebAssembly on in the browser\'s settings, or play in a current browser.');
  }

  // Anything thrown that nobody catches leaves the game unable to go on.
  window.addEventListener('error', function(event) {
    fail('the page met an error (' + (event.message || 'unknown') + ')');
  });
  window.addEventListener('unhandledrejection', function(event) {
    var reason = event.reason;
    fail('the page met an error (' + (reason && reason.message ? reason.message : reason) + ')');
  });
})();
