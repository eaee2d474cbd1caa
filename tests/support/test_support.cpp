// test_support.cpp: fixtures shared by the unit tests.
#include "test_support.h"

#include <SDL_ttf.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <system_error>
#include <vector>

#include "app/fps.h"
#include "fake_sdl.h"
#include "game/fleet.h"
#include "game/fleet_bullet.h"
#include "game/player.h"
#include "game/shields.h"
#include "game/ufo.h"
#include "platform/gamepad.h"
#include "platform/mixer_base.h"
#include "platform/sdl.h"
#include "platform/surface.h"

#ifdef VEXLORN_COVERAGE
// The coverage build's runtime writes its counts with this; other builds have none.
extern "C" void __gcov_dump();
#endif

namespace test_support {

namespace {

std::string starting_folder() {
    char here[4096];
    return getcwd(here, sizeof here) != nullptr ? here : ".";
}

// The folder the executable started in, which holds the links to the assets.
const std::string start_folder = starting_folder();

// SDL_mixer 1.2 frees its channels when the device closes but keeps their count, so a halt
// after a close reads freed memory. A fresh process has no channels: the device is opened
// once more and closed with none, which is the state it started in.
void close_audio_without_channels() {
    while (Mix_QuerySpec(nullptr, nullptr, nullptr) != 0) {
        Mix_AllocateChannels(0);
        Mix_CloseAudio();
    }
    if (Mix_AllocateChannels(-1) > 0 &&
        Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 1024) == 0) {
        Mix_AllocateChannels(0);
        Mix_CloseAudio();
    }
}

std::vector<fixture_surface*>& fixture_surfaces() {
    static std::vector<fixture_surface*>& all = *new std::vector<fixture_surface*>;
    return all;
}

// A field that still holds a surface of the library's (the game's init loaded it, or a test
// made it and left it there) frees it; one that points at a surface already freed forgets it.
void release(SDL_Surface*& field) {
    if (fake_sdl::surface_is_live(field)) {
        SDL_FreeSurface(field);
    }
    field = nullptr;
}

template <size_t rows, size_t columns>
void release_all(SDL_Surface* (&table)[rows][columns]) {
    for (auto& row : table) {
        for (SDL_Surface*& field : row) {
            release(field);
        }
    }
}

// Every init loads its pictures and sounds anew and drops what the field held: in one process,
// many inits would leak all but the last. No test frees a chunk, so every chunk held is live.
void release_game_assets() {
    for (SDL_Surface** field :
         {&invaders.sprites, &invaders.shot_mask, &fleet_bullet.bullet_image,
          &fleet_bullet.bullet_mask, &fleet_bullet.explosion_image, &fleet_bullet.explosion_mask,
          &fleet_bullet.base_mask, &player.base_image, &player.shot_image, &player.explosion_image,
          &player.shot_mask, &player.explosion_mask, &player.score_surface, &shields.ground,
          &ufo.image, &ufo.explosion_image}) {
        release(*field);
    }
    for (SDL_Surface*& bunker : shields.bunker) {
        release(bunker);
    }
    release_all(invaders.row_shapes);
    release_all(invaders.drawn_cells);
    invaders.row_shapes_sheet = nullptr;
    invaders.drawn_cells_sheet = nullptr;
    for (Mix_Chunk** field :
         {&invaders.march_sounds[0], &invaders.march_sounds[1], &invaders.march_sounds[2],
          &invaders.march_sounds[3], &invaders.explode_sound, &player.shoot_sound, &ufo.fly_sound,
          &ufo.hit_sound}) {
        Mix_FreeChunk(*field);
        *field = nullptr;
    }
}

class reset_before_each_test : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override { reset_process_state(); }
};

[[maybe_unused]] const bool listening = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new reset_before_each_test);
    return true;
}();

}  // namespace

fixture_surface::fixture_surface() {
    fixture_surfaces().push_back(this);
}

void fixture_surface::reset(SDL_Surface* fresh) {
    SDL_FreeSurface(held);
    held = fresh;
}

// The variables a test may change to stage a display or a driver, as the process started
// with them (SDL's drivers already set to dummy); each case starts from these again.
const std::vector<std::pair<std::string, std::optional<std::string>>>& start_environment() {
    static const auto kept = [] {
        std::vector<std::pair<std::string, std::optional<std::string>>> values;
        for (const char* name :
             {"SDL_VIDEODRIVER", "SDL_AUDIODRIVER", "DISPLAY", "WAYLAND_DISPLAY", "TERM"}) {
            const char* value = std::getenv(name);
            values.emplace_back(
                name, value != nullptr ? std::optional<std::string>(value) : std::nullopt);
        }
        return values;
    }();
    return kept;
}

void restore_environment() {
    for (const auto& [name, value] : start_environment()) {
        if (value) {
            setenv(name.c_str(), value->c_str(), 1);
        } else {
            unsetenv(name.c_str());
        }
    }
}

void reset_process_state() {
    if (chdir(start_folder.c_str()) != 0) {
        ADD_FAILURE() << "cannot return to " << start_folder;
    }
    restore_environment();
    gamepad.cleanup();
    gamepad = {};
    fake_sdl::reset();
    for (fixture_surface* kept : fixture_surfaces()) {
        kept->reset();
    }
    release_game_assets();
    close_audio_without_channels();
    // Fonts belong to the library's instance and go with it.
    if (TTF_WasInit() != 0 && player.font != nullptr) {
        TTF_CloseFont(player.font);
    }
    player.font = nullptr;
    while (TTF_WasInit() != 0) {
        TTF_Quit();
    }
    player.game_over = 0;
    ufo.active = false;
    // Plain values that a start-up reads before it sets them, or keeps when nothing sets them.
    sdl.width = sdl.height = sdl.bpp = 0;
    sdl.fullscreen = false;
    mixer.channels = mixer.sfx_volume = mixer.music_volume = 0;
    fps = {};
    fps_data = {};
    mixer.reported_sounds.clear();
    surface.reported_images.clear();
    SDL_Quit();
    sdl.screen = nullptr;
    sdl.quit = false;
    while (sdl.modes_head != nullptr) {
        resolution* next = sdl.modes_head->next;
        delete sdl.modes_head;
        sdl.modes_head = next;
    }
    sdl.modes_tail = nullptr;
    fleet_bullet.reset();
}

void end_child(int status) {
#ifdef VEXLORN_COVERAGE
    __gcov_dump();
#endif
    _exit(status);
}

SDL_Surface* open_screen(int w, int h, int bpp) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
        SDL_Init(SDL_INIT_VIDEO);
    }
    sdl.screen = SDL_SetVideoMode(w, h, bpp, 0);
    // sdl12-compat may hand back a screen that still holds an earlier test's pixels.
    if (sdl.screen != nullptr) {
        SDL_FillRect(sdl.screen, nullptr, 0);
    }
    return sdl.screen;
}

void close_screen() {
    SDL_Quit();
    sdl.screen = nullptr;
}

std::string capture_stdout(const std::function<void()>& fn) {
    std::fflush(stdout);
    testing::internal::CaptureStdout();
    fn();
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

std::string enter_scratch_dir() {
    char pattern[] = "/tmp/vexlorn-test-XXXXXX";
    const char* dir = mkdtemp(pattern);
    if (dir == nullptr || chdir(dir) != 0) {
        ADD_FAILURE() << "cannot make a scratch folder";
        return "";
    }
    // The scratch folders go when the test process ends; links to the assets are removed,
    // never followed.
    static std::vector<std::string> made;
    if (made.empty()) {
        std::atexit([] {
            for (const std::string& folder : made) {
                std::error_code ignored;
                std::filesystem::remove_all(folder, ignored);
            }
        });
    }
    made.push_back(dir);
    return dir;
}

std::string enter_scratch_dir_with_assets() {
    char here[4096];
    if (getcwd(here, sizeof here) == nullptr) {
        ADD_FAILURE() << "cannot read the working folder";
        return "";
    }
    std::string dir = enter_scratch_dir();
    for (const char* name : {"IMG", "SFX", "Aaargh.ttf"}) {
        std::string target = std::string(here) + "/" + name;
        if (symlink(target.c_str(), name) != 0) {
            ADD_FAILURE() << "cannot link " << name;
        }
    }
    return dir;
}

SDL_Surface* make_rgba(int w, int h, uint32_t rgba) {
    SDL_Surface* s =
        SDL_CreateRGBSurface(0, w, h, 32, 0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            put_rgba(s, x, y, rgba);
        }
    }
    return s;
}

SDL_Surface* make_opaque(int w, int h, uint32_t rgb) {
    SDL_Surface* s = SDL_CreateRGBSurface(0, w, h, 32, 0, 0, 0, 0);
    SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF));
    return s;
}

uint8_t alpha_at(SDL_Surface* s, int x, int y) {
    Uint8 r, g, b, a;
    SDL_GetRGBA(surface.get_pixel(s, x, y), s->format, &r, &g, &b, &a);
    return a;
}

uint32_t rgba_at(SDL_Surface* s, int x, int y) {
    Uint8 r, g, b, a;
    SDL_GetRGBA(surface.get_pixel(s, x, y), s->format, &r, &g, &b, &a);
    return uint32_t(r) << 24 | uint32_t(g) << 16 | uint32_t(b) << 8 | a;
}

void put_rgba(SDL_Surface* s, int x, int y, uint32_t rgba) {
    Uint32 pixel =
        SDL_MapRGBA(s->format, rgba >> 24, (rgba >> 16) & 0xFF, (rgba >> 8) & 0xFF, rgba & 0xFF);
    surface.set_pixel(s, x, y, pixel);
}

int solid_count(SDL_Surface* s) {
    int count = 0;
    for (int y = 0; y < s->h; ++y) {
        for (int x = 0; x < s->w; ++x) {
            count += alpha_at(s, x, y) != 0;
        }
    }
    return count;
}

void replace(SDL_Surface*& field, SDL_Surface* fresh) {
    SDL_FreeSurface(field);
    field = fresh;
}

void replace(Mix_Chunk*& field, Mix_Chunk* fresh) {
    Mix_FreeChunk(field);
    field = fresh;
}

Mix_Chunk* open_sound_with_long_silence() {
    capture_stdout([] {
        mixer.init();
        mixer.reserve_channels(4);
    });
    if (mixer.sfx_volume <= 0) {
        return nullptr;
    }
    static Uint8 silence[1 << 20];  // about six seconds at 44.1 kHz, 16-bit stereo
    return Mix_QuickLoad_RAW(silence, sizeof silence);
}

int channels_playing(const Mix_Chunk* chunk) {
    int count = 0;
    for (int channel = 0; channel < Mix_AllocateChannels(-1); ++channel) {
        count += Mix_Playing(channel) != 0 && Mix_GetChunk(channel) == chunk;
    }
    return count;
}

uint32_t rgb_at(SDL_Surface* s, int x, int y) {
    return rgba_at(s, x, y) >> 8;
}

uint32_t screen_rgb(int x, int y) {
    return rgb_at(sdl.screen, x, y);
}

std::vector<uint8_t> pixel_bytes(SDL_Surface* s) {
    const uint8_t* p = static_cast<const uint8_t*>(s->pixels);
    return std::vector<uint8_t>(p, p + s->pitch * s->h);
}

int count_lines(const std::string& text, const std::string& line) {
    int count = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) {
        ++count;
    }
    return count;
}

std::string file_text(const char* name) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string caption() {
    char* title = nullptr;
    char* icon = nullptr;
    SDL_WM_GetCaption(&title, &icon);
    return title != nullptr ? title : "(none)";
}

}  // namespace test_support
