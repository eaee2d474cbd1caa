// player.cpp: the base, its shot, lives, score and the game-over flag.
#include "game/player.h"

#include <cstdlib>

#include "game/bands.h"
#include "game/shields.h"
#include "platform/base_collision.h"
#include "platform/base_ttf.h"
#include "platform/gamepad.h"
#include "platform/mixer_base.h"
#include "platform/sdl.h"
#include "platform/surface.h"

namespace {

// One cell of the base sheet; the cells sit side by side, cell 0 is the living base and cells 1
// and 2 are the death frames, at 25 and 50.
constexpr int base_w = 25;
constexpr int base_h = 16;
constexpr int shot_w = 1;
constexpr int shot_h = 5;
constexpr int explosion_w = 5;
constexpr int explosion_h = 7;
// Shortest gap between shots, counted from last_shot with unsigned subtraction, so a wrapped tick
// count still gives the right difference.
constexpr uint32_t fire_interval_ms = 200;
constexpr uint32_t return_delay_ms = 1000;
constexpr uint32_t explosion_ms = 200;
constexpr int32_t bonus_score = 1500;
// The shot's sound has a channel of its own so that a bunker hit can halt just that sound.
constexpr int shot_channel = 0;
constexpr int spare_icon_y = 284;
constexpr int score_y = 285;

// Either binding counts, e.g. an arrow or its letter.
bool key_down(const Uint8* keys, SDLKey a, SDLKey b) {
    return keys[a] != 0 || keys[b] != 0;
}

// The pad adds to the keys; either alone moves and fires.
bool fire_down(const Uint8* keys) {
    return key_down(keys, SDLK_UP, SDLK_w) || keys[SDLK_SPACE] != 0 || gamepad.fire;
}

}  // namespace

void player::init() {
    x = 25;
    y = 261;
    score = 0;
    lives = 3;
    bonus_given = false;
    alive = 1;
    shot_active = false;
    // Set to now, so the first shot can come only after fire_interval_ms.
    last_shot = SDL_GetTicks();
    base_image = surface.load_sheet("IMG/VX-Base.png");
    shot_image = surface.load_sheet("IMG/bullet.png");
    explosion_image = surface.load_sheet("IMG/bullet_explode.png");
    shot_mask = surface.load_image("IMG/bullet.png");
    explosion_mask = surface.load_image("IMG/exp_mask.png");
    ttf.load_font(&font, "Aaargh.ttf", 12);
    score_surface = SDL_CreateRGBSurface(0, 80, 30, 32, 0, 0, 0, 0);
    // Renders "SCORE: 0" so the first frame has text to draw.
    increase_score(0);
    shoot_sound = mixer.load_sfx("SFX/shoot.wav");
}

void player::move() {
    keys = SDL_GetKeyState(nullptr);
    if (alive == 1) {
        // A screen 400 wide gives 4 pixels a frame.
        const int step = sdl.screen->w / 100;
        if ((key_down(keys, SDLK_LEFT, SDLK_a) || gamepad.left) && x > 4) {
            x -= step;
        }
        // Tested after the left step, so both keys cancel unless a bound stopped one.
        if ((key_down(keys, SDLK_RIGHT, SDLK_d) || gamepad.right) && x + 29 < sdl.screen->w) {
            x += step;
        }
        if (fire_down(keys) && !shot_active && SDL_GetTicks() - last_shot > fire_interval_ms) {
            // Column 12 is the middle of the 25-wide base, so the shot leaves from its centre.
            shot_x = x + 12;
            shot_y = y + 8;
            shot_active = true;
            last_shot = SDL_GetTicks();
            mixer.sfx_play(shoot_sound, shot_channel);
        }
    } else if (SDL_GetTicks() - death_ticks > return_delay_ms) {
        alive = 1;
    }
    if (shot_active) {
        // A screen 300 high moves the shot 5 pixels a frame.
        shot_y -= sdl.screen->h / 60;
        if (shot_y <= 9) {
            bullet_explode();
        }
        // Every bunker is tested even after a burst, so a shot on a seam bites both.
        for (int i = 0; i < shields::count; ++i) {
            if (collision.per_pixel(shot_mask, shot_x, shot_y, shields.bunker[i], bunker_x(i),
                                    bunker_y)) {
                bullet_explode();
                Mix_HaltChannel(shot_channel);
                // The burst is raised by 3 to 5 pixels at random, so repeated hits carve uneven
                // holes.
                const int r = rand() % 3;
                shields.destroy(explosion_mask, shot_x - 2, shot_y - r - 3, shields.bunker[i],
                                bunker_x(i), bunker_y);
            }
        }
    }
    // bonus_given keeps the extra life to one a game.
    if (score >= bonus_score && !bonus_given) {
        lives += 1;
        bonus_given = true;
    }
}

void player::draw() {
    if (alive == 1) {
        surface.draw_partial(base_image, base_w, base_h, 0, 0, sdl.screen, x, y);
    } else {
        surface.draw_partial(base_image, base_w, base_h, base_w + base_w * death_frame, 0,
                             sdl.screen, x, y);
        // Picked after drawing, so the next frame shows one of the two death cells at random,
        // giving a flicker.
        death_frame = rand() & 1;
    }
    if (shot_active) {
        surface.draw_partial(shot_image, shot_w, shot_h, shot_cell_x(shot_y), 0, sdl.screen, shot_x,
                             shot_y);
    }
    // The burst stays on screen for explosion_ms after bullet_explode stamps explosion_ticks.
    if (SDL_GetTicks() - explosion_ticks < explosion_ms) {
        surface.draw_partial(explosion_image, explosion_w, explosion_h, burst_cell_x(explosion_y),
                             0, sdl.screen, explosion_x, explosion_y);
    }
    // One icon per spare life, 30 pixels apart from the left edge.
    for (int i = 0; i < lives - 1; ++i) {
        surface.draw_partial(base_image, base_w, base_h, 0, 0, sdl.screen, 30 * i, spare_icon_y);
    }
    // The surface is always 80 wide, but a missing one must not be read.
    const int score_w = score_surface != nullptr ? score_surface->w : 80;
    surface.draw(score_surface, sdl.screen, sdl.screen->w - score_w, score_y);
}

// death_ticks starts the return delay in move; game_over is raised only when lives reaches exactly
// 0.
void player::kill() {
    alive = 0;
    death_ticks = SDL_GetTicks();
    lives -= 1;
    if (lives == 0) {
        game_over = 1;
    }
}

// Ends the shot and leaves its last position for draw's burst.
void player::bullet_explode() {
    shot_active = false;
    explosion_ticks = SDL_GetTicks();
    explosion_x = shot_x;
    explosion_y = shot_y;
}

void player::increase_score(int32_t points) {
    score += points;
    if (score_surface != nullptr) {
        // Cleared first so that fewer digits leave none of the old text behind.
        SDL_FillRect(score_surface, nullptr, 0);
    }
    ttf.text_render(score_surface, 0, 0, font, 255, 255, 255, 0, "SCORE: %i", score);
}
