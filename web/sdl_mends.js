// sdl_mends.js: corrections to Emscripten's SDL 1.2 emulation (its library_sdl.js), linked with
// --js-library. Each mend restores one thing SDL 1.2 itself does, wraps the emulation's own
// function and calls through to it, and acts only where the emulation lacks the behaviour, so
// that it falls away by itself once the emulation does the same. Checked against emscripten
// 3.1.6 (Debian 12) and 3.1.69 (Debian 13).
//
// The emulation keeps every surface twice: a canvas, which blits and fills draw on, and the
// pixel memory the game reads and writes. Locking copies the canvas into the memory, unlocking
// copies the memory back onto the canvas. The game reads the memory without locking (SDL 1.2
// software surfaces need no lock to be read), so every mend below that changes a canvas also
// brings the memory up to date.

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
  // emulation's own IMG_Load does.
  $vexlorn_read_back__deps: ['SDL_LockSurface'],
  $vexlorn_read_back: function(surf) {
    _SDL_LockSurface(surf);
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

  // SDL 1.2 gives a surface an alpha channel only when asked for one: a surface made without
  // an alpha mask, and the screen, are opaque, and a new one is black. The emulation gives
  // every surface an alpha mask and a transparent canvas, so the screen could not be cleared
  // to black and a fill with black left the canvas transparent. Applied only to a surface the
  // emulation gave an alpha mask nobody asked for.
  $vexlorn_make_opaque__deps: ['$vexlorn_amask', '$vexlorn_read_back', '$vexlorn_complete_format'],
  $vexlorn_make_opaque: function(surf) {
    if (!surf || !vexlorn_amask(surf)) {
      return;
    }
    var format = {{{ makeGetValue('surf', C_STRUCTS.SDL_Surface.format, 'void*') }}};
    {{{ makeSetValue('format', C_STRUCTS.SDL_PixelFormat.Amask, '0', 'i32') }}};
    vexlorn_complete_format(surf);
    var surfData = SDL.surfaces[surf];
    surfData.ctx.save();
    surfData.ctx.fillStyle = 'rgb(0,0,0)';
    surfData.ctx.fillRect(0, 0, surfData.width, surfData.height);
    surfData.ctx.restore();
    if (surf != SDL.screen) {
      vexlorn_read_back(surf);
    }
  },

  // Mends made at start-up, on the emulation's objects rather than its C functions.
  $vexlorn_runtime_mends__deps: ['$SDL', '$Browser', '$vexlorn_complete_format',
                                 '$vexlorn_count_changes', '$vexlorn_make_bitmap'],
  $vexlorn_runtime_mends__postset: 'vexlorn_runtime_mends();',
  $vexlorn_runtime_mends: function() {
    // Every surface, the screen, loaded images, converted copies and rendered text alike, is
    // made here; each gets the complete format of SDL 1.2.
    var make_surface = SDL.makeSurface;
    SDL.makeSurface = function() {
      var surf = make_surface.apply(SDL, arguments);
      if (surf) {
        vexlorn_complete_format(surf);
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
    // had the page's black background painted under the game's black, every frame.
    //
    // Not a behaviour of SDL 1.2 but its cost: the canvas of every surface other than the page's
    // own is read back with getImageData (each lock, each mend's read-back), which a browser does
    // far faster from a context made for it. The attributes of a canvas's first getContext hold,
    // so asking first is enough; a canvas that already has its context keeps it.
    var create_context = Browser.createContext;
    Browser.createContext = function(canvas, useWebGL) {
      if (!useWebGL) {
        if (canvas === Module['canvas']) {
          canvas.getContext('2d', {alpha: false});
        } else {
          vexlorn_count_changes(canvas.getContext('2d', {willReadFrequently: true}));
        }
      }
      return create_context.apply(Browser, arguments);
    };
    // Not a behaviour of SDL 1.2 but its cost: the browser takes a fresh snapshot of a canvas for
    // each blit from it, some 65 a frame, though the game's sheets seldom change. A surface
    // whose canvas has stayed the same since its last blit gets a bitmap of it, and its blits
    // draw from the bitmap for as long as the canvas does not change. A browser without bitmaps
    // keeps the emulation's blits.
    if (typeof createImageBitmap != 'function') {
      return;
    }
    var blit_surface = SDL.blitSurface;
    SDL.blitSurface = function(src, srcrect, dst, dstrect, scale) {
      var data = SDL.surfaces[src];
      var context = data && data.ctx;
      if (!context || context.vexlorn_changes === undefined) {
        return blit_surface.call(SDL, src, srcrect, dst, dstrect, scale);
      }
      var bitmap = data.vexlorn_bitmap;
      if (bitmap && bitmap.changes === context.vexlorn_changes) {
        var canvas = data.canvas;
        data.canvas = bitmap.image;
        try {
          return blit_surface.call(SDL, src, srcrect, dst, dstrect, scale);
        } finally {
          data.canvas = canvas;
        }
      }
      if (data.vexlorn_seen_changes === context.vexlorn_changes &&
          data.vexlorn_asked_changes !== context.vexlorn_changes) {
        vexlorn_make_bitmap(data, context);
      }
      data.vexlorn_seen_changes = context.vexlorn_changes;
      return blit_surface.call(SDL, src, srcrect, dst, dstrect, scale);
    };
  },

  // Counts every call that can change a canvas's pixels. A canvas whose size is set anew is
  // cleared without one, but only a new surface does that, and a new surface has no bitmap.
  $vexlorn_count_changes: function(context) {
    if (!context || context.vexlorn_changes !== undefined) {
      return;
    }
    context.vexlorn_changes = 0;
    ['clearRect', 'drawImage', 'fill', 'fillRect', 'fillText', 'putImageData', 'stroke',
     'strokeRect', 'strokeText'].forEach(function(name) {
      var own = context[name];
      context[name] = function() {
        context.vexlorn_changes++;
        return own.apply(context, arguments);
      };
    });
  },

  // A bitmap of the surface's canvas as it is now, kept only if the canvas has not changed by the
  // time the browser has made it.
  $vexlorn_make_bitmap: function(data, context) {
    var changes = context.vexlorn_changes;
    data.vexlorn_asked_changes = changes;
    createImageBitmap(data.canvas).then(function(image) {
      if (data.ctx !== context || context.vexlorn_changes !== changes) {
        image.close();
        return;
      }
      if (data.vexlorn_bitmap) {
        data.vexlorn_bitmap.image.close();
      }
      data.vexlorn_bitmap = {image: image, changes: changes};
    }, function() {
      // Without a bitmap the blits draw from the canvas, as before.
    });
  },
});

vexlorn_wrap('SDL_CreateRGBSurface', ['$vexlorn_make_opaque'],
             function(flags, width, height, depth, rmask, gmask, bmask, amask) {
  var surf = vexlorn_emulated_SDL_CreateRGBSurface(flags, width, height, depth, rmask, gmask,
                                                   bmask, amask);
  if (!amask) {
    vexlorn_make_opaque(surf);
  }
  return surf;
});

// The screen of SDL 1.2 has no alpha channel.
vexlorn_wrap('SDL_SetVideoMode', ['$vexlorn_make_opaque', '$vexlorn_runtime_mends'],
             function(width, height, depth, flags) {
  var screen = vexlorn_emulated_SDL_SetVideoMode(width, height, depth, flags);
  vexlorn_make_opaque(screen);
  return screen;
});

// SDL 1.2's converted copy (SDL_DisplayFormatAlpha goes through here) holds the picture in its
// pixel memory as well. The emulation draws it on the copy's canvas only, so the bunkers the
// game eroded and tested were stale memory. Applied to a copy whose canvas was never read back.
vexlorn_wrap('SDL_ConvertSurface', ['$vexlorn_read_back'], function(surf, format, flags) {
  var copy = vexlorn_emulated_SDL_ConvertSurface(surf, format, flags);
  if (copy && !SDL.surfaces[copy].image) {
    vexlorn_read_back(copy);
  }
  return copy;
});

// SDL 1.2 ignores the per-surface alpha of a surface that has an alpha channel: its blits always
// use the pixels' own alpha. The emulation multiplies every blit by the value, so
// SDL_SetAlpha(sheet, SDL_SRCALPHA, 0) made the formation invisible. Applied where the
// emulation kept a value below opaque for such a surface.
vexlorn_wrap('SDL_SetAlpha', ['$vexlorn_amask'], function(surf, flag, alpha) {
  var result = vexlorn_emulated_SDL_SetAlpha(surf, flag, alpha);
  var surfData = SDL.surfaces[surf];
  if (vexlorn_amask(surf) && surfData.alpha !== 255) {
    surfData.alpha = 255;
  }
  return result | 0;
});

// SDL 1.2 writes the colour into the rectangle, pixel memory included; it does not blend it over
// what is there, and on a surface without an alpha channel the colour is opaque. The emulation
// blends (on both versions checked; the colour's alpha byte is taken as is), so clearing the
// screen with 0 did nothing and every bullet left a streak. The emulation still fills: the
// wrapper makes the colour opaque where SDL 1.2 would, clears first where the colour is not, and
// reads the result back. (Palettized surfaces, filled by palette index, are not used.)
//
// Not a behaviour of SDL 1.2 but its cost: the game clears the whole screen to black before each
// frame, which the emulation did by making a colour's text, reading it back as a style and
// filling with it, between a save and a restore of the context. On the opaque screen a clear is
// that black, so it takes one call.
vexlorn_wrap('SDL_FillRect', ['$vexlorn_amask', '$vexlorn_read_back'], function(surf, rect, color) {
  var surfData = SDL.surfaces[surf];
  if (surf == SDL.screen && !rect && !surfData.clipRect && (color & 0xffffff) === 0 &&
      !surfData.locked) {
    if (surfData.opaque_canvas === undefined) {
      var attributes = surfData.ctx.getContextAttributes ? surfData.ctx.getContextAttributes() : null;
      surfData.opaque_canvas = attributes !== null && attributes.alpha === false;
    }
    if (surfData.opaque_canvas) {
      surfData.ctx.clearRect(0, 0, surfData.width, surfData.height);
      return 0;
    }
  }
  if (!vexlorn_amask(surf)) {
    color |= 0xff000000;
  } else if ((color >>> 24) !== 0xff) {
    var r = rect ? SDL.loadRect(rect) : {x: 0, y: 0, w: surfData.width, h: surfData.height};
    if (surfData.clipRect) {
      r = SDL.intersectionOfRects(surfData.clipRect, r);
    }
    surfData.ctx.clearRect(r.x, r.y, r.w, r.h);
  }
  var result = vexlorn_emulated_SDL_FillRect(surf, rect, color);
  if (surf != SDL.screen) {
    vexlorn_read_back(surf);
  }
  return result;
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

// The emulation draws straight onto the page's canvas, so its flip has nothing to present. The
// page counts frames here (Module.onFlip), where it asks to: its load-to-first-frame time and the
// tests' look at the first frame start from it.
vexlorn_wrap('SDL_Flip', [], function(surf) {
  var result = vexlorn_emulated_SDL_Flip(surf);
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
// screen's "Press Space" with its own hint beside the field.
vexlorn_wrap('TTF_RenderText_Solid', [], function(font, text, color) {
  if (Module['onText'] && text) {
    Module['onText'](UTF8ToString(text));
  }
  return vexlorn_emulated_TTF_RenderText_Solid(font, text, color);
});
