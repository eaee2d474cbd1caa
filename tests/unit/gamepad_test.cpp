// gamepad_test.cpp: the pad as the player uses it: the stick's dead zone, the hat, the d-pad's
// buttons in each layout, the face buttons that fire (also while moving, and to replay), the
// buttons that do nothing, a pad that will not open, and a machine with no pad at all. The
// pads are the test's, through the joystick seam of fake_sdl; the clock and keys too.
#include <SDL.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "app/fps.h"
#include "app/game_over.h"
#include "app/program.h"
#include "fake_sdl.h"
#include "game/player.h"
#include "game/shields.h"
#include "platform/gamepad.h"
#include "platform/sdl.h"
#include "test_support.h"

using namespace test_support;
using pad_mapping::layout;

namespace {

constexpr int start_x = 200;
constexpr int step = 4;  // a 400 px screen's hundredth

// A pad whose slot has been opened by the game, and the captured warnings of the opening.
std::string start_pads(const std::vector<fake_sdl::pad>& pads, layout kind) {
    gamepad.cleanup();
    gamepad = {};
    fake_sdl::pads = pads;
    gamepad.kind = kind;
    testing::internal::CaptureStderr();
    gamepad.init();
    // The pads' thread always answers within the frame here, however busy the machine.
    gamepad.answer_wait_ms = 60000;
    return testing::internal::GetCapturedStderr();
}

// A base standing in the middle of the field, ready to fire.
void start_player() {
    fake_sdl::reset(10000);
    ASSERT_NE(open_screen(), nullptr);
    free_assets(player.base_image, player.shot_image, player.shot_mask, player.explosion_image,
                player.explosion_mask, player.score_surface);
    player = {};
    player.x = start_x;
    player.y = 261;
    player.lives = 3;
    player.alive = 1;
    player.last_shot = 10000;
    fake_sdl::ticks = 11000;
}

// One frame's input and the player's move.
void play_frame() {
    event_update();
    player.move();
}

}  // namespace

struct direction_case {
    const char* name;
    int16_t x;
    int expected;
};

std::ostream& operator<<(std::ostream& out, const direction_case& c) {
    return out << c.name;
}

class stick_direction : public testing::TestWithParam<direction_case> {};

TEST_P(stick_direction, past_forty_percent_and_no_sooner) {
    EXPECT_EQ(pad_mapping::stick_direction(GetParam().x), GetParam().expected);
}

const direction_case direction_cases[] = {
    {"full_left", -32768, -1},       {"at_the_dead_zone_left", -13107, -1},
    {"just_inside_left", -13106, 0}, {"resting", 0, 0},
    {"just_inside_right", 13106, 0}, {"at_the_dead_zone_right", 13107, 1},
    {"full_right", 32767, 1},
};

INSTANTIATE_TEST_SUITE_P(stick, stick_direction, testing::ValuesIn(direction_cases),
                         [](const testing::TestParamInfo<direction_case>& info) {
                             return std::string(info.param.name);
                         });

// One frame with a pad held some way, maybe with keys too: where the base ends and whether
// it fired.
struct frame_case {
    const char* name;
    layout kind;
    std::vector<Sint16> axes;  // from axis 0; the rest of the pad's axes rest at 0
    Uint8 hat;
    std::vector<int> buttons;  // held
    std::vector<SDLKey> keys;  // held
    int expected_x;
    bool expected_shot;
};

std::ostream& operator<<(std::ostream& out, const frame_case& c) {
    return out << c.name;
}

class pad_frame : public testing::TestWithParam<frame_case> {};

TEST_P(pad_frame, moves_and_fires_as_the_keys_do) {
    const frame_case& c = GetParam();
    start_player();
    fake_sdl::pad pad = fake_sdl::resting_pad();
    for (size_t i = 0; i < c.axes.size(); ++i) {
        pad.axes[i] = c.axes[i];
    }
    pad.hats[0] = c.hat;
    for (int b : c.buttons) {
        pad.buttons[size_t(b)] = 1;
    }
    EXPECT_EQ(start_pads({pad}, c.kind), "");
    for (SDLKey key : c.keys) {
        fake_sdl::press(key);
    }
    play_frame();
    EXPECT_EQ(player.x, c.expected_x);
    EXPECT_EQ(player.shot_active, c.expected_shot);
    if (c.expected_shot) {
        // The shot leaves from where the base stands after this frame's step.
        EXPECT_EQ(player.shot_x, c.expected_x + 12);
    }
    EXPECT_FALSE(sdl.quit) << "no pad button quits";
}

const Uint8 centred = SDL_HAT_CENTERED;
const frame_case frame_cases[] = {
    {"resting_pad_does_nothing", layout::raw, {}, centred, {}, {}, start_x, false},
    {"stick_inside_the_dead_zone", layout::raw, {-13106}, centred, {}, {}, start_x, false},
    {"stick_left_at_the_dead_zone", layout::raw, {-13107}, centred, {}, {}, start_x - step, false},
    {"stick_right_at_the_dead_zone", layout::raw, {13107}, centred, {}, {}, start_x + step, false},
    {"stick_pushed_up_only", layout::controller, {0, -32768}, centred, {}, {}, start_x, false},
    {"triggers_resting_at_the_bottom",
     layout::controller,
     {0, 0, 0, 0, -32768, -32768},
     centred,
     {},
     {},
     start_x,
     false},
    {"hat_left", layout::raw, {}, SDL_HAT_LEFT, {}, {}, start_x - step, false},
    {"hat_right_and_up", layout::raw, {}, SDL_HAT_RIGHTUP, {}, {}, start_x + step, false},
    {"hat_down_only", layout::raw, {}, SDL_HAT_DOWN, {}, {}, start_x, false},
    {"controller_dpad_left", layout::controller, {}, centred, {13}, {}, start_x - step, false},
    {"controller_dpad_right", layout::controller, {}, centred, {14}, {}, start_x + step, false},
    {"controller_dpad_up", layout::controller, {}, centred, {11}, {}, start_x, false},
    {"browser_dpad_left", layout::browser, {}, centred, {14}, {}, start_x - step, false},
    {"browser_dpad_right", layout::browser, {}, centred, {15}, {}, start_x + step, false},
    {"raw_numbers_have_no_dpad_buttons", layout::raw, {}, centred, {13, 14}, {}, start_x, false},
    {"button_0_fires", layout::controller, {}, centred, {0}, {}, start_x, true},
    {"button_3_fires", layout::browser, {}, centred, {3}, {}, start_x, true},
    {"button_1_fires_on_raw_numbers", layout::raw, {}, centred, {1}, {}, start_x, true},
    {"shoulder_does_not_fire", layout::browser, {}, centred, {4}, {}, start_x, false},
    {"controller_back_guide_start_do_nothing",
     layout::controller,
     {},
     centred,
     {4, 5, 6},
     {},
     start_x,
     false},
    {"browser_back_start_home_do_nothing",
     layout::browser,
     {},
     centred,
     {8, 9, 16},
     {},
     start_x,
     false},
    {"fire_while_moving_left", layout::raw, {-32768}, centred, {2}, {}, start_x - step, true},
    {"fire_while_moving_on_the_dpad",
     layout::controller,
     {},
     centred,
     {14, 0},
     {},
     start_x + step,
     true},
    {"key_walks_while_the_pad_fires",
     layout::raw,
     {},
     centred,
     {0},
     {SDLK_LEFT},
     start_x - step,
     true},
    {"pad_walks_while_space_fires",
     layout::raw,
     {32767},
     centred,
     {},
     {SDLK_SPACE},
     start_x + step,
     true},
    {"key_right_and_pad_left_cancel",
     layout::raw,
     {},
     SDL_HAT_LEFT,
     {},
     {SDLK_RIGHT},
     start_x,
     false},
};

INSTANTIATE_TEST_SUITE_P(held, pad_frame, testing::ValuesIn(frame_cases),
                         [](const testing::TestParamInfo<frame_case>& info) {
                             return std::string(info.param.name);
                         });

TEST(pad_layout, the_standard_layout_is_asked_for_on_compat_unless_the_player_chose) {
    const struct {
        const char* how;
        bool compat;
        const char* player_value;
        const char* request;
        layout kind;
    } cases[] = {
        {"classic ignores the variable", false, nullptr, nullptr, layout::raw},
        {"classic with the player's value", false, "1", nullptr, layout::raw},
        {"compat asked for controllers", true, nullptr, "1", layout::controller},
        {"compat with an empty value", true, "", "1", layout::controller},
        {"compat where the player said no", true, "0", nullptr, layout::raw},
        {"compat where the player said yes", true, "2", nullptr, layout::controller},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        const char* request = pad_mapping::controllers_request(c.compat, c.player_value);
        EXPECT_STREQ(request, c.request);
        const char* value_at_init = request != nullptr ? request : c.player_value;
        EXPECT_EQ(pad_mapping::choose_layout(c.compat, false, value_at_init), c.kind);
        EXPECT_EQ(pad_mapping::choose_layout(c.compat, true, value_at_init), layout::browser);
    }
}

TEST(pad_replay, a_face_button_replays_from_the_game_over_screen) {
    const struct {
        const char* how;
        std::vector<int> buttons;
        Uint8 hat;
        bool held_at_opening;  // else pressed after the screen's first frame
        uint8_t flag_after;
    } cases[] = {
        {"button 0", {0}, SDL_HAT_CENTERED, false, 0},
        {"button 3", {3}, SDL_HAT_CENTERED, false, 0},
        {"start does not replay", {6}, SDL_HAT_CENTERED, false, 1},
        {"the hat does not replay", {}, SDL_HAT_LEFT, false, 1},
        // Still held from the game: the final score stays until it is pressed anew.
        {"button 0 held since the game", {0}, SDL_HAT_CENTERED, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        fake_sdl::reset(100000);
        ASSERT_NE(open_screen(), nullptr);
        ASSERT_EQ(TTF_Init(), 0);
        fps.init();
        replace(shields.ground, make_opaque(400, 2, 0));
        player.score = 10;
        player.lives = 0;
        player.game_over = 1;
        sdl.quit = false;
        fake_sdl::pad pad = fake_sdl::resting_pad();
        static fake_sdl::pad pressed;
        pressed = pad;
        pressed.hats[0] = c.hat;
        for (int b : c.buttons) {
            pressed.buttons[size_t(b)] = 1;
        }
        start_pads({c.held_at_opening ? pressed : pad}, layout::controller);
        // A screen that does not replay is closed after five frames, as the player would.
        static int frames;
        frames = 0;
        fake_sdl::after_delay = [] {
            if (++frames == 1) {
                fake_sdl::pads[0].hats = pressed.hats;
                fake_sdl::pads[0].buttons = pressed.buttons;
            }
            if (frames == 5) {
                SDL_Event quit_event{};
                quit_event.type = SDL_QUIT;
                SDL_PushEvent(&quit_event);
            }
        };
        capture_stdout(game_over);
        EXPECT_EQ(player.game_over, c.flag_after);
        EXPECT_EQ(sdl.quit, c.flag_after == 1);
        sdl.quit = false;
        player.game_over = 0;
    }
}

TEST(pad_opening, a_pad_that_will_not_open_warns_once_and_the_others_play) {
    start_player();
    fake_sdl::pad broken = fake_sdl::resting_pad("broken pad");
    broken.opens = false;
    fake_sdl::pad working = fake_sdl::resting_pad("working pad");
    working.hats[0] = SDL_HAT_LEFT;
    const std::string warnings = start_pads({broken, working}, layout::raw);
    EXPECT_EQ(count_lines(warnings,
                          "vexlorn: the pad \"broken pad\" cannot be opened (the test's pad 0 does "
                          "not open); play goes on\n"),
              1);
    EXPECT_EQ(std::count(warnings.begin(), warnings.end(), '\n'), 1);
    testing::internal::CaptureStderr();
    for (int i = 0; i < 3; ++i) {
        play_frame();
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "the warning comes only once";
    EXPECT_EQ(player.x, start_x - 3 * step);
    EXPECT_EQ(fake_sdl::pads_open, 1);
    gamepad.cleanup();
    EXPECT_EQ(fake_sdl::pads_open, 0);
}

TEST(pad_opening, empty_slots_are_passed_over_and_a_pad_that_appears_there_is_opened) {
    fake_sdl::reset();
    fake_sdl::pad empty = fake_sdl::resting_pad(nullptr);
    EXPECT_EQ(start_pads({empty, empty, empty, empty}, layout::browser), "");
    EXPECT_EQ(fake_sdl::pads_open, 0);
    fake_sdl::pads[2].name = "pressed pad";
    fake_sdl::pads[2].buttons[0] = 1;
    gamepad.open_present();
    EXPECT_EQ(fake_sdl::pads_open, 1);
    gamepad.read();
    EXPECT_TRUE(gamepad.fire);
    gamepad.cleanup();
}

TEST(pad_opening, with_no_pad_the_frame_asks_nothing_of_the_joystick_layer) {
    start_player();
    std::string out;
    std::string warnings;
    out = capture_stdout([&] { warnings = start_pads({}, layout::raw); });
    EXPECT_EQ(out, "");
    EXPECT_EQ(warnings, "");
    const int queries_at_start = fake_sdl::pad_queries;
    fake_sdl::press(SDLK_LEFT);
    out = capture_stdout([] {
        for (int i = 0; i < 3; ++i) {
            play_frame();
        }
    });
    EXPECT_EQ(out, "");
    EXPECT_EQ(fake_sdl::pad_queries, queries_at_start);
    EXPECT_EQ(fake_sdl::pad_updates, 0);
    EXPECT_FALSE(gamepad.left || gamepad.right || gamepad.fire);
    EXPECT_EQ(player.x, start_x - 3 * step) << "the keys play as before";
}

namespace {

// A library with joystick events on queues one for every button, axis and hat that moves;
// the frame's event drain sees them all beside the keyboard's. None of them may end the game,
// while the pad is still read as the player holds it.
void queue_pad_events(const fake_sdl::pad& pad) {
    for (size_t b = 0; b < pad.buttons.size(); ++b) {
        SDL_Event e{};
        e.jbutton.type = SDL_JOYBUTTONDOWN;
        e.jbutton.button = Uint8(b);
        e.jbutton.state = SDL_PRESSED;
        SDL_PushEvent(&e);
    }
    for (size_t a = 0; a < pad.axes.size(); ++a) {
        SDL_Event e{};
        e.jaxis.type = SDL_JOYAXISMOTION;
        e.jaxis.axis = Uint8(a);
        e.jaxis.value = pad.axes[a];
        SDL_PushEvent(&e);
    }
    SDL_Event e{};
    e.jhat.type = SDL_JOYHATMOTION;
    e.jhat.value = pad.hats[0];
    SDL_PushEvent(&e);
}

}  // namespace

TEST(pad_opening, without_the_joystick_subsystem_no_pad_is_touched_and_the_keys_play) {
    start_player();
    fake_sdl::refused_subsystems = SDL_INIT_JOYSTICK;
    fake_sdl::pad pad = fake_sdl::resting_pad();
    pad.buttons[0] = 1;
    const std::string warnings = start_pads({pad}, layout::raw);
    EXPECT_EQ(warnings,
              "vexlorn: pads cannot be read (the test refuses subsystem 0x200); play goes on with "
              "the keys\n");
    EXPECT_EQ(fake_sdl::pads_open, 0);
    const int queries_at_start = fake_sdl::pad_queries;
    fake_sdl::press(SDLK_LEFT);
    capture_stdout([] { play_frame(); });
    EXPECT_EQ(fake_sdl::pad_queries, queries_at_start) << "no pad is listed or opened later";
    EXPECT_EQ(fake_sdl::pad_updates, 0);
    EXPECT_FALSE(player.shot_active) << "the pad's held button is not read";
    EXPECT_EQ(player.x, start_x - step) << "the keys play as before";
}

TEST(pad_opening, every_button_the_stick_and_the_hat_held_together_never_quit) {
    start_player();
    fake_sdl::pad pad = fake_sdl::resting_pad();
    for (Uint8& b : pad.buttons) {
        b = 1;
    }
    pad.hats[0] = SDL_HAT_LEFTDOWN;
    for (Sint16& a : pad.axes) {
        a = -32768;
    }
    for (layout kind : {layout::raw, layout::controller, layout::browser}) {
        SCOPED_TRACE(int(kind));
        start_pads({pad}, kind);
        sdl.quit = false;
        const std::string out = capture_stdout([&] {
            for (int i = 0; i < 10; ++i) {
                queue_pad_events(pad);
                play_frame();
                EXPECT_TRUE(gamepad.left && gamepad.fire) << "frame " << i;
            }
        });
        EXPECT_FALSE(sdl.quit);
        EXPECT_EQ(out.find("Exit Command"), std::string::npos) << out;
        EXPECT_TRUE(player.shot_active) << "the face buttons still fire";
    }
}

// A pad pulled out while held: its last state must not hold the base or the fire for ever.
// The pad's device file disappears, as a device node does when the pad is unplugged.
TEST(pad_removal, a_pad_that_is_gone_contributes_nothing_and_says_so_once) {
    start_player();
    const std::string folder = enter_scratch_dir();
    const std::string device = folder + "/event0";
    std::ofstream(device) << "";
    fake_sdl::pad pad = fake_sdl::resting_pad("held pad");
    pad.hats[0] = SDL_HAT_RIGHT;
    pad.buttons[0] = 1;
    pad.device = device.c_str();
    fake_sdl::pad other = fake_sdl::resting_pad("other pad");
    start_pads({pad, other}, layout::raw);
    event_update();
    ASSERT_TRUE(gamepad.right);
    ASSERT_TRUE(gamepad.fire);

    ASSERT_EQ(unlink(device.c_str()), 0);
    testing::internal::CaptureStderr();
    event_update();
    event_update();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(gamepad.right);
    EXPECT_FALSE(gamepad.left);
    EXPECT_FALSE(gamepad.fire);
    EXPECT_EQ(said,
              "vexlorn: the pad \"held pad\" is gone; play goes on without it until the next "
              "start\n");
    EXPECT_EQ(fake_sdl::pads_open, 1) << "the gone pad is closed, the other stays open";

    // The keyboard alone walks the base again.
    fake_sdl::press(SDLK_LEFT);
    play_frame();
    EXPECT_EQ(player.x, start_x - step);
    fake_sdl::release(SDLK_LEFT);
    gamepad.cleanup();
}

namespace {

// The device of the test's pad, which stops answering while `device_hangs` is set: the call
// that reads it then waits until it is cleared. A call from the test's own thread (the frame)
// is counted instead of held, so that a frame that touches the device fails the test rather
// than hanging it.
std::atomic<bool> device_hangs;
std::atomic<int> device_calls_in_frame;
std::atomic<int> device_calls_held;
std::thread::id frame_thread;

void hung_device() {
    if (std::this_thread::get_id() == frame_thread) {
        ++device_calls_in_frame;
        return;
    }
    ++device_calls_held;
    while (device_hangs) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace

// A pad whose device stops answering, held right: the frame never waits on it. Until the
// limit the frames keep the last answer; past it the pad is named as gone once, never asked
// again, and the keys alone play. The shutdown leaves a thread still in the device call, and
// ends it once the device answers again.
TEST(pad_removal, a_pad_that_stops_answering_never_holds_the_frame_or_the_quit) {
    start_player();
    fake_sdl::pad pad = fake_sdl::resting_pad("hung pad");
    pad.hats[0] = SDL_HAT_RIGHT;
    start_pads({pad}, layout::raw);
    event_update();
    ASSERT_TRUE(gamepad.right);

    frame_thread = std::this_thread::get_id();
    device_calls_in_frame = 0;
    device_calls_held = 0;
    device_hangs = true;
    fake_sdl::on_pad_update = hung_device;
    gamepad.answer_wait_ms = 0;
    gamepad.gone_after_ms = 60000;
    testing::internal::CaptureStderr();
    event_update();
    // The thread takes the request when the machine lets it; until then nothing is in the call.
    for (int waits = 0; waits < 10000 && device_calls_held == 0; ++waits) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(device_calls_held, 1) << "the thread never reached the device";
    for (int i = 0; i < 5; ++i) {
        event_update();
        EXPECT_TRUE(gamepad.right) << "frame " << i << " keeps the last answer";
    }
    gamepad.gone_after_ms = 0;
    for (int i = 0; i < 3; ++i) {
        event_update();
        EXPECT_FALSE(gamepad.right || gamepad.left || gamepad.fire) << "frame " << i;
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "vexlorn: the pad \"hung pad\" is gone; play goes on without it until the next "
              "start\n");
    EXPECT_EQ(device_calls_in_frame, 0) << "the frame touched the device";
    EXPECT_LE(device_calls_held, 1) << "a device that did not answer is asked once";

    fake_sdl::press(SDLK_LEFT);
    play_frame();
    EXPECT_EQ(player.x, start_x - step) << "the keys play on";
    fake_sdl::release(SDLK_LEFT);

    gamepad.cleanup();
    EXPECT_TRUE(gamepad.abandoned) << "the thread in the device call is left running";
    EXPECT_EQ(fake_sdl::pads_open, 1) << "nothing closes the pad under it";
    device_hangs = false;
    // The thread needs a moment to leave the call; each try waits for it a little.
    for (int tries = 0; tries < 100 && gamepad.abandoned; ++tries) {
        gamepad.cleanup();
    }
    EXPECT_FALSE(gamepad.abandoned);
    EXPECT_EQ(fake_sdl::pads_open, 0) << "once the device answers, the pad is closed";
    fake_sdl::on_pad_update = nullptr;
}

// ---- reading and opening: the rarer paths ----------------------------------------------------

namespace {

// A pad with `buttons` buttons, of which the listed ones are held, and no stick or hat.
fake_sdl::pad bare_pad(int buttons, std::vector<int> held) {
    fake_sdl::pad p{"bare pad", true, {}, {}, std::vector<Uint8>(size_t(buttons), 0)};
    for (int n : held) {
        p.buttons[size_t(n)] = 1;
    }
    return p;
}

}  // namespace

// A snapshot's stick and hat fields mean nothing on a pad that has none.
TEST(pad_reading, a_missing_stick_or_hat_wishes_nothing_whatever_its_field_holds) {
    pad_mapping::snapshot shot{};
    shot.has_stick = false;
    shot.stick_x = -32768;
    shot.has_hat = false;
    shot.hat = SDL_HAT_LEFT;
    pad_mapping::wishes wish = pad_mapping::from_snapshot(shot, layout::raw);
    EXPECT_FALSE(wish.left);
    EXPECT_FALSE(wish.right);
    shot.stick_x = 32767;
    shot.hat = SDL_HAT_RIGHT;
    wish = pad_mapping::from_snapshot(shot, layout::raw);
    EXPECT_FALSE(wish.left);
    EXPECT_FALSE(wish.right);
}

// Buttons past the 32nd are never read: a held 33rd must not fire as the first would.
TEST(pad_reading, a_pad_without_stick_or_hat_reads_only_its_first_32_buttons) {
    fake_sdl::reset();
    EXPECT_EQ(start_pads({bare_pad(40, {32})}, layout::raw), "");
    ASSERT_EQ(fake_sdl::pads_open, 1);
    gamepad.read();
    EXPECT_FALSE(gamepad.left);
    EXPECT_FALSE(gamepad.right);
    EXPECT_FALSE(gamepad.fire);
    fake_sdl::pads[0].buttons[0] = 1;
    gamepad.read();
    EXPECT_TRUE(gamepad.fire);
    gamepad.cleanup();
}

// A wish from the first pad holds whatever a later pad at rest says.
TEST(pad_reading, the_wishes_of_all_pads_add_up) {
    fake_sdl::reset();
    fake_sdl::pad busy = fake_sdl::resting_pad("busy pad");
    busy.hats[0] = SDL_HAT_LEFT | SDL_HAT_RIGHT;
    busy.buttons[0] = 1;
    EXPECT_EQ(start_pads({busy, fake_sdl::resting_pad("idle pad")}, layout::raw), "");
    ASSERT_EQ(fake_sdl::pads_open, 2);
    gamepad.read();
    EXPECT_TRUE(gamepad.left);
    EXPECT_TRUE(gamepad.right);
    EXPECT_TRUE(gamepad.fire);
    gamepad.cleanup();
}

TEST(pad_opening, no_more_than_eight_pads_are_opened) {
    fake_sdl::reset();
    const std::vector<fake_sdl::pad> nine(9, fake_sdl::resting_pad());
    EXPECT_EQ(start_pads(nine, layout::raw), "");
    EXPECT_EQ(fake_sdl::pads_open, gamepad::most_pads);
    gamepad.cleanup();
    EXPECT_EQ(fake_sdl::pads_open, 0);
}

// Looking for pads again (as the browser build does every frame) leaves a slot that was
// tried alone: a pad that would not open is not asked again, nor warned about again.
TEST(pad_opening, a_slot_already_tried_is_not_tried_again) {
    fake_sdl::reset();
    fake_sdl::pad broken = fake_sdl::resting_pad("broken pad");
    broken.opens = false;
    EXPECT_NE(start_pads({broken, fake_sdl::resting_pad()}, layout::raw), "");
    ASSERT_EQ(fake_sdl::pads_open, 1);
    testing::internal::CaptureStderr();
    gamepad.open_present();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(fake_sdl::pads_open, 1) << "the open pad is not opened twice";
    gamepad.cleanup();
}

// On sdl12-compat the library is asked for the standard layout before it starts, unless the
// player set the variable; the classic library is left as it is.
TEST(pad_layout, prepare_library_sets_the_variable_only_on_compat_and_only_if_unset) {
    const char* const variable = "SDL12COMPAT_USE_GAME_CONTROLLERS";
    const struct {
        const char* how;
        SDL_version linked;
        const char* before;  // null: unset
        const char* after;
        layout kind;
    } cases[] = {
        {"compat, unset", {1, 2, 68}, nullptr, "1", layout::controller},
        {"compat, the player said no", {1, 2, 68}, "0", "0", layout::raw},
        {"classic, unset", {1, 2, 15}, nullptr, nullptr, layout::raw},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        fake_sdl::reset();
        fake_sdl::linked_version = &c.linked;
        if (c.before != nullptr) {
            setenv(variable, c.before, 1);
        } else {
            unsetenv(variable);
        }
        gamepad = {};
        gamepad.prepare_library();
        EXPECT_STREQ(std::getenv(variable), c.after);
        EXPECT_EQ(gamepad.kind, c.kind);
    }
    unsetenv(variable);
    fake_sdl::reset();
}
