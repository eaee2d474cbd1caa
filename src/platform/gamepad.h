// gamepad.h: the pads the player holds, read once a frame into three wishes: left, right, fire.
// program's start-up calls prepare_library before SDL_Init and init after it; event_update
// calls read after draining the queue, so the pad is as fresh as the keyboard's table; the
// player and the game-over screen read left, right and fire beside the keys; program_cleanup
// calls cleanup before SDL_Quit. The functions in pad_mapping are the decisions behind it,
// free of SDL's state; read is the one place that asks SDL about pads.
//
// No pad button quits: Escape and the window's close button stay the way out.
#pragma once

#include <SDL.h>

#include <cstdint>

namespace pad_mapping {

// A stick moves the base once it is pushed past 40% of its full scale, so a worn stick that
// rests a little off centre does not walk the base away.
constexpr int dead_zone = 13107;

// The four face buttons are the first four in every layout the libraries give.
constexpr int face_buttons = 4;

// How the library numbers a pad's buttons.
enum class layout {
    // The classic library's raw numbers, in the order of the device's button codes. Its
    // d-pad comes as a hat.
    raw,
    // sdl12-compat asked for game controllers: A, B, X, Y, Back, Guide, Start, the stick
    // clicks, the shoulders, then the d-pad as buttons 11 to 14 (up, down, left, right).
    controller,
    // The browser's standard mapping: the face buttons, shoulders, triggers, Back, Start,
    // the stick clicks, then the d-pad as buttons 12 to 15 (up, down, left, right).
    browser,
};

// The d-pad's left and right buttons in a layout; -1 where the d-pad is not made of buttons.
int dpad_left_button(layout kind);
int dpad_right_button(layout kind);

// What one pad holds this frame, as far as the game cares. Buttons past the 32nd are not
// read: no layout puts a face button or the d-pad there.
struct snapshot {
    bool has_stick;
    int16_t stick_x;
    bool has_hat;
    uint8_t hat;
    uint32_t buttons;  // bit n set while button n is down
};

struct wishes {
    bool left;
    bool right;
    bool fire;
};

// -1 for a stick pushed left past the dead zone, 1 for right, 0 inside it.
int stick_direction(int16_t x);

// What one pad asks for in the given layout.
wishes from_snapshot(const snapshot& pad, layout kind);

// The value to give SDL12COMPAT_USE_GAME_CONTROLLERS before SDL_Init, or null to leave the
// variable alone: the player's own value wins, and the classic library does not read it.
const char* controllers_request(bool compat, const char* player_value);

// The layout the library will give, from the library and the variable's value at SDL_Init.
// sdl12-compat reads the variable as a number: any non-zero value asks for game controllers.
layout choose_layout(bool compat, bool browser, const char* controllers_value);

// A slot the library lists but that names no pad is empty: the browser lists four slots,
// filled or not. Only a named pad that fails to open is worth a warning.
bool slot_holds_pad(const char* name);

}  // namespace pad_mapping

class gamepad {
public:
    static constexpr int most_pads = 8;

    SDL_Joystick* opened[most_pads];
    bool tried[most_pads];
    pad_mapping::layout kind;
    bool started;
    bool left;
    bool right;
    bool fire;

    void prepare_library();
    void init();
    void open_present();
    void read();
    void cleanup();
};

extern class gamepad gamepad;
