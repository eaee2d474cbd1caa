// sdl_mends.js: corrections to Emscripten's SDL 1.2 emulation (its library_sdl.js), linked with
// --js-library. Each mend restores one thing SDL 1.2 itself does, wraps the emulation's own
// function and calls through to it, and acts only where the emulation lacks the behaviour, so
// that it falls away by itself once the emulation does the same. Checked against emscripten
// 3.1.6 (Debian 12) and 3.1.69 (Debian 13).
//
// The emulation keeps every surface twice: a canvas, which its blits and fills draw on, and the
// pixel memory. Here, as in SDL 1.2, the memory is the picture: the platform layer's own blit
// and fill (src/platform/memory_blit.cpp, held against SDL 1.2 by a unit test) take the place
// of the emulation's and draw there, a canvas is read only once for what only the browser can
// draw (a decoded image, a text), and the screen's memory is shown at each flip.

// Where a mend cannot tell from the emulation's own answers whether it is needed, it is kept
// for the emulations it was checked against, and any other version stops the build until
// someone has checked it there.
var vexlorn_checked_versions = ['3.1.6', '3.1.69'];
if (!vexlorn_checked_versions.includes(EMSCRIPTEN_VERSION)) {
  throw new Error(`web/sdl_mends.js: emscripten ${EMSCRIPTEN_VERSION} is not one the mends ` +
                  `were checked against (${vexlorn_checked_versions.join(', ')}); check each ` +
                  `mend against its library_sdl.js and add the version`);
}

// SDL 1.2's pixel format holds each channel's loss and shift right after the four masks. The
// emulation's struct is laid out so on both versions, but 3.1.69 no longer names those fields,
// so their offsets are taken from Amask, after checking the layout they rely on.
var vexlorn_format = C_STRUCTS.SDL_PixelFormat;
if (vexlorn_format.Amask !== 24 || vexlorn_format.__size__ !== 44 ||
    (vexlorn_format.Rloss !== undefined && vexlorn_format.Rloss !== vexlorn_format.Amask + 4) ||
    (vexlorn_format.Rshift !== undefined && vexlorn_format.Rshift !== vexlorn_format.Amask + 8)) {
  throw new Error('web/sdl_mends.js: SDL_PixelFormat is not laid out as the mends expect ' +
                  JSON.stringify(vexlorn_format));
}

// Gives `name` a wrapper: the emulation's function stays in the output as
// vexlorn_emulated_<name> with its own dependencies, and `wrapper` calls it.
function vexlorn_wrap(name, deps, wrapper) {
  var library = LibraryManager.library;
  if (typeof library[name] !== 'function') {
    throw new Error(`web/sdl_mends.js: the emulation has no function ${name} to wrap`);
  }
  var saved = `$vexlorn_emulated_${name}`;
  var entries = {};
  entries[saved] = library[name];
  entries[`${saved}__deps`] = library[`${name}__deps`] || [];
  entries[`${name}__deps`] = entries[`${saved}__deps`].concat([saved], deps);
  entries[name] = wrapper;
  mergeInto(library, entries);
}

mergeInto(LibraryManager.library, {
  // Copies a surface's canvas into its pixel memory without leaving it locked, as the
  // emulation's own IMG_Load does: once, for a picture that only the browser can draw (a
  // decoded image, a text).
  $vexlorn_read_back__deps: ['$vexlorn_emulated_SDL_LockSurface'],
  $vexlorn_read_back: function(surf) {
    vexlorn_emulated_SDL_LockSurface(surf);
    SDL.surfaces[surf].locked--;
  },

  $vexlorn_amask: function(surf) {
    var format = {{{ makeGetValue('surf', C_STRUCTS.SDL_Surface.format, 'void*') }}};
    return {{{ makeGetValue('format', C_STRUCTS.SDL_PixelFormat.Amask, 'i32') }}};
  },

  // SDL 1.2 describes every channel of a pixel format by its mask, its shift and its loss
  // (8 less the mask's width; 8 for a missing channel). The emulation fills in the masks only,
  // so code that shifts a channel out of a pixel, as the game's alpha test does, read 0 for
  // every pixel: nothing could be hit and nothing eroded. Only bytes that disagree with the
  // masks are written.
  $vexlorn_complete_format: function(surf) {
    var format = {{{ makeGetValue('surf', C_STRUCTS.SDL_Surface.format, 'void*') }}};
    var masks = format + {{{ C_STRUCTS.SDL_PixelFormat.Rmask }}};
    var losses = format + {{{ C_STRUCTS.SDL_PixelFormat.Amask + 4 }}};
    var shifts = format + {{{ C_STRUCTS.SDL_PixelFormat.Amask + 8 }}};
    for (var channel = 0; channel < 4; channel++) {
      var mask = {{{ makeGetValue('masks', 'channel * 4', 'i32') }}} >>> 0;
      var shift = mask === 0 ? 0 : 31 - Math.clz32(mask & -mask);
      var bits = 0;
      for (var rest = mask; rest !== 0; rest >>>= 1) {
        bits += rest & 1;
      }
      var loss = 8 - Math.min(bits, 8);
      if (HEAPU8[losses + channel] !== loss || HEAPU8[shifts + channel] !== shift) {
        HEAPU8[losses + channel] = loss;
        HEAPU8[shifts + channel] = shift;
      }
    }
  },

  // SDL 1.2 blends a surface with an alpha channel by its pixels' alpha (SDL_SRCALPHA is set
  // when it is made), and keeps no colour key and an opaque per-surface alpha until the program
  // sets them. The emulation's surface has no room for the key and the alpha: the platform
  // layer's blit (src/platform/memory_blit.cpp) keeps them in two fields the emulation never
  // uses, which are set here for every new surface.
  $vexlorn_sdl12_state: function(surf) {
    var flags = {{{ makeGetValue('surf', C_STRUCTS.SDL_Surface.flags, 'i32') }}};
    if (vexlorn_amask(surf)) {
      flags |= 0x00010000;  // SDL_SRCALPHA
    } else {
      flags &= ~0x00010000;
    }
    flags &= ~0x00020000;  // SDL_SRCCOLORKEY
    {{{ makeSetValue('surf', C_STRUCTS.SDL_Surface.flags, 'flags', 'i32') }}};
    {{{ makeSetValue('surf', 24, '0', 'i32') }}};  // userdata: the colour key
    {{{ makeSetValue('surf', 32, '255', 'i32') }}};  // lock_data: the per-surface alpha
  },

  // From here on the surface's pixel memory is its picture, as on the desktop: blits and fills
  // draw there (src/platform/memory_blit.cpp), and locks copy nothing between the memory and
  // the canvas, which no longer shows anything.
  $vexlorn_in_memory__deps: ['malloc'],
  $vexlorn_in_memory: function(surf) {
    var data = SDL.surfaces[surf];
    if (!data.buffer) {
      data.buffer = _malloc(data.width * data.height * 4);
      {{{ makeSetValue('surf', C_STRUCTS.SDL_Surface.pixels, 'data.buffer', 'void*') }}};
    }
    data.vexlorn_memory = true;
  },

  // SDL 1.2 gives a surface an alpha channel only when asked for one: a surface made without
  // an alpha mask, and the screen, are opaque, and every new surface is zero, which is black
  // there. The emulation gives every surface an alpha mask. Applied only to a surface the
  // emulation gave an alpha mask nobody asked for.
  $vexlorn_make_opaque__deps: ['$vexlorn_amask', '$vexlorn_complete_format', '$vexlorn_sdl12_state'],
  $vexlorn_make_opaque: function(surf) {
    if (!surf || !vexlorn_amask(surf)) {
      return;
    }
    var format = {{{ makeGetValue('surf', C_STRUCTS.SDL_Surface.format, 'void*') }}};
    {{{ makeSetValue('format', C_STRUCTS.SDL_PixelFormat.Amask, '0', 'i32') }}};
    vexlorn_complete_format(surf);
    vexlorn_sdl12_state(surf);
  },

  // SDL 1.2 makes a new surface with every pixel zero. The emulation's memory is whatever the
  // allocator left there.
  $vexlorn_clear_memory: function(surf) {
    var data = SDL.surfaces[surf];
    HEAPU8.fill(0, data.buffer, data.buffer + data.width * data.height * 4);
  },

  // The screen's memory onto the page's canvas, opaque, in one call: the frame SDL 1.2 would
  // show at its flip. The platform layer keeps the frame as the canvas shows it and says what
  // the flip changed (vexlorn_opaque_frame in src/platform/memory_blit.cpp); only that part is
  // put, straight from the module's memory, and nothing when nothing changed. A new screen, or a
  // canvas the browser cleared when it lost its context, is given the whole frame.
  $vexlorn_show_screen: function() {
    var data = SDL.surfaces[SDL.screen];
    if (!data || !data.buffer) {
      return;
    }
    var changed = Module['_vexlorn_opaque_frame'](SDL.screen, data.vexlorn_frame ? 0 : 1) >> 2;
    var frame = HEAPU32[changed];
    var image = data.vexlorn_frame;
    if (!image || data.vexlorn_frame_at !== frame || image.data.buffer !== HEAPU8.buffer) {
      image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, frame,
                                                  data.width * data.height * 4),
                            data.width, data.height);
      data.vexlorn_frame = image;
      data.vexlorn_frame_at = frame;
    }
    var w = HEAPU32[changed + 3];
    var h = HEAPU32[changed + 4];
    if (w > 0 && h > 0) {
      data.ctx.putImageData(image, 0, 0, HEAPU32[changed + 1], HEAPU32[changed + 2], w, h);
    }
  },

  // Mends made at start-up, on the emulation's objects rather than its C functions.
  $vexlorn_runtime_mends__deps: ['$SDL', '$Browser', '$vexlorn_complete_format',
                                 '$vexlorn_sdl12_state'],
  $vexlorn_runtime_mends__postset: 'vexlorn_runtime_mends();',
  $vexlorn_runtime_mends: function() {
    // Every surface, the screen, loaded images, converted copies and rendered text alike, is
    // made here; each gets the complete format and the blit state of SDL 1.2.
    var make_surface = SDL.makeSurface;
    SDL.makeSurface = function() {
      var surf = make_surface.apply(SDL, arguments);
      if (surf) {
        vexlorn_complete_format(surf);
        vexlorn_sdl12_state(surf);
      }
      return surf;
    };
    // The page makes the AudioContext while it loads, suspended, and resumes it inside the
    // player's gesture: made in the game's start-up instead, after the key, it held the first
    // frame back by the hundreds of milliseconds the browser takes to find the output device.
    if (Module['audioContext'] && !SDL.audioContext) {
      SDL.audioContext = Module['audioContext'];
    }
    // A sound started while the context is suspended would wait there and sound together with
    // every other one when the context resumes. SDL 1.2 plays a sound now or not at all, so it
    // is dropped and its channel freed at once, as if it had ended.
    var play_web_audio = SDL.playWebAudio;
    SDL.playWebAudio = function(audio) {
      if (audio && !audio.webAudioNode && SDL.audioContext &&
          SDL.audioContext.state !== 'running') {
        audio.paused = true;
        if (audio['onended']) {
          audio['onended']();
        }
        return;
      }
      return play_web_audio.apply(SDL, arguments);
    };
    // The page's own canvas is the screen, which SDL 1.2 keeps opaque. A canvas made opaque is
    // black wherever it is cleared, and the browser paints nothing under it: a transparent one
    // had the page's black background painted under the game's black, every frame. The
    // attributes of a canvas's first getContext hold, so asking first is enough.
    var create_context = Browser.createContext;
    // A canvas whose context the browser restores comes back cleared.
    if (Module['canvas']) {
      Module['canvas'].addEventListener('contextrestored', function() {
        var data = SDL.screen && SDL.surfaces[SDL.screen];
        if (data) {
          data.vexlorn_frame = null;
        }
      });
    }
    Browser.createContext = function(canvas, useWebGL) {
      if (!useWebGL && canvas === Module['canvas']) {
        canvas.getContext('2d', {alpha: false});
      }
      return create_context.apply(Browser, arguments);
    };
  },
});

// A surface whose picture is in its memory needs no copy at a lock or an unlock: SDL 1.2's
// software surfaces have none. Other surfaces (an image while it loads) keep the emulation's.
vexlorn_wrap('SDL_LockSurface', [], function(surf) {
  var data = SDL.surfaces[surf];
  if (data && data.vexlorn_memory) {
    data.locked++;
    return 0;
  }
  return vexlorn_emulated_SDL_LockSurface(surf);
});

vexlorn_wrap('SDL_UnlockSurface', [], function(surf) {
  var data = SDL.surfaces[surf];
  if (data && data.vexlorn_memory) {
    if (data.locked > 0) {
      data.locked--;
    }
    return;
  }
  vexlorn_emulated_SDL_UnlockSurface(surf);
});

vexlorn_wrap('SDL_CreateRGBSurface', ['$vexlorn_make_opaque', '$vexlorn_in_memory',
                                      '$vexlorn_clear_memory'],
             function(flags, width, height, depth, rmask, gmask, bmask, amask) {
  var surf = vexlorn_emulated_SDL_CreateRGBSurface(flags, width, height, depth, rmask, gmask,
                                                   bmask, amask);
  if (surf) {
    if (!amask) {
      vexlorn_make_opaque(surf);
    }
    vexlorn_in_memory(surf);
    vexlorn_clear_memory(surf);
  }
  return surf;
});

// The screen of SDL 1.2 has no alpha channel, and starts black.
vexlorn_wrap('SDL_SetVideoMode', ['$vexlorn_make_opaque', '$vexlorn_runtime_mends',
                                  '$vexlorn_in_memory', '$vexlorn_clear_memory'],
             function(width, height, depth, flags) {
  var screen = vexlorn_emulated_SDL_SetVideoMode(width, height, depth, flags);
  if (screen) {
    vexlorn_make_opaque(screen);
    vexlorn_in_memory(screen);
    vexlorn_clear_memory(screen);
  }
  return screen;
});

// Not a behaviour of SDL 1.2 but its cost: the emulation's preloader decodes each image through
// an <img> element and a blob URL, each asked of the browser on the page's own thread, and draws
// it onto a canvas of its own, a long task of the page's load. Here the browser decodes the PNGs
// away from the page's thread (createImageBitmap), and each bitmap is drawn onto the canvas
// IMG_Load takes, as it comes in: a bitmap drawn only there made the first frame after the
// player's key 10 ms later. Where the browser makes no bitmaps, the emulation's preloader stays.
// It keeps its plugins and images on Module in 3.1.6, in variables of its own later.
mergeInto(LibraryManager.library, {
  $vexlorn_image_plugin__deps: EMSCRIPTEN_VERSION === '3.1.6' ? [] : ['$preloadPlugins'],
  $vexlorn_image_plugin__postset: 'vexlorn_image_plugin();',
  $vexlorn_image_plugin: function() {
    var plugin = {
      'canHandle': function(name) {
        return typeof createImageBitmap == 'function' && /\.png$/i.test(name);
      },
      'handle': function(bytes, name, onload) {
        // An image that cannot be decoded or drawn is left out as the desktop leaves it: the
        // file is there and IMG_Load fails on it. Told of the failure instead, the emulation's
        // package loader kept waiting for the file, and the page stayed on "Loading" for good.
        createImageBitmap(new Blob([bytes], {type: 'image/png'})).then(function(bitmap) {
          var canvas = document.createElement('canvas');
          canvas.width = bitmap.width;
          canvas.height = bitmap.height;
          canvas.getContext('2d').drawImage(bitmap, 0, 0);
          bitmap.close();
          return canvas;
        }).then(function(canvas) {
          (Module['preloadedImages'] || preloadedImages)[name] = canvas;
          onload(bytes);
        }, function(error) {
          err('Image ' + name + ' could not be decoded: ' + error);
          onload(bytes);
        });
      },
    };
    // Ahead of the emulation's own, which it adds when the first file comes in.
    if (typeof preloadPlugins != 'undefined') {
      preloadPlugins.unshift(plugin);
    } else {
      (Module['preloadPlugins'] = Module['preloadPlugins'] || []).unshift(plugin);
    }
  },
});

// The browser decodes the image onto the surface's canvas, and the emulation copies it into
// the memory, which holds it from then on.
vexlorn_wrap('IMG_Load_RW', ['$vexlorn_in_memory', '$vexlorn_image_plugin'],
             function(rwops, freeSrc) {
  var surf = vexlorn_emulated_IMG_Load_RW(rwops, freeSrc);
  if (surf) {
    vexlorn_in_memory(surf);
  }
  return surf;
});

// SDL 1.2's converted copy (SDL_DisplayFormatAlpha goes through here) is a copy of the
// picture in the source's memory. The emulation draws the source's canvas onto the copy's,
// which would bring back a picture from before any pixel was written.
vexlorn_wrap('SDL_ConvertSurface', ['$vexlorn_in_memory'], function(surf, format, flags) {
  var copy = vexlorn_emulated_SDL_ConvertSurface(surf, format, flags);
  var from = SDL.surfaces[surf];
  if (copy && from && from.vexlorn_memory) {
    vexlorn_in_memory(copy);
    var to = SDL.surfaces[copy];
    HEAPU8.copyWithin(to.buffer, from.buffer, from.buffer + from.width * from.height * 4);
  }
  return copy;
});

// SDL_mixer 1.2 answers with the number of channels it reserved, at most as many as there are.
// The emulation reserves them but answers nothing, so the console said none were. Applied where
// it gives no answer.
vexlorn_wrap('Mix_ReserveChannels', [], function(num) {
  var reserved = vexlorn_emulated_Mix_ReserveChannels(num);
  if (reserved === undefined) {
    reserved = Math.max(0, Math.min(num, SDL.numChannels));
  }
  return reserved;
});

// SDL 1.2's quit closes the window. The emulation stops the sounds but cannot take the page's
// canvas away, and says the call was ignored, so a game that had quit left its last frame as if
// it still ran: the page is told (Module.onQuit), where it asks to be, and hides the canvas.
vexlorn_wrap('SDL_Quit', [], function() {
  vexlorn_emulated_SDL_Quit();
  if (Module['onQuit']) {
    Module['onQuit']();
  }
});

// SDL 1.2 shows the finished frame at its flip. The emulation drew every blit straight onto the
// page's canvas and has nothing to show here; the game now draws in the screen's memory, which
// is put on the canvas in one call. The page counts frames here too (Module.onFlip), where it
// asks to: its load-to-first-frame time and the tests' look at the first frame start from it.
vexlorn_wrap('SDL_Flip', ['$vexlorn_show_screen'], function(surf) {
  var result = vexlorn_emulated_SDL_Flip(surf);
  if (surf == SDL.screen) {
    vexlorn_show_screen();
  }
  if (Module['onFlip']) {
    Module['onFlip']();
  }
  return result | 0;
});

// SDL 1.2 on the desktop turns the window's close into a quit event; the emulation listens for
// the page's unload to do the same. A page with an unload listener is kept out of the
// browser's back/forward cache, so Back after a link showed a fresh start screen instead of the
// paused game. The page going away needs no quit event. Applied where the emulation listened.
vexlorn_wrap('SDL_Init', [], function(flags) {
  var result = vexlorn_emulated_SDL_Init(flags);
  if (SDL.receiveEvent) {
    window.removeEventListener('unload', SDL.receiveEvent);
  }
  return result;
});

// The window caption carries the frame statistics once a second. In a browser the caption is
// the tab's title, shown in the tab and kept in the history, so the page keeps its own title
// and the caption goes to the page (Module.onCaption), where the measuring tools read it.
vexlorn_wrap('SDL_WM_SetCaption', [], function(title, icon) {
  if (Module['onCaption']) {
    if (title) {
      Module['onCaption'](UTF8ToString(title));
    }
    return;
  }
  vexlorn_emulated_SDL_WM_SetCaption(title, icon);
});

// Not a behaviour of SDL 1.2 but its cost: the game looks for new pads every frame in a browser,
// and each look asked the browser for its gamepads, a few milliseconds a second with none there.
// The page follows the browser's connect and disconnect events (Module.gamepadsConnected) and
// answers none without asking while none is connected.
vexlorn_wrap('SDL_NumJoysticks', [], function() {
  if (Module['gamepadsConnected'] && Module['gamepadsConnected']() === 0) {
    return 0;
  }
  return vexlorn_emulated_SDL_NumJoysticks();
});

// The page names its own way to go on where the game names a key a touch screen has not got:
// every text the game draws is told to the page (Module.onText), which answers the game-over
// screen's "Press Space" with its own hint beside the field. The browser writes the text on the
// surface's canvas; it is copied into the memory once, which holds it from then on.
vexlorn_wrap('TTF_RenderText_Solid', ['$vexlorn_read_back', '$vexlorn_in_memory'],
             function(font, text, color) {
  if (Module['onText'] && text) {
    Module['onText'](UTF8ToString(text));
  }
  var surf = vexlorn_emulated_TTF_RenderText_Solid(font, text, color);
  if (surf) {
    vexlorn_read_back(surf);
    vexlorn_in_memory(surf);
  }
  return surf;
});
