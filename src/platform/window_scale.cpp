// window_scale.cpp: the window's scale on sdl12-compat, chosen from the desktop's size.
#include "platform/window_scale.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace window_scale {

namespace {

// Without the player's factor the window may take up to three quarters of the desktop's width
// and height.
constexpr int desktop_share_num = 3;
constexpr int desktop_share_den = 4;
// The largest side a scaled window may have. sdl12-compat refuses a larger mode, and a
// refused mode would cost the player their settings file.
constexpr int largest_side = 16384;

const char* const scale_variable = "VEXLORN_SCALE";
const char* const library_scaling_variable = "SDL12COMPAT_WINDOW_SCALING";
const char* const library_method_variable = "SDL12COMPAT_SCALE_METHOD";

// An empty variable counts as unset, as it does for the shell's `VAR= command`.
const char* variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0' ? value : nullptr;
}

bool running_on_scaling_library() {
    return library_scales(*SDL_Linked_Version());
}

// The largest factor that keeps a side within its room; 0 when even 1 does not.
long long factor_within(long long room, long long side) {
    return side > 0 ? room / side : 0;
}

// The largest whole factor at which a w x h window fits in the share of the desktop; 1 when
// none does or a size is unknown (0 or less).
int fitting(int desktop_w, int desktop_h, int w, int h) {
    if (desktop_w <= 0 || desktop_h <= 0 || w <= 0 || h <= 0) {
        return 1;
    }
    long long room_w = 1LL * desktop_w * desktop_share_num / desktop_share_den;
    long long room_h = 1LL * desktop_h * desktop_share_num / desktop_share_den;
    long long fits = std::min(factor_within(room_w, w), factor_within(room_h, h));
    return fits >= 1 ? int(fits) : 1;
}

// The largest factor the player may have for a w x h window: the whole desktop, where its size
// is known, and always the largest side the library makes; at least 1.
long long largest_allowed(int desktop_w, int desktop_h, int w, int h) {
    long long largest = std::min(factor_within(largest_side, w), factor_within(largest_side, h));
    if (desktop_w > 0 && desktop_h > 0) {
        largest = std::min({largest, factor_within(desktop_w, w), factor_within(desktop_h, h)});
    }
    return std::max(1LL, largest);
}

}  // namespace

bool library_scales(const SDL_version& linked) {
    return SDL_VERSIONNUM(linked.major, linked.minor, linked.patch) > SDL_VERSIONNUM(1, 2, 15);
}

int requested(const char* text) {
    if (text == nullptr || text[0] == '\0') {
        return 0;
    }
    // Digits only: no sign, no blanks, no fraction.
    const size_t digits = std::strspn(text, "0123456789");
    if (text[digits] != '\0') {
        return -1;
    }
    // A number past the largest int stays there: it is lowered to what fits all the same.
    const long long most = std::numeric_limits<int>::max();
    long long value = 0;
    for (const char* digit = text; *digit != '\0'; ++digit) {
        value = std::min(most, value * 10 + (*digit - '0'));
    }
    return value >= 1 ? int(value) : -1;
}

int choose(int desktop_w, int desktop_h, int w, int h, uint32_t flags, const char* vexlorn_scale,
           const char* library_scaling) {
    if ((flags & SDL_FULLSCREEN) != 0 || library_scaling != nullptr) {
        return 0;
    }
    int asked = requested(vexlorn_scale);
    if (asked < 1) {
        return fitting(desktop_w, desktop_h, w, h);
    }
    return int(std::min<long long>(asked, largest_allowed(desktop_w, desktop_h, w, h)));
}

std::string lowered_note(const char* vexlorn_scale, int factor) {
    const int asked = requested(vexlorn_scale);
    if (asked < 1 || factor < 1 || factor >= asked) {
        return "";
    }
    return std::string("vexlorn: VEXLORN_SCALE ") + vexlorn_scale +
           " is too large for this screen; the window is shown at " + std::to_string(factor) +
           "x\n";
}

void prepare_library() {
    if (requested(variable(scale_variable)) < 0) {
        std::fprintf(stderr,
                     "vexlorn: VEXLORN_SCALE is not a whole number of 1 or more; it is ignored\n");
    }
    if (running_on_scaling_library() && variable(library_method_variable) == nullptr) {
        setenv(library_method_variable, "nearest", 1);
    }
}

SDL_Surface* set_video_mode(int w, int h, int bpp, uint32_t flags) {
    int factor = 0;
    // sdl12-compat reports the desktop's size here, before the first mode and after it alike.
    const SDL_VideoInfo* info = running_on_scaling_library() ? SDL_GetVideoInfo() : nullptr;
    if (info != nullptr) {
        factor = choose(info->current_w, info->current_h, w, h, flags, variable(scale_variable),
                        variable(library_scaling_variable));
    }
    if (factor > 0) {
        setenv(library_scaling_variable, std::to_string(factor).c_str(), 1);
    }
    SDL_Surface* screen = SDL_SetVideoMode(w, h, bpp, flags);
    if (factor > 0) {
        unsetenv(library_scaling_variable);
    }
    // Only the window that opened is told of: a refused mode is followed by the defaults.
    if (screen != nullptr) {
        std::fputs(lowered_note(variable(scale_variable), factor).c_str(), stderr);
    }
    return screen;
}

}  // namespace window_scale
