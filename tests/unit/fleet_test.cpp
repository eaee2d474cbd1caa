// fleet_test.cpp: the formation's start-up, reset, drawing and fire.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "fleet_fixture.h"

using namespace fleet_fixture;
using test_support::count_lines;

namespace {

// Counts the bullets in flight by walking fleet_bullet's list from head along next. An empty list,
// with a null head, gives 0.
int bullet_count() {
    int count = 0;
    for (bullet* b = fleet_bullet.head; b != nullptr; b = b->next) {
        ++count;
    }
    return count;
}

}  // namespace

TEST(fleet_reset, restores_the_starting_formation_and_restarts_the_clocks) {
    fake_sdl::reset(7000);
    // Each read of the fake clock now moves it on by one tick, so readings taken within one call
    // can be told apart by their values.
    fake_sdl::ticks_per_read = 1;
    // Every field below is set away from its starting value. Each check after reset then shows
    // that reset overwrote the field, or, for frame and sound_index, that it kept it.
    invaders.x = 123.5f;
    invaders.y = 201.0f;
    invaders.speed = 40.2f;
    invaders.direction = 1;
    invaders.frame = 1;
    invaders.sound_index = 3;
    invaders.alive_count = 3.0f;
    invaders.fire_delay = 1111;
    invaders.explosion_x = 17;
    invaders.explosion_y = 230;
    invaders.cell[12] = 1;

    invaders.reset();

    EXPECT_EQ(invaders.x, 0.0f);
    EXPECT_EQ(invaders.y, 25.0f);
    EXPECT_EQ(invaders.alive_count, 55.0f);
    // Compared exactly, so the float that reset computes must match to the last bit.
    EXPECT_EQ(invaders.speed, 0.92727273f);
    EXPECT_EQ(invaders.direction, 0);
    for (int c = 0; c < fleet::columns; ++c) {
        EXPECT_EQ(invaders.column_alive[c], 1) << "column " << c;
        for (int r = 0; r < fleet::rows; ++r) {
            EXPECT_EQ(cell(c, r), 1) << "column " << c << " row " << r;
        }
    }
    // The explosion is parked at (-50, -50) rather than cleared. The missing-sheet test below
    // shows it still goes through a blit until 250 ms after the reset's clock reading.
    EXPECT_EQ(invaders.explosion_x, -50);
    EXPECT_EQ(invaders.explosion_y, -50);
    // Three separate clock readings, in the order explosion, step, fire.
    EXPECT_EQ(invaders.explosion_ticks, 7000u);
    EXPECT_EQ(invaders.last_step, 7001u);
    EXPECT_EQ(invaders.last_fire, 7002u);
    EXPECT_EQ(invaders.fire_delay, 500u);
    // The animation and the march-sound cycle carry on across waves and games.
    EXPECT_EQ(invaders.frame, 1);
    EXPECT_EQ(invaders.sound_index, 3);
}

TEST(fleet_init, loads_the_assets_and_leaves_a_fresh_formation) {
    fake_sdl::reset(300);
    invaders.sound_index = 2;
    invaders.frame = 1;
    // Unlike reset, init sets sound_index back to 0, yet the test expects frame to stay at 1.
    invaders.init();

    ASSERT_NE(invaders.sprites, nullptr);
    EXPECT_GE(invaders.sprites->w, 75);
    EXPECT_GE(invaders.sprites->h, 150);
    EXPECT_NE(invaders.shot_mask, nullptr);
    EXPECT_EQ(invaders.sound_index, 0);
    EXPECT_EQ(invaders.frame, 1);
    EXPECT_EQ(invaders.alive_count, 55.0f);
    EXPECT_EQ(invaders.last_step, 300u);
    // init leaves the fleet's bullet list empty.
    EXPECT_EQ(fleet_bullet.head, nullptr);
}

TEST(fleet_init, missing_assets_are_named_and_nothing_crashes_afterwards) {
    // In an empty scratch directory the relative image paths cannot be found, so init has to
    // report both of them by name.
    test_support::enter_scratch_dir();
    fake_sdl::reset(0);
    test_support::open_screen();
    std::string out = test_support::capture_stdout([] { invaders.init(); });
    EXPECT_NE(out.find("IMG/VX-Sprites.png"), std::string::npos) << out;
    EXPECT_NE(out.find("IMG/bullet.png"), std::string::npos) << out;
    EXPECT_EQ(invaders.sprites, nullptr);
    EXPECT_EQ(invaders.shot_mask, nullptr);

    // A whole frame's worth of fleet work with every image missing, including a step, a
    // shot in flight and a bullet, must carry on without touching a null surface.
    player.shot_active = true;
    player.shot_x = 10;
    player.shot_y = 30;
    // last_step was read at 0, so a clock at 5000 makes a step due and move marches once, taking x
    // from 0 to 8.
    fake_sdl::ticks = 5000;
    test_support::capture_stdout([] {
        invaders.move();
        invaders.fire();
        invaders.draw();
    });
    // The shot at (10, 30) lies over the top-left invader at the start position (x 0, y 25). Even
    // so, the test expects the shot to stay in flight with all 55 invaders alive.
    EXPECT_EQ(invaders.x, 8.0f);
    EXPECT_EQ(invaders.alive_count, 55.0f);
    EXPECT_TRUE(player.shot_active);
}

// One drawing case is a formation top y and an animation frame. Row tops fall at y + 25 per row,
// and the lower sheet band serves rows whose top is past 200, so row 4 switches band between y 100
// and 100.5.
struct band_case {
    const char* name;
    float y;
    int frame;
    int lower_from_row;  // first row drawn from the lower band; 5 when none is
};

// Named in the test listing, which would otherwise dump the case's bytes.
std::ostream& operator<<(std::ostream& out, const band_case& k) {
    return out << k.name;
}

class fleet_draw_bands : public testing::TestWithParam<band_case> {};

TEST_P(fleet_draw_bands, each_row_comes_from_its_kind_frame_and_band) {
    const band_case& k = GetParam();
    set_up();
    invaders.y = k.y;
    invaders.x = 5.0f;
    invaders.frame = k.frame;
    fake_sdl::ticks += 250;  // the reset's parked explosion is over

    invaders.draw();

    for (int r = 0; r < fleet::rows; ++r) {
        // Rows pair up on the sheet: row 0 takes sheet row 0, rows 1 and 2 take sheet row 1, and
        // rows 3 and 4 take sheet row 2. The lower band adds 3, so row 4 in the lower band gives
        // (4 + 1) / 2 + 3 = 5.
        int sheet_row = (r + 1) / 2 + (r >= k.lower_from_row ? 3 : 0);
        for (int c : {0, 5, 10}) {
            SCOPED_TRACE(testing::Message() << "row " << r << " column " << c);
            // Columns stand 30 px apart from the formation's x and rows 25 px apart from its y.
            // The probe offsets pick a pixel inside each sprite, and only columns 0, 5 and 10 are
            // sampled.
            int px = 5 + 30 * c + probe_x;
            int py = static_cast<int>(k.y) + 25 * r + probe_y;
            EXPECT_EQ(screen_rgb(px, py), cell_colour(k.frame, sheet_row));
        }
    }
}

// In row_4_top_at_200_5 the top is 200.5: it is drawn at pixel 200 yet taken from the lower band,
// so the band follows the unrounded y. With y at 176, row 1's top is 201 and only row 0 stays in
// the upper band.
INSTANTIATE_TEST_SUITE_P(row_tops, fleet_draw_bands,
                         testing::Values(band_case{"start_frame_0", 25.0f, 0, 5},
                                         band_case{"start_frame_1", 25.0f, 1, 5},
                                         band_case{"row_4_top_at_200", 100.0f, 0, 5},
                                         band_case{"row_4_top_at_201", 101.0f, 1, 4},
                                         band_case{"row_4_top_at_200_5", 100.5f, 0, 4},
                                         band_case{"after_the_seventh_drop", 109.0f, 0, 4},
                                         band_case{"rows_1_to_4_below_the_line", 176.0f, 1, 1}),
                         [](const testing::TestParamInfo<band_case>& info) {
                             return std::string(info.param.name);
                         });

TEST(fleet_draw, dead_invaders_leave_gaps_and_positions_truncate) {
    set_up();
    fake_sdl::ticks += 250;
    invaders.x = 30.9f;
    invaders.y = 40.7f;
    // Column 0 is killed whole and a single cell, column 3 row 2, is killed alone. Both positions
    // must then show black.
    kill_column(0);
    cell(3, 2) = 0;

    invaders.draw();

    // Column 0 is empty, so the first drawn invader stands 30 px right of x.
    EXPECT_EQ(screen_rgb(30 + probe_x, 40 + probe_y), 0u);
    EXPECT_EQ(screen_rgb(60 + probe_x, 40 + probe_y), cell_colour(0, 0));
    // For cell (3, 2), trunc(30.9 + 90) = 120 across and trunc(40.7 + 50) = 90 down. The live cell
    // above it, at y 65, is drawn from sheet row 1.
    EXPECT_EQ(screen_rgb(120 + probe_x, 90 + probe_y), 0u);
    EXPECT_EQ(screen_rgb(120 + probe_x, 65 + probe_y), cell_colour(0, 1));
    // trunc(30.9 + 60) = 90 and trunc(40.7) = 40: the opaque square's corner lands at
    // (94, 44), so the pixel one to the left and one above must stay black.
    EXPECT_EQ(screen_rgb(94, 44), cell_colour(0, 0));
    EXPECT_EQ(screen_rgb(93, 44), 0u);
    EXPECT_EQ(screen_rgb(94, 43), 0u);
}

// An explosion case gives its y, when the hit was recorded and how long after it the draw runs. It
// also says whether the square from (150, y) to (174, y + 24) should show in the colour of the
// given sheet row.
struct explosion_case {
    const char* name;
    int32_t y;
    uint32_t hit_at;
    uint32_t elapsed;
    bool shown;
    int sheet_row;
};

std::ostream& operator<<(std::ostream& out, const explosion_case& k) {
    return out << k.name;
}

class fleet_draw_explosion : public testing::TestWithParam<explosion_case> {};

TEST_P(fleet_draw_explosion, shows_for_250_ms_from_the_band_of_its_y) {
    const explosion_case& k = GetParam();
    set_up();
    // Every invader is killed, so only the explosion can colour the probed pixels.
    kill_all();
    invaders.explosion_x = 150;
    invaders.explosion_y = k.y;
    invaders.explosion_ticks = k.hit_at;
    fake_sdl::ticks = k.hit_at + k.elapsed;

    invaders.draw();

    // The explosion takes cell_colour with first argument 2, and its band is chosen as for rows: y
    // 200 stays upper and y 201 goes lower.
    uint32_t expected = k.shown ? cell_colour(2, k.sheet_row) : 0u;
    EXPECT_EQ(screen_rgb(150, k.y), expected);
    EXPECT_EQ(screen_rgb(174, k.y + 24), expected);
}

// Across the wrap, hit_at 0xFFFFFF80 plus 0xC0 leaves the clock at 0x40, and unsigned subtraction
// gives back 192 ms, under 250. With 0x100 the gap is 256 and the explosion is gone.
INSTANTIATE_TEST_SUITE_P(
    window_and_band, fleet_draw_explosion,
    testing::Values(explosion_case{"upper_band_at_y_200", 200, 5000, 0, true, 0},
                    explosion_case{"lower_band_at_y_201", 201, 5000, 0, true, 3},
                    explosion_case{"still_shown_at_249_ms", 100, 5000, 249, true, 0},
                    explosion_case{"gone_at_250_ms", 100, 5000, 250, false, 0},
                    explosion_case{"lower_band_gone_after_a_second", 230, 5000, 1000, false, 3},
                    // The clock wraps between the hit and the draw.
                    explosion_case{"shown_across_the_clock_wrap", 100, 0xFFFFFF80u, 0xC0, true, 0},
                    explosion_case{"gone_across_the_clock_wrap", 100, 0xFFFFFF80u, 0x100, false,
                                   0}),
    [](const testing::TestParamInfo<explosion_case>& info) {
        return std::string(info.param.name);
    });

TEST(fleet_draw, a_missing_sheet_reports_one_blit_error_per_copy) {
    test_support::open_screen();
    fake_sdl::reset(1000);
    invaders.reset();
    invaders.sprites = nullptr;
    // One invader is killed, leaving 54 of the 55 to be drawn.
    cell(4, 4) = 0;
    const std::string error = "ERROR: Surface.DrawPartial -> Unable to blit surface \n";

    std::string during = test_support::capture_stdout([] { invaders.draw(); });
    // Once 250 ms have passed, the parked explosion no longer blits, so there is one error line
    // fewer.
    fake_sdl::ticks += 250;
    std::string after = test_support::capture_stdout([] { invaders.draw(); });

    EXPECT_EQ(count_lines(during, error), 55);  // 54 invaders and the parked explosion
    EXPECT_EQ(count_lines(after, error), 54);
    // The size check shows the second draw printed nothing beyond its 54 error lines.
    EXPECT_EQ(after.size(), 54 * error.size());
}

TEST(fleet_fire, only_once_strictly_more_than_the_delay_has_passed) {
    struct fire_case {
        uint32_t last_fire;
        uint32_t delay;
        uint32_t now;
        bool fires;
    };
    // A shot is due only when now - last_fire, in unsigned 32-bit arithmetic, exceeds the delay.
    // 5500 - 5000 = 500 is not enough, and 0xF4 - 0xFFFFFF00 wraps to 500, while 0xF5 gives 501.
    const fire_case cases[] = {
        {5000, 500, 5500, false},         {5000, 500, 5501, true},
        {5000, 1199, 6199, false},        {5000, 1199, 6200, true},
        {5000, 500, 4000, true},  // a reading before last_fire is a huge unsigned difference
        {0xFFFFFF00u, 500, 0xF4u, false}, {0xFFFFFF00u, 500, 0xF5u, true},
    };
    for (const fire_case& k : cases) {
        SCOPED_TRACE(testing::Message()
                     << "last " << k.last_fire << " delay " << k.delay << " now " << k.now);
        set_up();
        // The bullet list is emptied for each case, so bullet_count sees only this case's shot.
        fleet_bullet.reset();
        invaders.last_fire = k.last_fire;
        invaders.fire_delay = k.delay;
        fake_sdl::ticks = k.now;

        invaders.fire();

        EXPECT_EQ(bullet_count(), k.fires ? 1 : 0);
        // A shot restarts the fire clock at now and draws a fresh delay, while a miss changes
        // neither.
        EXPECT_EQ(invaders.last_fire, k.fires ? k.now : k.last_fire);
        if (k.fires) {
            EXPECT_GE(invaders.fire_delay, 500u);
            EXPECT_LE(invaders.fire_delay, 1199u);
        } else {
            EXPECT_EQ(invaders.fire_delay, k.delay);
        }
    }
}

TEST(fleet_fire, draws_a_new_delay_from_500_to_1199_each_time) {
    set_up();
    std::srand(7);
    std::set<uint32_t> delays;
    for (int shot = 0; shot < 200; ++shot) {
        // Each shot is timed one tick past its deadline, so all 200 fire.
        fake_sdl::ticks = invaders.last_fire + invaders.fire_delay + 1;
        invaders.fire();
        ASSERT_GE(invaders.fire_delay, 500u);
        ASSERT_LE(invaders.fire_delay, 1199u);
        delays.insert(invaders.fire_delay);
    }
    EXPECT_EQ(bullet_count(), 200);
    // More than 50 distinct delays, out of 700 possible, show a new draw per shot rather than one
    // fixed value.
    EXPECT_GT(delays.size(), 50u);
}

// The bullet starts at trunc(x + 30 * column + 12) across and at the bottom of the lowest live
// cell, trunc(y + 25 * (row + 1)), down. Column 10 with x 200 and y 73.5 gives 512 across and
// trunc(198.5) = 198 down.
struct start_case {
    const char* name;
    float x;
    float y;
    int column;
    std::vector<int> dead_rows;
    int32_t bullet_x;
    int32_t bullet_y;
};

std::ostream& operator<<(std::ostream& out, const start_case& k) {
    return out << k.name;
}

class fleet_fire_start : public testing::TestWithParam<start_case> {};

TEST_P(fleet_fire_start, from_the_lowest_live_invader_of_the_only_live_column) {
    const start_case& k = GetParam();
    set_up();
    for (int c = 0; c < fleet::columns; ++c) {
        if (c != k.column) {
            kill_column(c);
        }
    }
    for (int r : k.dead_rows) {
        cell(k.column, r) = 0;
    }
    invaders.x = k.x;
    invaders.y = k.y;
    // 501 ms on is, by the fire cases above, strictly past a 500 ms delay, so the shot is due.
    fake_sdl::ticks += 501;

    invaders.fire();

    ASSERT_NE(fleet_bullet.tail, nullptr);
    EXPECT_EQ(fleet_bullet.tail->x, k.bullet_x);
    EXPECT_EQ(fleet_bullet.tail->y, k.bullet_y);
}

INSTANTIATE_TEST_SUITE_P(
    positions, fleet_fire_start,
    testing::Values(start_case{"full_column", 0.0f, 25.0f, 3, {}, 102, 150},
                    start_case{"fraction_of_x_dropped", 0.75f, 25.0f, 3, {}, 102, 150},
                    start_case{"row_4_dead", 0.0f, 25.0f, 3, {4}, 102, 125},
                    start_case{"row_2_lowest_alive", 0.0f, 25.0f, 3, {1, 3, 4}, 102, 100},
                    start_case{"row_0_alone", 0.0f, 25.0f, 0, {1, 2, 3, 4}, 12, 50},
                    start_case{"last_column_further_down", 200.0f, 73.5f, 10, {}, 512, 198},
                    // Truncation goes toward zero: -8.5 becomes -8, not -9.
                    start_case{
                        "left_of_the_screen_truncates_toward_zero", -20.5f, 25.0f, 0, {}, -8, 150}),
    [](const testing::TestParamInfo<start_case>& info) { return std::string(info.param.name); });

TEST(fleet_fire, only_live_columns_fire) {
    set_up();
    std::srand(11);
    for (int c = 0; c < fleet::columns; ++c) {
        if (c != 2 && c != 7) {
            kill_column(c);
        }
    }
    std::set<int32_t> xs;
    for (int shot = 0; shot < 100; ++shot) {
        fake_sdl::ticks = invaders.last_fire + invaders.fire_delay + 1;
        invaders.fire();
    }
    for (bullet* b = fleet_bullet.head; b != nullptr; b = b->next) {
        xs.insert(b->x);
    }
    EXPECT_EQ(bullet_count(), 100);
    // Live columns 2 and 7 give bullet x 30 * 2 + 12 = 72 and 30 * 7 + 12 = 222. Over 100 shots
    // both must appear, and no other.
    EXPECT_EQ(xs, (std::set<int32_t>{72, 222}));
}

// The order of the draws is part of every replay: first the column, drawn again until a live
// one comes up, then the delay. Swapping them would still fire from live columns with delays
// in range, so only the sequence itself shows it.
TEST(fleet_fire, draws_the_column_first_and_the_delay_after_it) {
    set_up();
    const std::set<int> live = {2, 7, 9};
    for (int c = 0; c < fleet::columns; ++c) {
        if (live.count(c) == 0) {
            kill_column(c);
        }
    }
    int swap_would_show = 0;
    for (unsigned seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        std::srand(seed);
        // The expected sequence is replayed on the same seed: a column, drawn again while dead,
        // then the delay as rand() % 700 + 500. A final value follows that fire must not have
        // used.
        int column = std::rand() % fleet::columns;
        while (live.count(column) == 0) {
            column = std::rand() % fleet::columns;
        }
        const uint32_t delay = uint32_t(std::rand() % 700 + 500);
        const int after = std::rand();

        // Reseeded to see the delay that a delay-first order would give. If no seed made it
        // differ, the test could not tell the two orders apart.
        std::srand(seed);
        const uint32_t swapped_delay = uint32_t(std::rand() % 700 + 500);
        swap_would_show += swapped_delay != delay;

        // Reseeded once more, so fire consumes the very sequence just replayed.
        std::srand(seed);
        fleet_bullet.reset();
        fake_sdl::ticks = invaders.last_fire + invaders.fire_delay + 1;
        invaders.fire();
        ASSERT_NE(fleet_bullet.tail, nullptr);
        // The formation stands at x 0; columns are 30 px apart, the bullet 12 px in.
        EXPECT_EQ(fleet_bullet.tail->x, 30 * column + 12);
        EXPECT_EQ(invaders.fire_delay, delay);
        EXPECT_EQ(std::rand(), after) << "no other draw was made";
    }
    EXPECT_GT(swap_would_show, 0);
}

// A formation with no live invader left only passes between the kill and the new wave, or
// when a column's flag and its cells disagree; neither may fire, hang or move it sideways
// further than a step.
TEST(fleet_fire, nothing_fires_without_a_live_column_or_a_live_invader_in_it) {
    set_up();
    kill_all();
    const uint32_t last_fire = invaders.last_fire;
    const uint32_t delay = invaders.fire_delay;
    fake_sdl::ticks = last_fire + delay + 1;
    invaders.fire();
    EXPECT_EQ(bullet_count(), 0);
    EXPECT_EQ(invaders.last_fire, last_fire);
    EXPECT_EQ(invaders.fire_delay, delay) << "no column was drawn, so no delay either";

    // A column still flagged live with every cell dead gives no bullet, and the clock of the
    // fire is not restarted by the attempt.
    invaders.column_alive[4] = 1;
    invaders.fire();
    EXPECT_EQ(bullet_count(), 0);
    EXPECT_EQ(invaders.last_fire, last_fire);
}

TEST(fleet_march, with_no_live_column_a_step_neither_drops_nor_turns) {
    for (uint8_t direction : {0, 1}) {
        SCOPED_TRACE(int(direction));
        set_up();
        kill_all();
        invaders.direction = direction;
        invaders.x = direction == 0 ? 395.0f : -5.0f;  // past either edge
        const float x = invaders.x;
        invaders.march_step();
        // With every column dead, the step still moves 8 px in its direction, right for 0 and left
        // for 1, even though x is past the edges.
        EXPECT_EQ(invaders.x, direction == 0 ? x + 8.0f : x - 8.0f);
        EXPECT_EQ(invaders.y, 25.0f);
        EXPECT_EQ(invaders.direction, direction);
    }
}

TEST(fleet_march, a_step_without_a_screen_moves_without_turning) {
    set_up();
    invaders.x = 390.0f;
    test_support::close_screen();
    invaders.march_step();
    // One 8 px step takes 390 to 398, and after the screen was closed there is no drop and
    // direction stays 0.
    EXPECT_EQ(invaders.x, 398.0f);
    EXPECT_EQ(invaders.y, 25.0f);
    EXPECT_EQ(invaders.direction, 0);
}

// Without memory for the outline of a row the shot cannot be tested against it: it flies on
// and nobody dies, and the frame goes on.
TEST(fleet_kill_check, without_a_scratch_surface_the_shot_passes_and_nothing_dies) {
    set_up();
    player.shot_active = true;
    // The probe point lies inside the invader at column 5, row 4.
    const int x = invaders.column_left(5) + fleet_fixture::probe_x;
    const int y = invaders.row_top(4) + fleet_fixture::probe_y;
    // With no surface creation allowed, the check's scratch surface cannot be made. Two checks in
    // a row may print the warning at most once.
    fake_sdl::surfaces_before_failure = 0;
    const std::string printed = test_support::capture_stdout([&] {
        invaders.kill_check(x, y);
        invaders.kill_check(x, y);
    });
    EXPECT_LE(
        count_lines(printed, "WARNING: Fleet -> Unable to create the invaders' shape surface"), 1);
    EXPECT_EQ(invaders.alive_count, 55.0f);
    EXPECT_TRUE(invaders.is_alive(5, 4));
    EXPECT_TRUE(player.shot_active);

    fake_sdl::surfaces_before_failure = -1;
    test_support::capture_stdout([&] { invaders.kill_check(x, y); });
    EXPECT_FALSE(invaders.is_alive(5, 4)) << "the same shot kills once memory is there";
}
