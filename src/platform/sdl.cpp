// sdl.cpp: the window, the fullscreen mode list and the settings file.
#include "platform/sdl.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>

#include "platform/settings_file.h"
#include "platform/window_scale.h"

const char* const settings_file_name = "Video_Settings.cfg";

namespace {

constexpr int default_width = 400;
constexpr int default_height = 300;
constexpr int default_bpp = 32;
constexpr int smallest_listed_width = 800;

#ifndef __EMSCRIPTEN__
const char* const video_driver_variable = "SDL_VIDEODRIVER";
// The drivers that show a window to a person, tried in this order (the libraries' own).
const char* const desktop_drivers[] = {"x11", "wayland"};
#endif

// SDL 1.2 keeps window sizes in 16 bits. A larger size reaches the X server cut short, which
// rejects the window and ends the process before the game could fall back; so such a size
// is refused here and takes the same way back to the default mode as any refused mode.
constexpr int largest_size = 65535;

bool library_holds_size(int w, int h) {
    return w <= largest_size && h <= largest_size;
}

// Some editors begin a UTF-8 text file with a byte-order mark. It says how the file was saved
// and is no value, so it is passed over; anything else at the start is read as it stands.
void skip_byte_order_mark(std::istream& in) {
    static const char mark[] = "\xEF\xBB\xBF";
    const std::istream::pos_type start = in.tellg();
    char first[3] = {};
    if (!in.read(first, 3) || std::memcmp(first, mark, 3) != 0) {
        in.clear();
        in.seekg(start);
    }
}

// SDL_Init, and whether it brought the video it was asked for. A failed start of the video
// leaves sdl12-compat half started: until the video is quit, every later SDL_Init answers 0
// without starting it, so each failure quits it.
int start_cleanly(uint32_t flags) {
    const bool video = (flags & SDL_INIT_VIDEO) != 0;
    if (SDL_Init(flags) == 0 && (!video || SDL_WasInit(SDL_INIT_VIDEO) != 0)) {
        return 0;
    }
    if (video) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    return -1;
}

// SDL_Init, with the video driver limited to one that shows a window to a person when the
// player chose none. Left to itself, each library falls back from a display that is named but
// dead: the classic one to a text-mode driver that draws the game as characters on the
// terminal (or ends the process when it has none), sdl12-compat to an offscreen window that no
// one sees. A driver the player names in SDL_VIDEODRIVER, the tests' dummy included, is theirs.
int start_library(uint32_t flags) {
#ifndef __EMSCRIPTEN__
    const char* chosen = std::getenv(video_driver_variable);
    if ((flags & SDL_INIT_VIDEO) != 0 && (chosen == nullptr || chosen[0] == '\0')) {
        for (const char* driver : desktop_drivers) {
            // The variable stays set to the last driver tried, so that a later request for a
            // video mode, which would start the video again on its own, tries no other.
            setenv(video_driver_variable, driver, 1);
            if (start_cleanly(flags) < 0) {
                continue;
            }
            char name[32] = {};
            if (SDL_VideoDriverName(name, sizeof name) != nullptr &&
                std::strcmp(name, driver) == 0) {
                unsetenv(video_driver_variable);
                return 0;
            }
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        }
        return -1;
    }
#endif
    return start_cleanly(flags);
}

}  // namespace

void sdl::init(uint32_t flags) {
    window_scale::prepare_library();
    if (start_library(flags) < 0) {
        std::printf("CRITICAL EXISTANCE FAILURE: Unable to Init SDL \n");
    }
    fullscreen_check();
    if (read_config()) {
        set_video(width, height, bpp, fullscreen ? SDL_FULLSCREEN : 0);
    }
    std::printf("DEBUG:  Setting Window Title \n");
    SDL_WM_SetCaption("Vexlorn", nullptr);
}

void sdl::fullscreen_check() {
    // Without a video driver the library would dereference its missing driver here.
    SDL_Rect** modes =
        SDL_WasInit(SDL_INIT_VIDEO) != 0 ? SDL_ListModes(nullptr, SDL_FULLSCREEN) : nullptr;
    if (modes == nullptr) {
        std::printf("DEBUG:  No Available Fullscreen Resolutions \n");
        return;
    }
    if (modes == reinterpret_cast<SDL_Rect**>(-1)) {
        std::printf(
            "DEBUG:  Infinite Potential Fullscreen Resolutions (How Did You Manage That?) \n");
        return;
    }
    std::printf("DEBUG:  Available Fullscreen Video Modes: \n");
    int count = 0;
    for (int i = 0; modes[i] != nullptr; ++i) {
        int w = modes[i]->w;
        int h = modes[i]->h;
        // Only landscape modes wide enough to be worth offering.
        if (w >= smallest_listed_width && double(h) / double(w) <= 1.0) {
            ++count;
            std::printf("        %d x %d\n", w, h);
            resolution_add(w, h);
        }
    }
    std::printf("DEBUG:  Fullscreen Resolutions Available: %i \n", count);
}

void sdl::resolution_add(int w, int h) {
    resolution* node = new resolution{};
    node->w = w;
    node->h = h;
    std::snprintf(node->label, sizeof node->label, "%i x %i", w, h);
    node->next = nullptr;
    if (modes_head != nullptr) {
        modes_tail->next = node;
    } else {
        modes_head = node;
    }
    modes_tail = node;
}

bool sdl::read_config() {
    const std::optional<std::string> text = settings_file::read_start(settings_file_name);
    if (!text) {
        std::printf(
            "ERROR:  SDL.ReadConfig -> Unable to Read From File: %s - Reverting to Defaults\n",
            settings_file_name);
        revert_defaults();
        return false;
    }
    std::istringstream in(*text);
    read_values(in);
    return true;
}

// Reads the four values in order and stops at the first one that cannot be read; that field
// and those after it keep what they held. Values go through temporaries because a failed
// extraction would otherwise overwrite the field with 0 or a clamped number.
void sdl::read_values(std::istream& in) {
    skip_byte_order_mark(in);
    int32_t value = 0;
    if (!(in >> value)) {
        return;
    }
    width = value;
    if (!(in >> value)) {
        return;
    }
    height = value;
    if (!(in >> value)) {
        return;
    }
    bpp = value;
    // Reads an integer and accepts exactly 0 or 1, so "+1" and "00" pass and "2" fails.
    bool flag = false;
    if (in >> flag) {
        fullscreen = flag;
    }
}

void sdl::write_config() {
    const int32_t values[4] = {width, height, bpp, fullscreen ? 1 : 0};
    if (!settings_file::replace(settings_file_name, values)) {
        std::printf("ERROR:  SDL.WriteConfig -> Unable to Write to File: %s\n", settings_file_name);
    }
}

void sdl::set_video(int w, int h, int depth, uint32_t flags) {
    std::printf("DEBUG:  Attempting to make SDL Window at %i x %i, %i bit depth \n", w, h, depth);
    screen = library_holds_size(w, h) ? window_scale::set_video_mode(w, h, depth, flags) : nullptr;
    if (screen == nullptr) {
        std::printf("CRITICAL EXISTANCE FAILURE: Unable to Create SDL Window \n");
        revert_defaults();
        return;
    }
    std::printf("DEBUG:  SDL Window Created Sucessfully \n");
    write_config();
}

void sdl::revert_defaults() {
    width = default_width;
    height = default_height;
    bpp = default_bpp;
    fullscreen = false;
    std::printf("DEBUG:  Attempting to Init SDL Window at %i x %i, %i bit depth \n", default_width,
                default_height, default_bpp);
    screen = window_scale::set_video_mode(default_width, default_height, default_bpp, 0);
    if (screen == nullptr) {
        std::printf(
            "SUPER CRITICAL EXISTANCE FAILURE: Unable to Create SDL Window with Default Values \n");
        quit = true;
        // No window at all says nothing about the player's settings: a missing display or
        // driver would otherwise cost them their file at every such start.
        return;
    }
    write_config();
}
