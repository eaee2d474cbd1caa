// fake_sdl.h: the clock, the delay, the keyboard, the video answers, the pads and the
// surface locks, owned by the test. Linked into a test executable, these replace the library's
// for every call the game makes. No pad is present unless a test adds one, whatever the machine
// has.
// Every symbol the test executables replace, and where:
//   fake_sdl.cpp:  SDL_GetTicks, SDL_Delay, SDL_Flip, SDL_GetKeyState, SDL_SetVideoMode,
//   SDL_ListModes,
//                  SDL_Linked_Version, SDL_GetVideoInfo, SDL_NumJoysticks, SDL_JoystickName,
//                  SDL_JoystickOpen, SDL_JoystickClose, SDL_JoystickEventState,
//                  SDL_JoystickUpdate, SDL_JoystickNumAxes, SDL_JoystickNumHats,
//                  SDL_JoystickNumButtons, SDL_JoystickGetAxis, SDL_JoystickGetHat,
//                  SDL_JoystickGetButton, SDL_SetColorKey, SDL_UpperBlit, SDL_LockSurface,
//                  SDL_UnlockSurface,
//                  SDL_Init, SDL_InitSubSystem, SDL_VideoDriverName, SDL_CreateRGBSurface,
//                  SDL_DisplayFormatAlpha, SDL_FreeSurface, TTF_Init
//   fake_libc.cpp: rename, open, read, fstat, readlink, access, opendir, fdopen, fclose,
//                  fflush, pwrite, ftruncate, fsync, fchmod, fchown, fgetxattr, fsetxattr,
//                  fremovexattr
// fake_sdl::reset puts all of them back to their starting state.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

namespace fake_sdl {

extern uint32_t ticks;           // what SDL_GetTicks returns
extern uint32_t ticks_per_read;  // added to ticks after every SDL_GetTicks call
extern uint64_t delayed_ms;      // sum of all SDL_Delay requests
extern uint32_t last_delay_ms;   // the most recent SDL_Delay request
extern int delay_calls;
extern Uint8 keys[SDLK_LAST];
// Called after every SDL_Delay of the game's thread, that is once a frame from the limiter,
// also inside loops that do not return to the test (the game-over screen).
extern void (*after_delay)();  // what SDL_GetKeyState returns
// Called with the screen after every SDL_Flip of the game's thread, once the library has
// shown it.
extern void (*after_flip)(SDL_Surface* screen);

// A request for a video mode and whether it was granted.
struct video_request {
    int w, h, bpp;
    Uint32 flags;
    bool granted;
};
// Every SDL_SetVideoMode call, in order. While set_video_mode is set it answers in the
// library's place (e.g. a refusal where the library would grant); library_set_video_mode
// asks the library itself.
extern std::vector<video_request> video_requests;
extern SDL_Surface* (*set_video_mode)(int w, int h, int bpp, Uint32 flags);
SDL_Surface* library_set_video_mode(int w, int h, int bpp, Uint32 flags);

// While list_modes_armed, SDL_ListModes answers `modes` (null: no modes at all) in the
// library's place; the dummy driver itself answers "any size" for fullscreen.
extern bool list_modes_armed;
extern SDL_Rect** modes;

// A pad as the library would list it. Its axes, hats and buttons are what the library reports
// while it is open; the vectors' sizes are the counts it reports.
struct pad {
    const char* name;  // null: a listed slot with no pad in it, as the browser lists them
    bool opens;        // false: SDL_JoystickOpen fails for it
    std::vector<Sint16> axes;
    std::vector<Uint8> hats;
    std::vector<Uint8> buttons;
    // A file that stands for the pad's device: opened by SDL_JoystickOpen and closed by
    // SDL_JoystickClose, as the libraries open the pad's event file. Null: none is opened.
    const char* device = nullptr;
    int device_fd = -1;
};
extern std::vector<pad> pads;
extern int pads_open;    // opened and not yet closed
extern int pad_updates;  // SDL_JoystickUpdate calls
// Called by every SDL_JoystickUpdate before it counts, from whichever thread calls it; null:
// nothing. A test makes a device that stops answering with it.
extern void (*on_pad_update)();
extern int pad_queries;  // every other joystick call, listing and opening included

// While set, SDL_SetColorKey succeeds and does nothing, as in a library that has no colour
// keys (a browser's SDL emulation); otherwise the library sets the key.
extern bool ignore_colour_keys;
// While set, SDL_SetColorKey refuses every key, as a library may refuse one for a surface.
extern bool refuse_colour_keys;
// SDL_UpperBlit, called from the game's thread, refuses every copy once blits_before_failure
// more have been made (-1: never), as a library refuses a copy it has no blitter for.
extern int blits_before_failure;

// Every surface passed to SDL_LockSurface and SDL_UnlockSurface, in order, by any caller;
// the library still locks and unlocks them.
extern std::vector<SDL_Surface*> locked;
extern std::vector<SDL_Surface*> unlocked;

// Failures on request. SDL_InitSubSystem refuses every subsystem named in refused_subsystems
// (e.g. SDL_INIT_JOYSTICK), TTF_Init fails while ttf_init_fails, and SDL_CreateRGBSurface and
// SDL_DisplayFormatAlpha, called from the game's thread, gives null for every surface asked for
// once surfaces_before_failure more have been made (-1: never); each failure sets SDL's error text
// as the library would.
// While not null, SDL_Init asked for the video with SDL_VIDEODRIVER set to a desktop driver
// (x11 or wayland) starts the dummy driver in its place, and records the driver asked for in
// desktop_drivers_tried. While that video runs, SDL_VideoDriverName names the driver asked for
// when it is working_desktop_driver, and "offscreen" otherwise, as sdl12-compat names the
// window no one sees that it falls back to; "" makes every desktop driver fall back.
extern const char* working_desktop_driver;
extern std::vector<std::string> desktop_drivers_tried;
extern Uint32 refused_subsystems;
extern bool ttf_init_fails;
extern int surfaces_before_failure;

// Whether the library made `s` through SDL_CreateRGBSurface and has not freed it yet. A game
// field may still point at a surface that a test made and freed; only a live one may be freed.
bool surface_is_live(SDL_Surface* s);
// How many such surfaces there are.
size_t live_surface_count();

// Clock at `start`, nothing held, no pad, no delays, video requests or locks recorded, the
// libraries answer (the C library's seams of fake_libc too).
void reset(uint32_t start = 0);

// ---- The library's version and desktop ------------------------------------------------------
// Replaced: SDL_Linked_Version and SDL_GetVideoInfo, so that a test can meet sdl12-compat or
// the classic library on any desktop without either being there. While a pointer is set, its
// function answers with what it points at; null asks the library itself.
extern const SDL_version* linked_version;
extern const SDL_VideoInfo* video_info;
// Both pointers null again; reset calls it too.
void reset_version_and_desktop();
// ---- end of the library's version and desktop -----------------------------------------------

inline void press(SDLKey key) {
    keys[key] = 1;
}
inline void release(SDLKey key) {
    keys[key] = 0;
}
// A pad with two sticks and two triggers (six axes), a hat and seventeen buttons, at rest.
pad resting_pad(const char* name = "fake pad");

}  // namespace fake_sdl
