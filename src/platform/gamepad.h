// gamepad.h: the pads the player holds, read once a frame into three wishes: left, right, fire.
// program's start-up calls prepare_library before SDL_Init and init after it; event_update
// calls read after draining the queue, so the pad is as fresh as the keyboard's table; the
// player and the game-over screen read left, right and fire beside the keys; program_cleanup
// calls cleanup before SDL_Quit. The functions in pad_mapping are the decisions behind it,
// free of SDL's state; read is the one place that asks SDL about pads.
//
// No pad button quits: Escape and the window's close button stay the way out.
//
// SDL 1.2 has no hot-plug: a pad pulled out keeps the last state the library read from it,
// a direction or a fire button held for ever. So each read watches the file each pad was
// opened on (its event file under /dev/input) and drops a pad whose file is gone or reports an
// error, with one line on standard error. A pad that comes back is read again after a restart.
//
// A device can also stop answering (a hung driver, or a pad served by a program that stopped):
// then every call that touches it waits. So on the desktop the pads are read by a thread of
// their own, which read() asks once a frame and waits for at most answer_wait_ms, on the
// steady clock; a late answer leaves the frame the last one, and a frame that finds the last
// request still being read does not wait at all. A request left unanswered for gone_after_ms counts
// every pad as gone, and the thread is never asked again: the frame, a quit and the shutdown
// never wait on a device. The browser's pads never block, and are read in the frame.
#pragma once

#include <SDL.h>

#include <pthread.h>
#include <sys/types.h>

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
    static constexpr int default_answer_wait_ms = 8;
    static constexpr int default_gone_after_ms = 1000;
    // How long the shutdown waits for the pads' thread to end before it leaves it running.
    static constexpr int stop_wait_ms = 200;
    // File numbers looked at when finding the file a pad was opened on.
    static constexpr int most_fds = 1024;

    SDL_Joystick* opened[most_pads];
    bool tried[most_pads];
    // The file the library opened for each pad, found when it was opened, and which file it
    // was; watched is false where none was found (the browser, a library that opened none).
    bool watched[most_pads];
    int device_fd[most_pads];
    char device[most_pads][256];
    // The pad's name as listed when it was opened; a library may forget it once it is gone.
    char name[most_pads][128];
    dev_t device_id[most_pads];
    ino_t device_inode[most_pads];
    pad_mapping::layout kind;
    bool started;
    bool left;
    bool right;
    bool fire;

    // The pads' thread and what it and the frame share, under lock.
    int answer_wait_ms;
    int gone_after_ms;
    pthread_t reader;
    bool reader_running;
    pthread_mutex_t lock;
    pthread_cond_t changed;  // waited on against the steady clock
    bool asked;              // a request waits for the thread
    bool busy;               // a request was made and not yet answered
    bool answered;           // an answer waits for the frame
    bool stopping;           // the thread is to end
    bool finished;           // the thread has ended
    uint64_t asked_at_ms;
    pad_mapping::wishes answer;
    pad_mapping::wishes last;
    uint32_t pads_held;  // bit n: slot n was open at the thread's last answer
    // The thread did not answer in time: its pads count as gone, and it is never asked again.
    bool hung;
    // The thread was still in a device call at the shutdown: it was left running, so the
    // library's pads must not be closed under it.
    bool abandoned;

    void prepare_library();
    void init();
    void open_present();
    void watch_device(int slot, const bool (&open_before)[most_fds]);
    bool watching(int fd) const;
    void take_if_pad_file(int slot, int fd);
    void drop_gone_pads();
    bool any_opened() const;
    pad_mapping::wishes read_devices();
    void start_reader();
    void serve_requests();
    pad_mapping::wishes ask_reader();
    void give_up_on_reader(uint32_t held);
    void stop_reader();
    void read();
    void cleanup();
};

extern class gamepad gamepad;
