// game_over_test.cpp: the screen between two games, how it ends, what it shows, and what
// the reset for the next game changes and keeps.
#include <SDL.h>
#include <SDL_mixer.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "app/fps.h"
#include "app/game_over.h"
#include "fake_sdl.h"
#include "game/fleet.h"
#include "game/fleet_bullet.h"
#include "game/player.h"
#include "game/shields.h"
#include "game/ufo.h"
#include "platform/base_ttf.h"
#include "platform/mixer_base.h"
#include "platform/sdl.h"
#include "test_support.h"

using namespace test_support;

namespace {

constexpr uint32_t white = 0xFFFFFF;
constexpr uint32_t red = 0xFF0000;

// A game that has just ended with 1230 points, on a red screen so that the test sees
// whether a frame was drawn.
void end_a_game() {
    fake_sdl::reset(100000);
    ASSERT_NE(open_screen(), nullptr);
    SDL_FillRect(sdl.screen, nullptr, SDL_MapRGB(sdl.screen->format, 255, 0, 0));
    ASSERT_EQ(TTF_Init(), 0);
    fps.init();
    player.score = 1230;
    player.lives = 0;
    player.game_over = 1;
    replace(shields.ground, make_opaque(400, 2, 0));
}

struct white_pixels {
    int inside_panel = 0;
    int outside_panel = 0;
    int first_line = 0;   // rows 100 to 119
    int second_line = 0;  // rows 120 to 139
    // The first and one past the last column with a white pixel, per line.
    int first_left = 400, first_right = 0;
    int second_left = 400, second_right = 0;
};

white_pixels count_white_on_screen() {
    white_pixels seen;
    for (int y = 0; y < sdl.screen->h; ++y) {
        for (int x = 0; x < sdl.screen->w; ++x) {
            if (rgb_at(sdl.screen, x, y) != white) {
                continue;
            }
            const bool inside = x >= 50 && x < 350 && y >= 100 && y < 300;
            seen.inside_panel += inside;
            seen.outside_panel += !inside;
            seen.first_line += inside && y < 120;
            seen.second_line += inside && y >= 120 && y < 140;
            if (inside && y < 120) {
                seen.first_left = std::min(seen.first_left, x);
                seen.first_right = std::max(seen.first_right, x + 1);
            } else if (inside && y < 140) {
                seen.second_left = std::min(seen.second_left, x);
                seen.second_right = std::max(seen.second_right, x + 1);
            }
        }
    }
    return seen;
}

// Space as the screen's frames see it: frame n (from 0) sees it held when space_by_frame[n]
// is true, and released past the end of the list.
std::vector<bool> space_by_frame;

void space_for_next_frame() {
    const size_t next = size_t(fake_sdl::delay_calls);
    fake_sdl::keys[SDLK_SPACE] = next < space_by_frame.size() && space_by_frame[next];
}

// Space as given frame by frame from the screen's first frame on.
void press_space_in_frames(std::vector<bool> held) {
    space_by_frame = std::move(held);
    fake_sdl::delay_calls = 0;
    space_for_next_frame();
    fake_sdl::after_delay = space_for_next_frame;
}

// The player presses space once the screen is up: released in its first frame, then held.
void replay_on_the_second_frame() {
    press_space_in_frames({false, true});
}

}  // namespace

TEST(game_over_screen, ends_on_space_or_quit_and_resets_either_way) {
    const struct {
        const char* how;
        std::vector<bool> space;  // held or not, frame by frame
        bool quit_before;
        bool close_request;
        int frames_shown;
        uint8_t flag_after;
    } cases[] = {
        {"space pressed on the screen", {false, false, true}, false, false, 3, 0},
        // The final score must be seen: a space still held from the game is let go first.
        {"space already held, let go, pressed again",
         {true, true, true, false, true},
         false,
         false,
         5,
         0},
        {"space already held, let go for one frame", {true, false, true}, false, false, 3, 0},
        {"quit raised in the ending frame", {}, true, false, 0, 1},
        {"close button while the screen is up", {}, false, true, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        end_a_game();
        sdl.quit = c.quit_before;
        press_space_in_frames(c.space);
        if (c.close_request) {
            SDL_Event quit_event{};
            quit_event.type = SDL_QUIT;
            ASSERT_EQ(SDL_PushEvent(&quit_event), 0);
        }
        const std::string out = capture_stdout(game_over);
        EXPECT_EQ(fps.frames, c.frames_shown);
        EXPECT_EQ(player.game_over, c.flag_after);
        EXPECT_EQ(sdl.quit, c.quit_before || c.close_request);
        EXPECT_EQ(count_lines(out, "DEBUG:  Close Button Exit Command Received \n"),
                  c.close_request ? 1 : 0);
        EXPECT_EQ(player.lives, 3);
        EXPECT_EQ(player.score, 0);
        EXPECT_EQ(invaders.y, 25.0f);
        // A frame paints the screen black; without one it stays as the game left it.
        EXPECT_EQ(rgb_at(sdl.screen, 0, 0), c.frames_shown > 0 ? 0u : red);
    }
}

TEST(game_over_screen, shows_the_two_lines_on_a_panel_at_50_100_on_black) {
    end_a_game();
    replay_on_the_second_frame();
    capture_stdout(game_over);
    const white_pixels seen = count_white_on_screen();
    EXPECT_GT(seen.first_line, 20);
    EXPECT_GT(seen.second_line, 20);
    EXPECT_EQ(seen.outside_panel, 0);
    int neither = 0;
    for (int y = 0; y < sdl.screen->h; ++y) {
        for (int x = 0; x < sdl.screen->w; ++x) {
            const uint32_t c = rgb_at(sdl.screen, x, y);
            neither += c != 0 && c != white;
        }
    }
    EXPECT_EQ(neither, 0) << "something else than the panel is on the screen";
    // Each line starts at the panel's left edge and is as wide as its text in the panel's
    // font, so the final score is the one written, all four digits of it.
    TTF_Font* font = TTF_OpenFont("Aaargh.ttf", 18);
    ASSERT_NE(font, nullptr);
    int first_w = 0, second_w = 0, h = 0;
    ASSERT_EQ(TTF_SizeText(font, "Game Over - Score 1230", &first_w, &h), 0);
    ASSERT_EQ(TTF_SizeText(font, "Press Space to Replay", &second_w, &h), 0);
    TTF_CloseFont(font);
    EXPECT_NEAR(seen.first_left, 50, 2);
    EXPECT_NEAR(seen.second_left, 50, 2);
    EXPECT_NEAR(seen.first_right - 50, first_w, 3);
    EXPECT_NEAR(seen.second_right - 50, second_w, 3);
}

TEST(game_over_screen, a_second_on_the_screen_puts_the_statistics_in_the_caption) {
    end_a_game();
    fake_sdl::ticks_per_read = 0;
    // Space comes after the sixtieth frame's wait, so the screen shows a whole second first.
    fake_sdl::after_delay = [] {
        if (fake_sdl::delay_calls == 60) {
            fake_sdl::press(SDLK_SPACE);
        }
    };
    capture_stdout(game_over);
    fake_sdl::after_delay = nullptr;
    EXPECT_EQ(player.game_over, 0);
    EXPECT_EQ(fps_data.frames, 60);
    char* title = nullptr;
    char* icon = nullptr;
    SDL_WM_GetCaption(&title, &icon);
    ASSERT_NE(title, nullptr);
    // The first window counts the time since the clock's zero as the first frame's work.
    EXPECT_STREQ(title, "Vexlorn - 60/60 fps - 0ms 100000ms 1666.666667ms");
}

TEST(game_over_screen, missing_font_still_replays_on_space) {
    end_a_game();
    enter_scratch_dir();  // no font here
    player.font = nullptr;
    replay_on_the_second_frame();
    const std::string out = capture_stdout(game_over);
    EXPECT_EQ(count_lines(out, "CRITICAL EXISTANCE FAILURE: TTF Failed to Load: Aaargh.ttf\n"), 1);
    // Two panel lines, then the redrawn score.
    EXPECT_EQ(count_lines(out, "CRITICAL EXISTANCE FAILURE: Attempting to draw NULL font \n"), 3);
    EXPECT_EQ(player.game_over, 0);
    EXPECT_EQ(player.lives, 3);
    EXPECT_EQ(count_white_on_screen().inside_panel, 0);
    EXPECT_EQ(rgb_at(sdl.screen, 0, 0), 0u);
}

TEST(game_over_screen, halts_only_the_shot_and_flight_channels) {
    end_a_game();
    capture_stdout([] {
        mixer.init();
        mixer.reserve_channels(4);
    });
    ASSERT_GT(mixer.sfx_volume, 0) << "no audio device on the dummy driver";
    static Uint8 silence[4096];
    Mix_Chunk* loop = Mix_QuickLoad_RAW(silence, sizeof silence);
    for (int channel : {0, 1, 5}) {
        ASSERT_EQ(Mix_PlayChannel(channel, loop, -1), channel);
    }
    replay_on_the_second_frame();
    capture_stdout(game_over);
    EXPECT_EQ(Mix_Playing(0), 0);
    EXPECT_EQ(Mix_Playing(1), 0);
    EXPECT_NE(Mix_Playing(5), 0);
    Mix_FreeChunk(loop);
}

TEST(game_over_reset, refreshes_the_field_and_carries_the_rest_over) {
    end_a_game();
    fake_sdl::ticks_per_read = 1;  // so that the order of the clock readings shows
    ttf.load_font(&player.font, "Aaargh.ttf", 12);
    ASSERT_NE(player.font, nullptr);
    player.score_surface = SDL_CreateRGBSurface(0, 80, 30, 32, 0, 0, 0, 0);
    SDL_FillRect(player.score_surface, nullptr,
                 SDL_MapRGB(player.score_surface->format, 255, 0, 0));
    player.x = 123;
    player.alive = 0;
    player.death_ticks = 99500;
    player.shot_active = true;
    player.shot_x = 135;
    player.shot_y = 77;
    player.explosion_ticks = 99900;
    player.bonus_given = true;
    fleet_bullet.add(60, 150);
    const bullet* falling = fleet_bullet.head;
    invaders.x = 200;
    invaders.y = 180;
    invaders.frame = 1;
    invaders.sound_index = 2;
    invaders.alive_count = 3;
    shields.bunker[2] = make_rgba(44, 32, 0);  // eroded away
    ufo.active = true;
    ufo.x = 300;
    ufo.wait = 8000;
    ufo.wait_start = 1;

    replay_on_the_second_frame();
    capture_stdout(game_over);

    EXPECT_EQ(player.lives, 3);
    EXPECT_EQ(player.score, 0);
    EXPECT_EQ(player.game_over, 0);
    int red_left = 0, white_seen = 0;
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 80; ++x) {
            red_left += rgb_at(player.score_surface, x, y) == red;
            white_seen += rgb_at(player.score_surface, x, y) == white;
        }
    }
    EXPECT_EQ(red_left, 0) << "score text not redrawn";
    EXPECT_GT(white_seen, 20);

    EXPECT_EQ(invaders.x, 0.0f);
    EXPECT_EQ(invaders.y, 25.0f);
    EXPECT_EQ(invaders.alive_count, 55.0f);
    ASSERT_NE(shields.bunker[2], nullptr) << "the staged bunker image did not load";
    EXPECT_GT(solid_count(shields.bunker[2]), 0) << "the eroded bunker was not replaced";
    EXPECT_EQ(rgb_at(shields.ground, 399, 1), 0x00FF00u);
    EXPECT_EQ(ufo.x, 0);
    EXPECT_TRUE(ufo.active);
    EXPECT_EQ(ufo.wait, 8000u);
    EXPECT_LT(invaders.last_step, ufo.wait_start) << "the fleet is reset before the ship";
    EXPECT_GT(invaders.last_step, 100000u);

    EXPECT_EQ(fleet_bullet.head, falling);
    EXPECT_EQ(fleet_bullet.head->y, 150);
    EXPECT_EQ(player.x, 123);
    EXPECT_EQ(player.alive, 0);
    EXPECT_EQ(player.death_ticks, 99500u);
    EXPECT_TRUE(player.shot_active);
    EXPECT_EQ(player.shot_y, 77);
    EXPECT_EQ(player.explosion_ticks, 99900u);
    EXPECT_TRUE(player.bonus_given);
    EXPECT_EQ(invaders.frame, 1);
    EXPECT_EQ(invaders.sound_index, 2);
}

TEST(game_over_reset, a_bonus_life_given_before_is_not_given_again) {
    end_a_game();
    player.bonus_given = true;
    replay_on_the_second_frame();
    capture_stdout(game_over);
    fake_sdl::release(SDLK_SPACE);
    player.alive = 1;
    player.score = 2000;
    player.move();
    EXPECT_EQ(player.lives, 3);
}
