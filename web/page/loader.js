// loader.js: fetches the game's files with a visible count of their bytes, checks that each is
// what it should be, opens the sound suspended, and starts the game's runtime; registers the
// service worker and tells the screens when a new version has come in.
'use strict';

(function() {
  var page = vexlorn_page;
  // The files the game waits for, by role: [published name, size in bytes]. Written in when the
  // site is put together; every name carries its content's digest.
  var build = JSON.parse(document.getElementById('build').textContent);
  var downloads = build.files;
  page.version = build.version;
  page.bytes_total = Object.keys(downloads).reduce(function(sum, role) {
    return sum + downloads[role][1];
  }, 0);

  function kilobytes(bytes) {
    return Math.round(bytes / 1024);
  }

  function show_progress() {
    var text = 'Loading... ' + kilobytes(page.bytes_loaded) + ' of ' +
               kilobytes(page.bytes_total) + ' KB';
    page.show_status(page.start_wanted ? text + ': the game starts when it is in' : text);
  }
  page.show_progress = show_progress;

  // A host that answers a missing file with a page of its own sends HTML with status 200; the
  // size, known in advance, tells the difference from the real file.
  function check(role, response, bytes) {
    var name = downloads[role][0];
    var type = response.headers.get('Content-Type') || '';
    if (bytes !== downloads[role][1]) {
      throw new Error('the file ' + name + ' came back as ' + bytes + ' bytes' +
                      (type ? ' of ' + type : '') + ' instead of ' + downloads[role][1]);
    }
    if (/^text\/html/i.test(type)) {
      throw new Error('the file ' + name + ' came back as a web page');
    }
  }

  // Fetches one file, counting its bytes as they arrive; resolves to an ArrayBuffer.
  function download(role) {
    var name = downloads[role][0];
    return fetch(name).catch(function() {
      // A frame sandboxed without allow-same-origin has no origin of its own, and every fetch
      // of its own files is a refused cross-origin one.
      if (window.origin === 'null') {
        throw new Error('the file ' + name + ' could not be downloaded: this frame is ' +
                        'sandboxed without allow-same-origin');
      }
      throw new Error('the file ' + name + ' could not be downloaded (no connection)');
    }).then(function(response) {
      if (!response.ok) {
        throw new Error('the file ' + name + ' could not be downloaded (' + response.status +
                        (response.statusText ? ' ' + response.statusText : '') + ')');
      }
      var reader = response.body.getReader();
      var parts = [];
      var size = 0;
      function next() {
        return reader.read().then(function(chunk) {
          if (chunk.done) {
            check(role, response, size);
            var whole = new Uint8Array(size);
            var at = 0;
            parts.forEach(function(part) {
              whole.set(part, at);
              at += part.length;
            });
            return whole.buffer;
          }
          parts.push(chunk.value);
          size += chunk.value.length;
          if (page.state !== 'failed') {
            page.bytes_loaded += chunk.value.length;
            show_progress();
          }
          return next();
        });
      }
      return next();
    });
  }

  // The game's script runs as a file of its own under the page's policy; its bytes are counted
  // once it is in.
  function run_script(role) {
    return new Promise(function(resolve, reject) {
      var script = document.createElement('script');
      script.src = downloads[role][0];
      script.onload = function() {
        page.bytes_loaded += downloads[role][1];
        show_progress();
        resolve();
      };
      script.onerror = function() {
        reject(new Error('the file ' + downloads[role][0] + ' could not be downloaded'));
      };
      document.body.appendChild(script);
    });
  }

  // The sound is opened while the page loads, suspended, and resumed in the player's gesture:
  // opened after the key, it held the first frame back while the browser looked for the output
  // device. Chromium's first AudioContext in a page waits for that on the page's own thread
  // (a second on a busy machine, and a long task of the page's load); asked for the list of
  // devices first, the browser does the same work away from the page, after which the context
  // opens in milliseconds. The list itself is not read. A browser that never answers does not
  // hold the game back for more than three seconds.
  function warm_sound() {
    var warmed = Promise.resolve();
    try {
      if (navigator.mediaDevices && navigator.mediaDevices.enumerateDevices) {
        warmed = navigator.mediaDevices.enumerateDevices();
      }
    } catch {
      // No devices to ask for here (an insecure page, a sandboxed frame): nothing to warm.
    }
    return Promise.race([
      warmed.catch(function() {}),
      new Promise(function(resolve) {
        setTimeout(resolve, 3000);
      }),
    ]);
  }

  function open_sound() {
    var Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) {
      return null;
    }
    try {
      // Suspended by the page, a context stays so until the page resumes it, even where the
      // browser would let it start by itself.
      var context = new Context();
      context.suspend();
      return context;
    } catch (error) {
      console.log('sound: ' + error);
      return null;
    }
  }

  window.Module = {
    canvas: document.getElementById('canvas'),
    // Set once warm_sound has done, before the game's runtime starts.
    audioContext: null,
    onFlip: function() {
      page.on_flip();
    },
    onQuit: function() {
      page.quit();
    },
    onCaption: function(caption) {
      page.caption = caption;
    },
    onText: function(text) {
      page.on_text(text);
    },
    gamepadsConnected: function() {
      return page.gamepads_connected;
    },
    // A browser test that runs the page on a virtual clock of its own gets display frames at
    // that clock's whim, not the display's; it asks for the timers' pacing instead.
    timerPacing: window.vexlorn_virtual_clock === true,
    onAbort: function(what) {
      page.fail('the game stopped (' + what + ')');
    },
    locateFile: function(name) {
      return name;
    },
    // The sounds go to Web Audio as bytes; decoding them again as <audio> elements while
    // loading would only slow the start.
    noAudioDecoding: true,
    // No setStatus: given one, the runtime starts the game from a timer after the player's key
    // instead of in it, and the first frame came a browser frame later.
    preRun: [function() {
      start_held = true;
      addRunDependency('vexlorn-start');
    }],
    // The game is ready once all the runtime waits for before main is in but the player: the
    // images being decoded and the stored settings being read as well as the files.
    monitorRunDependencies: function(left) {
      dependencies_left = left;
      if (start_held && left === 1 && !page.loaded) {
        // The other parts' preRun may still add what they wait for in this same turn.
        Promise.resolve().then(function() {
          if (dependencies_left === 1 && !page.loaded) {
            page.loaded = true;
            page.on_loaded();
          }
        });
      }
    },
  };
  var start_held = false;
  var dependencies_left = 0;
  page.run_game = function() {
    removeRunDependency('vexlorn-start');
  };

  if (page.state !== 'failed') {
    show_progress();
    var fetched = {};
    var sound = warm_sound().then(function() {
      Module.audioContext = open_sound();
    });
    Promise.all(['wasm', 'data', 'font'].map(function(role) {
      return download(role).then(function(buffer) {
        fetched[role] = buffer;
      });
    }).concat([sound])).then(function() {
      // TTF_OpenFont("Aaargh.ttf") names the font the emulation asks the browser for.
      var face = new FontFace('Aaargh.ttf', fetched.font);
      document.fonts.add(face);
      return face.load().catch(function() {
        throw new Error('the file ' + downloads.font[0] + ' is not a font');
      });
    }).then(function() {
      Module.wasmBinary = fetched.wasm;
      // The data file fetched above, handed over instead of being fetched again.
      Module.getPreloadedPackage = function() {
        return fetched.data;
      };
      return run_script('script');
    }).catch(function(error) {
      page.fail(error.message, window.origin === 'null' ?
          'Open the game in a tab of its own, or let its frame use allow-same-origin.' : null);
    });
  }

  // Offline after the first visit, where the page is served over http(s). A sandboxed frame
  // may not register a worker; it plays without one.
  try {
    if ('serviceWorker' in navigator && /^https?:$/.test(location.protocol)) {
      // A new version is kept by its new worker, which takes over only once no page plays the
      // old one; until then the player is told that it is there. Each worker names its version.
      navigator.serviceWorker.addEventListener('message', function(event) {
        var version = event.data && event.data.vexlorn_version;
        if (version && version !== page.version && !page.update_ready) {
          page.update_ready = true;
          page.show_update();
        }
      });
      navigator.serviceWorker.startMessages();
      navigator.serviceWorker.register('sw.js').then(function(registration) {
        function watch(worker) {
          if (!worker) {
            return;
          }
          var check_state = function() {
            if (worker.state === 'installed') {
              worker.postMessage('version');
            }
          };
          worker.addEventListener('statechange', check_state);
          check_state();
        }
        watch(registration.waiting);
        registration.addEventListener('updatefound', function() {
          watch(registration.installing);
        });
      }).catch(function(error) {
        console.log('offline: ' + error);
      });
    }
  } catch (error) {
    console.log('offline: ' + error);
  }
})();
