// window_scale_test.cpp: the window's scale on sdl12-compat: the factor chosen for a desktop
// and a window, the player's and the library's own variables, and what reaches the library
// while a mode is set. No display: the library's version and desktop are the test's.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "fake_sdl.h"
#include "platform/sdl.h"
#include "platform/window_scale.h"
#include "test_support.h"

using namespace test_support;

namespace {

// Armed (pretend, below), the library reports the version and desktop the test chose through
// fake_sdl, and each mode set records SDL12COMPAT_WINDOW_SCALING as the library would read it.
// Unarmed, the library answers as usual.
SDL_version fake_version = {1, 2, 60};
// Only current_w and current_h are ever filled in by pretend; a zero in either is how the choice
// cases below describe a desktop whose size is unknown.
SDL_VideoInfo fake_info = {};
// Counts the mode sets made while the seams are armed. SetUp zeroes it, and the set-up test zeroes
// it again before each start so a refusal's second mode set can be counted.
int modes_set = 0;
std::string scaling_seen;  // "(unset)" when the variable was not set

// Armed exactly when pretend has pointed linked_version at fake_version;
// fake_sdl::reset_version_and_desktop in TearDown disarms it again for the next test.
bool seams_armed() {
    return fake_sdl::linked_version != nullptr;
}

// Stands in for the library's mode set through the shared video-mode seam of fake_sdl.
SDL_Surface* recording_set_video_mode(int w, int h, int bpp, Uint32 flags) {
    // Unarmed calls are not recorded but still reach the library, so the same seam serves tests
    // that never call pretend.
    if (seams_armed()) {
        ++modes_set;
        // Read at the instant of the mode set, because window_scale keeps the variable set only
        // for the duration of that call; the tests check afterwards that it is gone again.
        const char* value = std::getenv("SDL12COMPAT_WINDOW_SCALING");
        scaling_seen = value != nullptr ? value : "(unset)";
    }
    // The real mode set still happens, so callers get an actual surface whose w and h the tests
    // can check.
    return fake_sdl::library_set_video_mode(w, h, bpp, flags);
}

// The three variable names are spelled once here so SetUp, TearDown and every case save, set and
// compare the same variables.
const char* const scaling_variable = "SDL12COMPAT_WINDOW_SCALING";
const char* const method_variable = "SDL12COMPAT_SCALE_METHOD";
const char* const scale_variable = "VEXLORN_SCALE";

// Sets or removes a variable (null removes it).
void put_variable(const char* name, const char* value) {
    // setenv is called with overwrite 1, so a value left by an earlier case in the same loop is
    // replaced rather than kept.
    if (value != nullptr) {
        setenv(name, value, 1);
    } else {
        unsetenv(name);
    }
}

// Uses the same "(unset)" text as scaling_seen, so what was recorded during a mode set and what is
// left afterwards compare against the same expected strings.
std::string variable_text(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "(unset)";
}

// Each test starts with none of the three variables set and leaves the environment, the
// seams and the library as it found them.
class window_scale_env : public testing::Test {
protected:
    void SetUp() override {
        // Each variable's prior state is saved before it is removed, so TearDown can restore what
        // the developer's shell had set and no test depends on it.
        for (const char* name : {scaling_variable, method_variable, scale_variable}) {
            const char* value = std::getenv(name);
            // was_set is kept apart from value because a variable set to the empty string must be
            // restored as set, not removed.
            saved.push_back({name, value != nullptr, value != nullptr ? value : ""});
            unsetenv(name);
        }
        // The dummy video driver lets SDL_Init(SDL_INIT_VIDEO) and mode sets succeed with no
        // display present.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        modes_set = 0;
        scaling_seen.clear();
        // From here on, every library mode set passes through the recorder.
        fake_sdl::set_video_mode = recording_set_video_mode;
    }
    void TearDown() override {
        // Disarming and unhooking come before SDL_Quit, and the variables are put back last, so
        // the next test starts from the plain library and the original environment.
        fake_sdl::reset_version_and_desktop();
        fake_sdl::set_video_mode = nullptr;
        SDL_Quit();
        for (const saved_variable& v : saved) {
            put_variable(v.name, v.was_set ? v.value.c_str() : nullptr);
        }
    }
    // The library answers as sdl12-compat (1.2.60) or the classic 1.2.15 would, on a
    // desktop_w x desktop_h desktop.
    void pretend(bool compat, int desktop_w, int desktop_h) {
        fake_version = compat ? SDL_version{1, 2, 60} : SDL_version{1, 2, 15};
        // Reset to a zeroed value first so nothing from an earlier call survives except the two
        // fields set next.
        fake_info = SDL_VideoInfo{};
        fake_info.current_w = desktop_w;
        fake_info.current_h = desktop_h;
        fake_sdl::linked_version = &fake_version;
        fake_sdl::video_info = &fake_info;
    }

    struct saved_variable {
        const char* name;
        bool was_set;
        std::string value;
    };
    std::vector<saved_variable> saved;
};

}  // namespace

// One call to window_scale::choose and the factor it must return. The two texts stand for
// VEXLORN_SCALE and SDL12COMPAT_WINDOW_SCALING as the player set them.
struct choice_case {
    const char* name;
    int desktop_w, desktop_h;
    int w, h;
    uint32_t flags;
    const char* vexlorn_scale;    // null: unset
    const char* library_scaling;  // null: unset
    int factor;                   // 0: the library's variable is left alone
};

// Lets googletest print a failing parameter by its name instead of as raw bytes.
std::ostream& operator<<(std::ostream& out, const choice_case& c) {
    return out << c.name;
}

// Worked fit: on 1920x1080, three quarters is 1440x810; for 400x300, a factor of 3 gives 1200x900,
// and 900 exceeds 810, so the answer is 2. A player's factor is capped by the whole desktop
// instead: 17 on 1920x1080 gives 1920/400=4 and 1080/300=3, so 3. With no desktop size, the cap is
// 16384 pixels: 16384/400=40.
const choice_case choice_cases[] = {
    // The largest factor within three quarters of the desktop's width and height.
    {"full_hd_doubles", 1920, 1080, 400, 300, 0, nullptr, nullptr, 2},
    {"quad_hd_triples", 2560, 1440, 400, 300, 0, nullptr, nullptr, 3},
    {"ultra_hd_five_times", 3840, 2160, 400, 300, 0, nullptr, nullptr, 5},
    {"xga_stays_at_one", 1024, 768, 400, 300, 0, nullptr, nullptr, 1},
    {"exactly_three_quarters_fits", 1600, 1200, 400, 300, 0, nullptr, nullptr, 3},
    {"one_pixel_short_of_three_quarters", 1599, 1200, 400, 300, 0, nullptr, nullptr, 2},
    {"the_height_decides_on_a_wide_desktop", 3840, 1080, 400, 300, 0, nullptr, nullptr, 2},
    {"a_larger_window_from_the_settings", 1920, 1080, 640, 480, 0, nullptr, nullptr, 1},
    {"a_window_beyond_the_share_stays_at_one", 1920, 1080, 1920, 1080, 0, nullptr, nullptr, 1},
    {"unknown_desktop_stays_at_one", 0, 0, 400, 300, 0, nullptr, nullptr, 1},
    {"unknown_desktop_height_stays_at_one", 3840, 0, 400, 300, 0, nullptr, nullptr, 1},
    {"window_of_desktop_size_stays_at_one", 1920, 1080, 0, 0, 0, nullptr, nullptr, 1},
    {"negative_window_stays_at_one", 1920, 1080, -400, 300, 0, nullptr, nullptr, 1},
    {"window_of_no_height_stays_at_one", 1920, 1080, 400, 0, 0, nullptr, nullptr, 1},
    // The player's own whole number wins over the fit, up to what the desktop holds.
    {"player_asks_one", 1920, 1080, 400, 300, 0, "1", nullptr, 1},
    {"player_asks_three_beyond_the_share", 1920, 1080, 400, 300, 0, "3", nullptr, 3},
    {"player_factor_lowered_to_a_small_desktop", 1024, 768, 400, 300, 0, "4", nullptr, 2},
    {"seventeen_on_full_hd_lowered_to_three", 1920, 1080, 400, 300, 0, "17", nullptr, 3},
    {"forty_on_full_hd_lowered_to_three", 1920, 1080, 400, 300, 0, "40", nullptr, 3},
    {"window_exactly_as_large_as_the_desktop", 1200, 900, 400, 300, 0, "3", nullptr, 3},
    {"desktop_one_pixel_narrower", 1199, 900, 400, 300, 0, "3", nullptr, 2},
    {"desktop_one_pixel_lower", 1200, 899, 400, 300, 0, "3", nullptr, 2},
    {"the_height_lowers_it_on_a_wide_desktop", 3840, 1080, 400, 300, 0, "9", nullptr, 3},
    {"leading_zeros_are_a_whole_number", 1920, 1080, 400, 300, 0, "03", nullptr, 3},
    {"ten_digits_with_leading_zeros", 1920, 1080, 400, 300, 0, "0000000003", nullptr, 3},
    {"ten_digit_number_lowered_to_fit", 1920, 1080, 400, 300, 0, "9999999999", nullptr, 3},
    {"number_past_the_largest_int_lowered", 3840, 2160, 400, 300, 0, "99999999999999999999",
     nullptr, 7},
    {"unknown_desktop_kept_within_16384_pixels", 0, 0, 400, 300, 0, "100", nullptr, 40},
    {"unknown_desktop_height_kept_within_16384_pixels", 1920, 0, 400, 300, 0, "100", nullptr, 40},
    {"unknown_desktop_width_kept_within_16384_pixels", 0, 1080, 400, 300, 0, "100", nullptr, 40},
    {"player_factor_for_a_window_larger_than_the_desktop_is_one", 1920, 1080, 2000, 300, 0, "2",
     nullptr, 1},
    {"player_factor_for_a_huge_window_is_one", 1920, 1080, 20000, 300, 0, "2", nullptr, 1},
    {"huge_window_on_an_unknown_desktop_is_one", 0, 0, 20000, 300, 0, "2", nullptr, 1},
    {"player_factor_for_a_desktop_size_window", 1920, 1080, 0, 0, 0, "3", nullptr, 1},
    // Anything else is ignored: the fit decides.
    {"zero_is_ignored", 1920, 1080, 400, 300, 0, "0", nullptr, 2},
    {"negative_is_ignored", 1920, 1080, 400, 300, 0, "-3", nullptr, 2},
    {"plus_sign_is_ignored", 1920, 1080, 400, 300, 0, "+3", nullptr, 2},
    {"fraction_is_ignored", 1920, 1080, 400, 300, 0, "2.5", nullptr, 2},
    {"blank_is_ignored", 1920, 1080, 400, 300, 0, " 3", nullptr, 2},
    {"word_is_ignored", 1920, 1080, 400, 300, 0, "three", nullptr, 2},
    {"trailing_letter_is_ignored", 1920, 1080, 400, 300, 0, "3x", nullptr, 2},
    {"ten_zeros_are_ignored", 1920, 1080, 400, 300, 0, "0000000000", nullptr, 2},
    {"empty_counts_as_unset", 1920, 1080, 400, 300, 0, "", nullptr, 2},
    // The library's own variable, set by the player, wins over both.
    {"library_variable_wins_over_the_fit", 1920, 1080, 400, 300, 0, nullptr, "1", 0},
    {"library_variable_wins_over_vexlorn_scale", 1920, 1080, 400, 300, 0, "3", "2", 0},
    // Fullscreen is scaled to the screen by the library itself.
    {"fullscreen_is_left_to_the_library", 1920, 1080, 400, 300, SDL_FULLSCREEN, nullptr, nullptr,
     0},
    {"fullscreen_ignores_vexlorn_scale", 1920, 1080, 400, 300, SDL_FULLSCREEN, "3", nullptr, 0},
};

// Each choice_case becomes its own named test through the instantiation below.
class window_scale_choice : public testing::TestWithParam<choice_case> {};

TEST_P(window_scale_choice, gives_the_factor_for_the_library) {
    const choice_case& c = GetParam();
    // The case passes flags straight through, so only SDL_FULLSCREEN among them decides anything
    // in these cases, and it yields 0.
    EXPECT_EQ(window_scale::choose(c.desktop_w, c.desktop_h, c.w, c.h, c.flags, c.vexlorn_scale,
                                   c.library_scaling),
              c.factor);
}

// The generator returns each case's name as the test name; googletest requires these names to be
// unique and made of letters, digits and underscores, which every entry in choice_cases meets.
INSTANTIATE_TEST_SUITE_P(cases, window_scale_choice, testing::ValuesIn(choice_cases),
                         [](const testing::TestParamInfo<choice_case>& info) {
                             return std::string(info.param.name);
                         });

// requested returns 0 when the text is null or empty, meaning nothing was asked for. It returns -1
// for any text that is not solely digits, or whose digits add up to zero. Otherwise it returns the
// number, clamped at 2147483647.
TEST(window_scale_request, reads_any_run_of_digits_as_a_whole_number_of_one_or_more) {
    struct request_case {
        const char* text;
        int value;
    };
    // Note the edge cases: "2147483648" is one past the largest int and still reads as 2147483647,
    // while "99999999999x" is rejected despite its overflowing digits, so the trailing letter is
    // checked even after the clamp.
    const request_case cases[] = {
        {nullptr, 0},
        {"", 0},
        {"1", 1},
        {"2", 2},
        {"12", 12},
        {"007", 7},
        {"0", -1},
        {"00", -1},
        {"-1", -1},
        {"+2", -1},
        {" 2", -1},
        {"2 ", -1},
        {"2.0", -1},
        {"two", -1},
        {"0x2", -1},
        {"2\n", -1},
        {"999999999", 999999999},
        {"0000000003", 3},
        {"000000000000000000000000000002", 2},
        {"1234567890", 1234567890},
        {"2147483647", 2147483647},
        {"2147483648", 2147483647},
        {"9999999999", 2147483647},
        {"99999999999999999999999999", 2147483647},
        {"0000000000", -1},
        {"99999999999x", -1},
    };
    for (const request_case& c : cases) {
        EXPECT_EQ(window_scale::requested(c.text), c.value)
            << (c.text != nullptr ? c.text : "(null)");
    }
}

// A note is due only when the request read by requested exceeds a positive factor. "04" reads as
// 4, which is above 3, so it gets a note. Unusable or absent text, or a factor of 0, gives the
// empty string.
TEST(window_scale_note, says_when_and_how_far_the_players_factor_was_lowered) {
    struct note_case {
        const char* vexlorn_scale;
        int factor;  // what choose gave
        const char* note;
    };
    // Each note quotes the player's text exactly as written, leading zeros included, rather than
    // the number it was read as.
    const note_case cases[] = {
        {"17", 3,
         "vexlorn: VEXLORN_SCALE 17 is too large for this screen; the window is shown "
         "at 3x\n"},
        {"9999999999", 1,
         "vexlorn: VEXLORN_SCALE 9999999999 is too large for this screen; the "
         "window is shown at 1x\n"},
        {"04", 3,
         "vexlorn: VEXLORN_SCALE 04 is too large for this screen; the window is shown "
         "at 3x\n"},
        {"3", 3, ""},
        {"0000000003", 3, ""},
        {"2", 2, ""},
        {"17", 0, ""},  // fullscreen, or the library's own variable: nothing was lowered
        {nullptr, 2, ""},
        {"", 2, ""},
        {"0", 2, ""},
        {"2x", 1, ""},
    };
    for (const note_case& c : cases) {
        SCOPED_TRACE(c.vexlorn_scale != nullptr ? c.vexlorn_scale : "(unset)");
        EXPECT_EQ(window_scale::lowered_note(c.vexlorn_scale, c.factor), c.note);
    }
}

// 1.2.15 stands for the classic library and anything newer for sdl12-compat; the boundary between
// 15 and 50 is not probed here.
TEST(window_scale_library, only_versions_after_the_classic_one_scale) {
    EXPECT_FALSE(window_scale::library_scales(SDL_version{1, 2, 15}));
    EXPECT_FALSE(window_scale::library_scales(SDL_version{1, 2, 14}));
    EXPECT_TRUE(window_scale::library_scales(SDL_version{1, 2, 50}));
    EXPECT_TRUE(window_scale::library_scales(SDL_version{1, 2, 60}));
    EXPECT_TRUE(window_scale::library_scales(SDL_version{1, 2, 68}));
}

// No VEXLORN_SCALE is set, so the factor comes from the fit alone: 2 for 400x300 on 1920x1080.
TEST_F(window_scale_env, compat_reads_the_fitting_factor_while_the_mode_is_set_and_only_then) {
    pretend(true, 1920, 1080);
    SDL_Init(SDL_INIT_VIDEO);
    SDL_Surface* s = window_scale::set_video_mode(400, 300, 32, 0);
    ASSERT_NE(s, nullptr);
    // The game still draws its own size; only the presentation grows.
    EXPECT_EQ(s->w, 400);
    EXPECT_EQ(s->h, 300);
    EXPECT_EQ(modes_set, 1);
    EXPECT_EQ(scaling_seen, "2");
    // The variable exists only during the mode set, so nothing is left to leak into later mode
    // sets or child processes.
    EXPECT_EQ(variable_text(scaling_variable), "(unset)");

    // The next mode, the defaults after a refusal for instance, is chosen afresh.
    window_scale::set_video_mode(1000, 700, 32, 0);
    // 1000x700 against 1440x810: 2x1000 is already past 1440, so the second mode set records 1,
    // not the earlier 2.
    EXPECT_EQ(scaling_seen, "1");
    EXPECT_EQ(variable_text(scaling_variable), "(unset)");
}

TEST_F(window_scale_env, what_the_library_reads_for_each_start) {
    // Each start runs its own SDL_Init and SDL_Quit inside one fixture, so the variables are set
    // per case through put_variable before pretend arms the seams.
    struct start_case {
        const char* name;
        bool compat;
        uint32_t flags;
        const char* vexlorn_scale;
        const char* library_scaling;
        const char* seen;  // SDL12COMPAT_WINDOW_SCALING during the mode set
    };
    const start_case cases[] = {
        {"compat_fits", true, 0, nullptr, nullptr, "2"},
        {"compat_player_scale", true, 0, "3", nullptr, "3"},
        {"compat_player_scale_one", true, 0, "1", nullptr, "1"},
        {"compat_bad_player_scale", true, 0, "huge", nullptr, "2"},
        {"compat_library_variable_kept", true, 0, "3", "4", "4"},
        {"compat_fullscreen", true, SDL_FULLSCREEN, nullptr, nullptr, "(unset)"},
        {"classic_untouched", false, 0, "3", nullptr, "(unset)"},
        {"classic_library_variable_kept", false, 0, nullptr, "4", "4"},
    };
    for (const start_case& c : cases) {
        SCOPED_TRACE(c.name);
        put_variable(scale_variable, c.vexlorn_scale);
        put_variable(scaling_variable, c.library_scaling);
        pretend(c.compat, 1920, 1080);
        SDL_Init(SDL_INIT_VIDEO);
        EXPECT_NE(window_scale::set_video_mode(400, 300, 32, c.flags), nullptr);
        EXPECT_EQ(scaling_seen, c.seen);
        // Whatever the player set is still there, and nothing of ours is left behind.
        EXPECT_EQ(variable_text(scaling_variable),
                  c.library_scaling != nullptr ? c.library_scaling : "(unset)");
        SDL_Quit();
    }
}

// prepare_library on sdl12-compat sets SDL12COMPAT_SCALE_METHOD to "nearest" when it is unset or
// empty. A player's non-empty choice is kept, and on the classic library the variable is not
// touched.
TEST_F(window_scale_env, compat_gets_crisp_pixels_unless_the_player_chose_a_method) {
    struct method_case {
        const char* name;
        bool compat;
        const char* player_method;
        const char* method_after;
    };
    const method_case cases[] = {
        {"compat_nearest", true, nullptr, "nearest"},
        {"compat_player_linear_kept", true, "linear", "linear"},
        {"compat_empty_counts_as_unset", true, "", "nearest"},
        {"classic_untouched", false, nullptr, "(unset)"},
    };
    for (const method_case& c : cases) {
        SCOPED_TRACE(c.name);
        put_variable(method_variable, c.player_method);
        pretend(c.compat, 1920, 1080);
        window_scale::prepare_library();
        EXPECT_EQ(variable_text(method_variable), c.method_after);
    }
}

// The warning goes to standard error and never to standard output, whichever library is in use:
// "-1" on the classic library still warns, while a good "3" there stays silent.
TEST_F(window_scale_env, an_unusable_vexlorn_scale_gives_one_line_on_standard_error_only) {
    struct warning_case {
        const char* value;
        bool compat;
        int lines;
    };
    const warning_case cases[] = {
        {"2x", true, 1}, {"0", true, 1},     {"-1", false, 1}, {"2", true, 0},
        {"", true, 0},   {nullptr, true, 0}, {"3", false, 0},
    };
    for (const warning_case& c : cases) {
        SCOPED_TRACE(c.value != nullptr ? c.value : "(unset)");
        put_variable(scale_variable, c.value);
        pretend(c.compat, 1920, 1080);
        testing::internal::CaptureStderr();
        // Standard error is captured outside capture_stdout, so the two streams are checked apart.
        std::string out = capture_stdout([] { window_scale::prepare_library(); });
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(out, "");
        EXPECT_EQ(count_lines(err, "\n"), c.lines) << err;
        if (c.lines > 0) {
            EXPECT_NE(err.find("VEXLORN_SCALE"), std::string::npos) << err;
        }
    }
}

TEST_F(window_scale_env, the_video_set_up_scales_its_windows_and_prints_the_same_lines) {
    struct setup_case {
        const char* name;
        const char* settings;  // null: no settings file
        int modes;             // mode sets, the defaults after a refusal included
        const char* last_seen;
    };
    const setup_case cases[] = {
        {"first_start", nullptr, 1, "2"},
        {"settings_read", "640 480 32 0", 1, "1"},
        // The refused mode asks for 1, and the defaults that follow are chosen afresh.
        {"settings_refused", "-400 300 32 0", 2, "2"},
    };
    for (const setup_case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string printed[2];
        // Both libraries are run for each case; printed is indexed by the bool, so slot 1 holds
        // the sdl12-compat output and slot 0 the classic output.
        for (bool compat : {false, true}) {
            enter_scratch_dir();
            if (c.settings != nullptr) {
                std::ofstream(settings_file_name) << c.settings;
            }
            // The global sdl is reset, so each start reads its settings and opens its window anew.
            sdl = {};
            modes_set = 0;
            pretend(compat, 1920, 1080);
            printed[compat] = capture_stdout([] { sdl.init(SDL_INIT_VIDEO); });
            EXPECT_EQ(modes_set, c.modes);
            EXPECT_EQ(scaling_seen, compat ? c.last_seen : "(unset)");
            SDL_Quit();
        }
        // Scaling must not change what the set-up prints to standard output.
        EXPECT_EQ(printed[true], printed[false]);
    }
}

// lowered_note's line must appear once, for the factor of the window that actually opened. A
// refused mode's lowered factor is never reported.
TEST_F(window_scale_env, a_lowered_factor_is_told_once_for_the_window_that_opened) {
    struct start_case {
        const char* name;
        bool compat;
        const char* vexlorn_scale;
        const char* settings;  // null: no settings file
        const char* last_seen;
        const char* told;  // the line on standard error, "" for none
    };
    const start_case cases[] = {
        {"fits", true, "2", nullptr, "2", ""},
        {"lowered", true, "17", nullptr, "3",
         "vexlorn: VEXLORN_SCALE 17 is too large for this screen; the window is shown at 3x\n"},
        {"lowered_for_a_larger_window", true, "17", "640 480 32 0", "2",
         "vexlorn: VEXLORN_SCALE 17 is too large for this screen; the window is shown at 2x\n"},
        {"ten_digits", true, "9999999999", nullptr, "3",
         "vexlorn: VEXLORN_SCALE 9999999999 is too large for this screen; the window is shown "
         "at 3x\n"},
        // The refused mode is lowered to 1 too, but only the defaults' window opens.
        {"refused_then_defaults", true, "17", "-400 300 32 0", "3",
         "vexlorn: VEXLORN_SCALE 17 is too large for this screen; the window is shown at 3x\n"},
        {"fullscreen", true, "17", "400 300 32 1", "(unset)", ""},
        {"classic", false, "17", nullptr, "(unset)", ""},
    };
    for (const start_case& c : cases) {
        SCOPED_TRACE(c.name);
        enter_scratch_dir();
        if (c.settings != nullptr) {
            std::ofstream(settings_file_name) << c.settings;
        }
        put_variable(scale_variable, c.vexlorn_scale);
        sdl = {};
        // Starts each case from "(unset)" so a value left by the previous case cannot satisfy this
        // case's expectation.
        scaling_seen = "(unset)";
        pretend(c.compat, 1920, 1080);
        testing::internal::CaptureStderr();
        capture_stdout([] { sdl.init(SDL_INIT_VIDEO); });
        std::string told = testing::internal::GetCapturedStderr();
        // Every case, the refusal included, must end with an open screen for the note to be about.
        EXPECT_NE(sdl.screen, nullptr);
        EXPECT_EQ(scaling_seen, c.last_seen);
        EXPECT_EQ(told, c.told);
        SDL_Quit();
    }
}
