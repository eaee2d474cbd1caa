// fake_sdl.cpp: test-owned replacements for the library's clock, delay and keyboard.
#include "fake_sdl.h"

#include "fake_libc.h"

#include <SDL_mixer.h>
#include <SDL_ttf.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <unordered_set>

namespace fake_sdl {

// The test clock shared by SDL_GetTicks and SDL_Delay. Only the game's thread moves it, and as a
// Uint32 it wraps past 4294967295 as the library's tick count does.
uint32_t ticks;
// Zero keeps the clock still between reads. With 5, reads starting at 100 give 100, 105 and 110,
// so a loop that only polls the clock still sees time pass.
uint32_t ticks_per_read;
uint64_t delayed_ms;
uint32_t last_delay_ms;
int delay_calls;
// Indexed by SDLKey and handed out as the library's own array would be, so a key changed by press
// or release is seen by the game's next read without any event.
Uint8 keys[SDLK_LAST];
void (*after_delay)();
void (*after_flip)(SDL_Surface* screen);
// Appended by SDL_SetVideoMode whichever side answers, the test's replacement or the library.
std::vector<video_request> video_requests;
SDL_Surface* (*set_video_mode)(int w, int h, int bpp, Uint32 flags);
bool list_modes_armed;
SDL_Rect** modes;
std::vector<pad> pads;
int pads_open;
int pad_updates;
void (*on_pad_update)();
int pad_queries;

// Six axes at 0, one centred hat and seventeen released buttons. device stays null, so opening
// this pad opens no file.
pad resting_pad(const char* name) {
    return pad{name, true, std::vector<Sint16>(6, 0), std::vector<Uint8>(1, SDL_HAT_CENTERED),
               std::vector<Uint8>(17, 0)};
}
bool ignore_colour_keys;
bool refuse_colour_keys;
// A counter of -1 never fails. The counters are counted down only on the game's thread.
int blits_before_failure = -1;
const char* working_desktop_driver;
std::vector<std::string> desktop_drivers_tried;
Uint32 refused_subsystems;
bool ttf_init_fails;
int surfaces_before_failure = -1;
std::vector<SDL_Surface*> locked;
std::vector<SDL_Surface*> unlocked;

// Lets a set_video_mode replacement fall through to the real call for some requests. Calling
// SDL_SetVideoMode instead would reach this file's own definition and the replacement again.
SDL_Surface* library_set_video_mode(int w, int h, int bpp, Uint32 flags) {
    using set_video_mode_fn = SDL_Surface* (*)(int, int, int, Uint32);
    // RTLD_NEXT finds the next definition after this object in lookup order, the library's. The
    // static makes the lookup happen once, on the first call.
    static const set_video_mode_fn library =
        reinterpret_cast<set_video_mode_fn>(dlsym(RTLD_NEXT, "SDL_SetVideoMode"));
    return library(w, h, bpp, flags);
}

// Puts every seam at its resting value, counters of -1 meaning "never fail". The C library's seams
// and the version pointers are reset from here too, so one call is enough between tests.
void reset(uint32_t start) {
    ticks = start;
    ticks_per_read = 0;
    delayed_ms = 0;
    last_delay_ms = 0;
    delay_calls = 0;
    std::memset(keys, 0, sizeof keys);
    after_delay = nullptr;
    after_flip = nullptr;
    video_requests.clear();
    set_video_mode = nullptr;
    list_modes_armed = false;
    modes = nullptr;
    fake_libc::reset();
    reset_version_and_desktop();
    pads.clear();
    pads_open = 0;
    pad_updates = 0;
    on_pad_update = nullptr;
    pad_queries = 0;
    ignore_colour_keys = false;
    refuse_colour_keys = false;
    blits_before_failure = -1;
    working_desktop_driver = nullptr;
    desktop_drivers_tried.clear();
    refused_subsystems = 0;
    ttf_init_fails = false;
    surfaces_before_failure = -1;
    locked.clear();
    unlocked.clear();
}

}  // namespace fake_sdl

namespace {

// SDL's own threads (the dummy audio driver paces itself with SDL_Delay) must neither move
// nor be moved by the test's clock: only the thread that runs the game owns it.
const pthread_t game_thread = pthread_self();

// Every test runs headless; set before any test can start SDL.
[[maybe_unused]] const bool headless = [] {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    return true;
}();

// sdl12-compat unloads SDL2 from a destructor of its own at exit, and an audio thread still
// mixing then calls through a cleared pointer. The game closes the device before it returns;
// a test process may end with the device open, so it is closed before the libraries go.
[[maybe_unused]] const bool audio_closed_at_exit = [] {
    // Mix_QuerySpec answers how many opens are still held, and each Mix_CloseAudio drops one, so
    // nested opens all close before SDL_Quit runs.
    std::atexit([] {
        while (Mix_QuerySpec(nullptr, nullptr, nullptr) != 0) {
            Mix_CloseAudio();
        }
        SDL_Quit();
    });
    return true;
}();

// Every surface made and not yet freed. Never destroyed: surfaces are freed at exit too.
std::unordered_set<SDL_Surface*>& live_surfaces = *new std::unordered_set<SDL_Surface*>;
// Surfaces are added and erased from any thread, so every access to live_surfaces takes this lock.
std::mutex live_surfaces_lock;

// Compares against the thread that initialised game_thread, which is taken to be the game's.
bool on_game_thread() {
    return pthread_equal(pthread_self(), game_thread) != 0;
}

void real_sleep(Uint32 ms) {
    // Splits milliseconds into whole seconds and nanoseconds, because nanosleep wants the
    // nanosecond part under one second. For example, 2500 ms gives 2 s and 500000000 ns.
    timespec span{time_t(ms / 1000), long(ms % 1000) * 1000000L};
    nanosleep(&span, nullptr);
}

}  // namespace

// Returns the value from before the step, so the first read after reset(start) gives exactly
// start.
extern "C" Uint32 SDL_GetTicks(void) {
    Uint32 now = fake_sdl::ticks;
    // Other threads read the clock without moving it, so the audio thread's polling cannot change
    // what the game sees.
    if (on_game_thread()) {
        fake_sdl::ticks += fake_sdl::ticks_per_read;
    }
    return now;
}

// On the game's thread no real time passes. The request is recorded and the clock jumps by ms, so
// a limiter asking for 16 ms moves ticks from 1000 to 1016 at once.
extern "C" void SDL_Delay(Uint32 ms) {
    if (!on_game_thread()) {
        // Other threads really wait, so SDL's dummy audio thread paces itself instead of spinning.
        real_sleep(ms);
        return;
    }
    fake_sdl::ticks += ms;
    fake_sdl::delayed_ms += ms;
    fake_sdl::last_delay_ms = ms;
    ++fake_sdl::delay_calls;
    // Called last, after the clock has moved, so the hook sees the new time and can press keys or
    // change seams before the next frame.
    if (fake_sdl::after_delay != nullptr) {
        fake_sdl::after_delay();
    }
}

extern "C" int SDL_Flip(SDL_Surface* screen) {
    using flip_fn = int (*)(SDL_Surface*);
    // The library flips first, so after_flip sees the screen as shown.
    static const flip_fn library = reinterpret_cast<flip_fn>(dlsym(RTLD_NEXT, "SDL_Flip"));
    const int result = library(screen);
    if (on_game_thread() && fake_sdl::after_flip != nullptr) {
        fake_sdl::after_flip(screen);
    }
    return result;
}

extern "C" SDL_Surface* SDL_SetVideoMode(int width, int height, int bpp, Uint32 flags) {
    SDL_Surface* screen = fake_sdl::set_video_mode != nullptr
                              ? fake_sdl::set_video_mode(width, height, bpp, flags)
                              : fake_sdl::library_set_video_mode(width, height, bpp, flags);
    // Every request is recorded, granted or refused. Granted means a non-null screen came back.
    fake_sdl::video_requests.push_back({width, height, bpp, flags, screen != nullptr});
    return screen;
}

extern "C" SDL_Rect** SDL_ListModes(SDL_PixelFormat* format, Uint32 flags) {
    // While armed, even a null modes is returned as is, standing for no modes at all. Disarmed,
    // the library answers.
    if (fake_sdl::list_modes_armed) {
        return fake_sdl::modes;
    }
    using list_modes_fn = SDL_Rect** (*)(SDL_PixelFormat*, Uint32);
    static const list_modes_fn library =
        reinterpret_cast<list_modes_fn>(dlsym(RTLD_NEXT, "SDL_ListModes"));
    return library(format, flags);
}

// Reports SDLK_LAST, the size of keys. A null numkeys is allowed.
extern "C" Uint8* SDL_GetKeyState(int* numkeys) {
    if (numkeys != nullptr) {
        *numkeys = SDLK_LAST;
    }
    return fake_sdl::keys;
}

// ---- The library's version and desktop ------------------------------------------------------

namespace fake_sdl {

const SDL_version* linked_version;
const SDL_VideoInfo* video_info;

void reset_version_and_desktop() {
    linked_version = nullptr;
    video_info = nullptr;
}

}  // namespace fake_sdl

namespace {

// Looks up the library's definition of name, the next one after this object, and casts it to fn.
// Each caller keeps the result in a static, so each lookup happens once.
template <typename fn>
fn library_function(const char* name) {
    return reinterpret_cast<fn>(dlsym(RTLD_NEXT, name));
}

}  // namespace

// The pads: a joystick handle is the address of the test's pad, and an index past the list
// or a handle of a pad the list no longer holds reads as the library's "nothing there".
namespace {

// Counts as a query even when the index is out of range. Negative or past-the-end indexes give
// null.
fake_sdl::pad* listed(int index) {
    ++fake_sdl::pad_queries;
    return index >= 0 && size_t(index) < fake_sdl::pads.size() ? &fake_sdl::pads[size_t(index)]
                                                               : nullptr;
}

// Finds the pad by comparing its address with the handle. A handle taken before the vector moved
// or was cleared finds nothing, and every getter then gives its "nothing" answer, so a test adds
// its pads before the game opens any.
fake_sdl::pad* held(SDL_Joystick* joystick) {
    ++fake_sdl::pad_queries;
    for (fake_sdl::pad& p : fake_sdl::pads) {
        if (reinterpret_cast<SDL_Joystick*>(&p) == joystick) {
            return &p;
        }
    }
    return nullptr;
}

template <typename T>
T element(const std::vector<T>& values, int n, T none) {
    // An index out of range answers none, such as 0 for an axis or SDL_HAT_CENTERED for a hat.
    return n >= 0 && size_t(n) < values.size() ? values[size_t(n)] : none;
}

}  // namespace

extern "C" const SDL_version* SDL_Linked_Version(void) {
    if (fake_sdl::linked_version != nullptr) {
        return fake_sdl::linked_version;
    }
    static const auto library = library_function<const SDL_version* (*)()>("SDL_Linked_Version");
    return library();
}

extern "C" const SDL_VideoInfo* SDL_GetVideoInfo(void) {
    if (fake_sdl::video_info != nullptr) {
        return fake_sdl::video_info;
    }
    static const auto library = library_function<const SDL_VideoInfo* (*)()>("SDL_GetVideoInfo");
    return library();
}

// ---- end of the library's version and desktop -----------------------------------------------

extern "C" int SDL_NumJoysticks(void) {
    ++fake_sdl::pad_queries;
    // The count includes slots with a null name; those fail when opened.
    return int(fake_sdl::pads.size());
}

extern "C" const char* SDL_JoystickName(int index) {
    fake_sdl::pad* p = listed(index);
    return p != nullptr ? p->name : nullptr;
}

extern "C" SDL_Joystick* SDL_JoystickOpen(int index) {
    fake_sdl::pad* p = listed(index);
    if (p == nullptr || p->name == nullptr || !p->opens) {
        // Sets the text SDL_GetError reports, as a failing library call would.
        SDL_SetError("the test's pad %d does not open", index);
        return nullptr;
    }
    // Each successful open adds one, even for a pad already open.
    ++fake_sdl::pads_open;
    if (p->device != nullptr) {
        // If open fails, device_fd holds -1, which the close below skips.
        p->device_fd = open(p->device, O_RDONLY | O_NONBLOCK);
    }
    return reinterpret_cast<SDL_Joystick*>(p);
}

extern "C" void SDL_JoystickClose(SDL_Joystick* joystick) {
    // An unknown or null handle changes nothing. A listed pad lowers pads_open on every close.
    fake_sdl::pad* p = held(joystick);
    if (p != nullptr) {
        --fake_sdl::pads_open;
        if (p->device_fd >= 0) {
            close(p->device_fd);
            p->device_fd = -1;
        }
    }
}

// The library's own answer, and its effect on the event queue: the classic library empties
// the queue when a kind of event is turned off.
extern "C" int SDL_JoystickEventState(int state) {
    ++fake_sdl::pad_queries;
    // Forwards after counting, so the library still switches joystick events and empties the queue
    // as described above.
    static const auto library = library_function<int (*)(int)>("SDL_JoystickEventState");
    return library(state);
}

extern "C" void SDL_JoystickUpdate(void) {
    // The hook runs before the count, so code it runs sees pad_updates not yet raised for this
    // call.
    if (fake_sdl::on_pad_update != nullptr) {
        fake_sdl::on_pad_update();
    }
    ++fake_sdl::pad_updates;
}

extern "C" int SDL_JoystickNumAxes(SDL_Joystick* joystick) {
    fake_sdl::pad* p = held(joystick);
    // -1 for an unknown handle is the library's error answer. The hat and button counts below
    // follow the same rule.
    return p != nullptr ? int(p->axes.size()) : -1;
}

extern "C" int SDL_JoystickNumHats(SDL_Joystick* joystick) {
    fake_sdl::pad* p = held(joystick);
    return p != nullptr ? int(p->hats.size()) : -1;
}

extern "C" int SDL_JoystickNumButtons(SDL_Joystick* joystick) {
    fake_sdl::pad* p = held(joystick);
    return p != nullptr ? int(p->buttons.size()) : -1;
}

extern "C" Sint16 SDL_JoystickGetAxis(SDL_Joystick* joystick, int axis) {
    fake_sdl::pad* p = held(joystick);
    return p != nullptr ? element<Sint16>(p->axes, axis, 0) : 0;
}

extern "C" Uint8 SDL_JoystickGetHat(SDL_Joystick* joystick, int hat) {
    fake_sdl::pad* p = held(joystick);
    return p != nullptr ? element<Uint8>(p->hats, hat, SDL_HAT_CENTERED) : SDL_HAT_CENTERED;
}

extern "C" Uint8 SDL_JoystickGetButton(SDL_Joystick* joystick, int button) {
    fake_sdl::pad* p = held(joystick);
    return p != nullptr ? element<Uint8>(p->buttons, button, 0) : 0;
}

extern "C" int SDL_SetColorKey(SDL_Surface* surface, Uint32 flag, Uint32 key) {
    using set_colour_key_fn = int (*)(SDL_Surface*, Uint32, Uint32);
    static const set_colour_key_fn library =
        reinterpret_cast<set_colour_key_fn>(dlsym(RTLD_NEXT, "SDL_SetColorKey"));
    // Refusal is checked before ignoring, so with both flags set every key is refused.
    if (fake_sdl::refuse_colour_keys) {
        SDL_SetError("Colour key refused");
        return -1;
    }
    return fake_sdl::ignore_colour_keys ? 0 : library(surface, flag, key);
}

extern "C" int SDL_UpperBlit(SDL_Surface* src, SDL_Rect* from, SDL_Surface* dst, SDL_Rect* to) {
    // With blits_before_failure at 2, two copies pass, and the third and every later one return -1
    // until a test sets the counter again. Other threads neither fail nor count.
    if (on_game_thread() && fake_sdl::blits_before_failure >= 0) {
        if (fake_sdl::blits_before_failure == 0) {
            SDL_SetError("Blit combination not supported");
            return -1;
        }
        --fake_sdl::blits_before_failure;
    }
    using blit_fn = int (*)(SDL_Surface*, SDL_Rect*, SDL_Surface*, SDL_Rect*);
    static const blit_fn library = reinterpret_cast<blit_fn>(dlsym(RTLD_NEXT, "SDL_UpperBlit"));
    return library(src, from, dst, to);
}

extern "C" int SDL_LockSurface(SDL_Surface* surface) {
    using lock_fn = int (*)(SDL_Surface*);
    static const lock_fn library = reinterpret_cast<lock_fn>(dlsym(RTLD_NEXT, "SDL_LockSurface"));
    // Only the game's thread is recorded, but every call reaches the library. The same holds for
    // unlocking below.
    if (on_game_thread()) {
        fake_sdl::locked.push_back(surface);
    }
    return library(surface);
}

extern "C" void SDL_UnlockSurface(SDL_Surface* surface) {
    using unlock_fn = void (*)(SDL_Surface*);
    static const unlock_fn library =
        reinterpret_cast<unlock_fn>(dlsym(RTLD_NEXT, "SDL_UnlockSurface"));
    if (on_game_thread()) {
        fake_sdl::unlocked.push_back(surface);
    }
    library(surface);
}

extern "C" int SDL_Init(Uint32 flags) {
    static const auto library = library_function<int (*)(Uint32)>("SDL_Init");
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    // Only x11 and wayland count as desktop drivers. Any other driver, an init without video, or
    // no working_desktop_driver goes straight to the library.
    const bool desktop =
        asked != nullptr && (std::strcmp(asked, "x11") == 0 || std::strcmp(asked, "wayland") == 0);
    if (fake_sdl::working_desktop_driver == nullptr || (flags & SDL_INIT_VIDEO) == 0 || !desktop) {
        return library(flags);
    }
    const std::string driver = asked;
    fake_sdl::desktop_drivers_tried.push_back(driver);
    // The dummy driver starts in the desktop driver's place. The variable is put back afterwards,
    // so the game reads the driver it asked for.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    const int result = library(flags);
    setenv("SDL_VIDEODRIVER", driver.c_str(), 1);
    return result;
}

extern "C" char* SDL_VideoDriverName(char* name, int length) {
    static const auto library = library_function<char* (*)(char*, int)>("SDL_VideoDriverName");
    // The library fills name first. The replacement text then overwrites it, cut by snprintf to
    // length bytes including the terminating null.
    char* answer = library(name, length);
    if (answer == nullptr || fake_sdl::working_desktop_driver == nullptr ||
        fake_sdl::desktop_drivers_tried.empty()) {
        return answer;
    }
    const std::string& asked = fake_sdl::desktop_drivers_tried.back();
    // With working_desktop_driver "x11" and the last try "wayland", the name shown is "offscreen".
    // An empty string matches no driver, so every try falls back.
    const char* shown = asked == fake_sdl::working_desktop_driver ? asked.c_str() : "offscreen";
    std::snprintf(name, size_t(length), "%s", shown);
    return name;
}

extern "C" int SDL_InitSubSystem(Uint32 flags) {
    // Any bit shared with refused_subsystems refuses the whole request. So asking for video and
    // joystick together fails when only the joystick is refused.
    if ((flags & fake_sdl::refused_subsystems) != 0) {
        SDL_SetError("the test refuses subsystem 0x%x", unsigned(flags));
        return -1;
    }
    static const auto library = library_function<int (*)(Uint32)>("SDL_InitSubSystem");
    return library(flags);
}

extern "C" int TTF_Init(void) {
    if (fake_sdl::ttf_init_fails) {
        SDL_SetError("the test refuses TTF_Init");
        return -1;
    }
    static const auto library = library_function<int (*)()>("TTF_Init");
    return library();
}

extern "C" SDL_Surface* SDL_CreateRGBSurface(Uint32 flags, int width, int height, int depth,
                                             Uint32 r, Uint32 g, Uint32 b, Uint32 a) {
    // Uses the same countdown as blits: with surfaces_before_failure at 1, one surface is made and
    // the next is refused.
    if (on_game_thread() && fake_sdl::surfaces_before_failure >= 0) {
        if (fake_sdl::surfaces_before_failure == 0) {
            SDL_SetError("Out of memory");
            return nullptr;
        }
        --fake_sdl::surfaces_before_failure;
    }
    using create_fn = SDL_Surface* (*)(Uint32, int, int, int, Uint32, Uint32, Uint32, Uint32);
    static const auto library = library_function<create_fn>("SDL_CreateRGBSurface");
    SDL_Surface* made = library(flags, width, height, depth, r, g, b, a);
    // Only surfaces the library actually made are tracked, so a refused or failed creation leaves
    // the count unchanged.
    if (made != nullptr) {
        std::lock_guard<std::mutex> hold(live_surfaces_lock);
        live_surfaces.insert(made);
    }
    return made;
}

// sdl12-compat converts inside SDL2, never through SDL_CreateRGBSurface above, so the refusal
// is also made here, where both libraries are asked; the copy it makes is live either way.
extern "C" SDL_Surface* SDL_DisplayFormatAlpha(SDL_Surface* surface) {
    // Refuses only at zero and does not count down, so conversions never use up the allowance left
    // for SDL_CreateRGBSurface.
    if (on_game_thread() && fake_sdl::surfaces_before_failure == 0) {
        SDL_SetError("Out of memory");
        return nullptr;
    }
    static const auto library =
        library_function<SDL_Surface* (*)(SDL_Surface*)>("SDL_DisplayFormatAlpha");
    SDL_Surface* made = library(surface);
    if (made != nullptr) {
        std::lock_guard<std::mutex> hold(live_surfaces_lock);
        live_surfaces.insert(made);
    }
    return made;
}

// The library frees a surface only when its last reference goes.
extern "C" void SDL_FreeSurface(SDL_Surface* surface) {
    // A refcount above 1 means the library only drops a reference, so the surface stays live. A
    // null surface goes to the library unrecorded.
    if (surface != nullptr && surface->refcount <= 1) {
        std::lock_guard<std::mutex> hold(live_surfaces_lock);
        live_surfaces.erase(surface);
    }
    static const auto library = library_function<void (*)(SDL_Surface*)>("SDL_FreeSurface");
    library(surface);
}

// Both queries take the lock, because surfaces are tracked from any thread.
size_t fake_sdl::live_surface_count() {
    std::lock_guard<std::mutex> hold(live_surfaces_lock);
    return live_surfaces.size();
}

bool fake_sdl::surface_is_live(SDL_Surface* s) {
    std::lock_guard<std::mutex> hold(live_surfaces_lock);
    return live_surfaces.count(s) != 0;
}
