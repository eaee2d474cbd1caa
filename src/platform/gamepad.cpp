// gamepad.cpp: every pad present at start-up, opened and read as three wishes a frame.
#include "platform/gamepad.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/window_scale.h"

namespace pad_mapping {

int dpad_left_button(layout kind) {
    switch (kind) {
        case layout::controller:
            return 13;
        case layout::browser:
            return 14;
        case layout::raw:
            break;
    }
    return -1;
}

int dpad_right_button(layout kind) {
    const int left = dpad_left_button(kind);
    return left >= 0 ? left + 1 : -1;
}

int stick_direction(int16_t x) {
    if (x <= -dead_zone) {
        return -1;
    }
    return x >= dead_zone ? 1 : 0;
}

namespace {

bool button_down(uint32_t buttons, int n) {
    return n >= 0 && n < 32 && (buttons >> n & 1u) != 0;
}

}  // namespace

wishes from_snapshot(const snapshot& pad, layout kind) {
    const int stick = pad.has_stick ? stick_direction(pad.stick_x) : 0;
    const uint8_t hat = pad.has_hat ? pad.hat : SDL_HAT_CENTERED;
    wishes wish{};
    wish.left =
        stick < 0 || (hat & SDL_HAT_LEFT) != 0 || button_down(pad.buttons, dpad_left_button(kind));
    wish.right = stick > 0 || (hat & SDL_HAT_RIGHT) != 0 ||
                 button_down(pad.buttons, dpad_right_button(kind));
    wish.fire = (pad.buttons & ((1u << face_buttons) - 1)) != 0;
    return wish;
}

const char* controllers_request(bool compat, const char* player_value) {
    // An empty variable counts as unset, as it does for the shell's `VAR= command`.
    const bool player_chose = player_value != nullptr && player_value[0] != '\0';
    return compat && !player_chose ? "1" : nullptr;
}

layout choose_layout(bool compat, bool browser, const char* controllers_value) {
    if (browser) {
        return layout::browser;
    }
    if (compat && controllers_value != nullptr && std::atoi(controllers_value) != 0) {
        return layout::controller;
    }
    return layout::raw;
}

bool slot_holds_pad(const char* name) {
    return name != nullptr;
}

}  // namespace pad_mapping

namespace {

const char* const controllers_variable = "SDL12COMPAT_USE_GAME_CONTROLLERS";
// SDL2 under sdl12-compat would read the pads again inside every event drain, holding its
// pads' lock, and so wait in the frame on a device that stopped answering. The game reads its
// pads itself.
const char* const auto_update_variable = "SDL_AUTO_UPDATE_JOYSTICKS";

#ifdef __EMSCRIPTEN__
// A page sees a pad only once a button on it was pressed after the page loaded, so in the
// browser a pad that appears later is opened when it appears.
constexpr bool in_browser = true;
#else
constexpr bool in_browser = false;
#endif

bool on_compat() {
    // The library that can scale the window is sdl12-compat, which also maps controllers.
    return window_scale::library_scales(*SDL_Linked_Version());
}

pad_mapping::snapshot take_snapshot(SDL_Joystick* pad) {
    pad_mapping::snapshot shot{};
    shot.has_stick = SDL_JoystickNumAxes(pad) > 0;
    shot.stick_x = shot.has_stick ? SDL_JoystickGetAxis(pad, 0) : 0;
    shot.has_hat = SDL_JoystickNumHats(pad) > 0;
    shot.hat = shot.has_hat ? SDL_JoystickGetHat(pad, 0) : SDL_HAT_CENTERED;
    const int buttons = SDL_JoystickNumButtons(pad);
    for (int n = 0; n < buttons && n < 32; ++n) {
        if (SDL_JoystickGetButton(pad, n) != 0) {
            shot.buttons |= 1u << n;
        }
    }
    return shot;
}

// The machine's steady clock: the game's clock is the frame's, and tests own it. The waits
// below count on it, never on the wall clock, which may jump.
uint64_t steady_ms() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return uint64_t(now.tv_sec) * 1000u + uint64_t(now.tv_nsec) / 1000000u;
}

// Waits on `changed` until `deadline` on the steady clock at the latest.
void wait_until(pthread_cond_t& changed, pthread_mutex_t& lock, uint64_t deadline) {
    timespec until{};
    until.tv_sec = time_t(deadline / 1000u);
    until.tv_nsec = long(deadline % 1000u) * 1000000L;
    pthread_cond_timedwait(&changed, &lock, &until);
}

// The end signals are the frame's to take.
void* serve_pad_requests(void*) {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
    gamepad.serve_requests();
    return nullptr;
}

// Marks each file number below most_fds that is open now.
void note_open_fds(bool (&open)[gamepad::most_fds]) {
    for (int fd = 0; fd < gamepad::most_fds; ++fd) {
        open[fd] = !in_browser && fcntl(fd, F_GETFD) != -1;
    }
}

// Whether a file is a pad's event file as both libraries open it: /dev/input/eventN or jsN,
// or a file of that name elsewhere (SDL_JOYSTICK_DEVICE may point anywhere).
bool looks_like_pad_file(const char* path) {
    const char* slash = std::strrchr(path, '/');
    const char* name = slash != nullptr ? slash + 1 : path;
    return path[0] == '/' &&
           (std::strncmp(name, "event", 5) == 0 || std::strncmp(name, "js", 2) == 0);
}

}  // namespace

// The pad's file is the one the library opened while opening it: a file number that was not
// open before and now leads to an event file.
void gamepad::watch_device(int slot, const bool (&open_before)[most_fds]) {
    watched[slot] = false;
    if (in_browser) {
        return;
    }
    // sdl12-compat may open its pads when the joystick layer starts, before SDL_JoystickOpen:
    // then a pad file no other slot watches is taken.
    for (int pass = 0; pass < 2 && !watched[slot]; ++pass) {
        for (int fd = 0; fd < most_fds && !watched[slot]; ++fd) {
            if ((pass == 0 && open_before[fd]) || fcntl(fd, F_GETFD) == -1 || watching(fd)) {
                continue;
            }
            take_if_pad_file(slot, fd);
        }
    }
}

bool gamepad::watching(int fd) const {
    for (int i = 0; i < most_pads; ++i) {
        if (watched[i] && device_fd[i] == fd) {
            return true;
        }
    }
    return false;
}

// Watches fd for the pad in slot when it leads to a pad's event file.
void gamepad::take_if_pad_file(int slot, int fd) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char path[sizeof device[0]] = {};
    const ssize_t length = readlink(link, path, sizeof path - 1);
    struct stat info;
    if (length <= 0 || !looks_like_pad_file(path) || fstat(fd, &info) != 0) {
        return;
    }
    std::memcpy(device[slot], path, sizeof path);
    device_fd[slot] = fd;
    device_id[slot] = info.st_dev;
    device_inode[slot] = info.st_ino;
    watched[slot] = true;
}

// A pad is gone when its file is no longer at its path (the device node goes when the pad is
// unplugged; a FUSE pad's mount goes with its server), when the file there is another one, or
// when the open file reports an error or a hang-up, as an unplugged input device does. Asking
// never reads from the file, so the library's events stay the library's.
void gamepad::drop_gone_pads() {
    for (int i = 0; i < most_pads; ++i) {
        if (opened[i] == nullptr || !watched[i]) {
            continue;
        }
        struct stat info;
        pollfd state{device_fd[i], POLLIN, 0};
        const bool there = stat(device[i], &info) == 0 && info.st_dev == device_id[i] &&
                           info.st_ino == device_inode[i];
        const bool failing =
            poll(&state, 1, 0) < 0 || (state.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0;
        if (there && !failing) {
            continue;
        }
        std::fprintf(stderr,
                     "vexlorn: the pad \"%s\" is gone; play goes on without it until the next "
                     "start\n",
                     name[i]);
        SDL_JoystickClose(opened[i]);
        opened[i] = nullptr;
        watched[i] = false;
    }
}

void gamepad::prepare_library() {
    const char* request =
        pad_mapping::controllers_request(on_compat(), std::getenv(controllers_variable));
    if (request != nullptr) {
        setenv(controllers_variable, request, 1);
    }
    if (on_compat()) {
        setenv(auto_update_variable, "0", 1);
    }
    kind = pad_mapping::choose_layout(on_compat(), in_browser, std::getenv(controllers_variable));
}

void gamepad::init() {
    answer_wait_ms = default_answer_wait_ms;
    gone_after_ms = default_gone_after_ms;
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) < 0) {
        std::fprintf(stderr, "vexlorn: pads cannot be read (%s); play goes on with the keys\n",
                     SDL_GetError());
        return;
    }
    // The pads are read when the frame wants them, so their motion never crowds the queue.
    SDL_JoystickEventState(SDL_IGNORE);
    started = true;
    open_present();
    start_reader();
}

// Each slot is tried once, so a pad that fails to open warns once and never again.
void gamepad::open_present() {
    const int listed = SDL_NumJoysticks();
    for (int i = 0; i < listed && i < most_pads; ++i) {
        if (tried[i] || !pad_mapping::slot_holds_pad(SDL_JoystickName(i))) {
            continue;
        }
        tried[i] = true;
        static bool open_before[most_fds];
        note_open_fds(open_before);
        opened[i] = SDL_JoystickOpen(i);
        if (opened[i] != nullptr) {
            std::snprintf(name[i], sizeof name[i], "%s", SDL_JoystickName(i));
            watch_device(i, open_before);
        }
        if (opened[i] == nullptr) {
            std::fprintf(stderr, "vexlorn: the pad \"%s\" cannot be opened (%s); play goes on\n",
                         SDL_JoystickName(i), SDL_GetError());
        }
    }
}

bool gamepad::any_opened() const {
    for (SDL_Joystick* pad : opened) {
        if (pad != nullptr) {
            return true;
        }
    }
    return false;
}

// What the pads ask for now, after dropping those that are gone. Touches the devices.
pad_mapping::wishes gamepad::read_devices() {
    drop_gone_pads();
    pad_mapping::wishes wish{};
    if (!any_opened()) {
        return wish;
    }
    SDL_JoystickUpdate();
    for (SDL_Joystick* pad : opened) {
        if (pad == nullptr) {
            continue;
        }
        const pad_mapping::wishes one = pad_mapping::from_snapshot(take_snapshot(pad), kind);
        wish.left = wish.left || one.left;
        wish.right = wish.right || one.right;
        wish.fire = wish.fire || one.fire;
    }
    return wish;
}

// The thread starts only where a pad was opened, so a player without one has none.
void gamepad::start_reader() {
    if (in_browser || !any_opened()) {
        return;
    }
    pthread_condattr_t steady;
    pthread_condattr_init(&steady);
    pthread_condattr_setclock(&steady, CLOCK_MONOTONIC);
    pthread_mutex_init(&lock, nullptr);
    pthread_cond_init(&changed, &steady);
    pthread_condattr_destroy(&steady);
    const int error = pthread_create(&reader, nullptr, serve_pad_requests, nullptr);
    reader_running = error == 0;
    if (error != 0) {
        std::fprintf(stderr, "vexlorn: pads cannot be read (%s); play goes on with the keys\n",
                     std::strerror(error));
        pthread_cond_destroy(&changed);
        pthread_mutex_destroy(&lock);
        for (SDL_Joystick*& pad : opened) {
            if (pad != nullptr) {
                SDL_JoystickClose(pad);
            }
            pad = nullptr;
        }
    }
}

// The pads' thread: one reading of the devices for each request, made without the lock, so
// that the frame never waits for the lock while a device keeps the thread.
void gamepad::serve_requests() {
    pthread_mutex_lock(&lock);
    while (!stopping) {
        if (!asked) {
            pthread_cond_wait(&changed, &lock);
            continue;
        }
        asked = false;
        pthread_mutex_unlock(&lock);
        const pad_mapping::wishes wish = read_devices();
        pthread_mutex_lock(&lock);
        answer = wish;
        pads_held = 0;
        for (int i = 0; i < most_pads; ++i) {
            pads_held |= opened[i] != nullptr ? 1u << i : 0u;
        }
        busy = false;
        answered = true;
        pthread_cond_broadcast(&changed);
    }
    finished = true;
    pthread_cond_broadcast(&changed);
    pthread_mutex_unlock(&lock);
}

// Asks the thread for a reading and waits for it for at most answer_wait_ms. A request still
// being read is not asked again, nor waited for: the frame takes the last answer it had.
pad_mapping::wishes gamepad::ask_reader() {
    pthread_mutex_lock(&lock);
    if (answered) {
        last = answer;
        answered = false;
    }
    if (!busy) {
        busy = true;
        asked = true;
        asked_at_ms = steady_ms();
        pthread_cond_signal(&changed);
        const uint64_t deadline = asked_at_ms + uint64_t(answer_wait_ms);
        while (!answered && steady_ms() < deadline) {
            wait_until(changed, lock, deadline);
        }
        if (answered) {
            last = answer;
            answered = false;
        }
    }
    const bool too_late = busy && steady_ms() - asked_at_ms >= uint64_t(gone_after_ms);
    const uint32_t held = pads_held;
    pthread_mutex_unlock(&lock);
    if (too_late) {
        give_up_on_reader(held);
        return pad_mapping::wishes{};
    }
    return last;
}

// Each pad the thread held is named as gone, as an unplugged one is, and is never read again.
void gamepad::give_up_on_reader(uint32_t held) {
    hung = true;
    for (int i = 0; i < most_pads; ++i) {
        if ((held >> i & 1u) != 0) {
            std::fprintf(stderr,
                         "vexlorn: the pad \"%s\" is gone; play goes on without it until the "
                         "next start\n",
                         name[i]);
        }
    }
}

// Ends the thread, waiting for it for at most stop_wait_ms: one still in a device call is left
// running, and abandoned is raised so that nothing closes the pads under it.
void gamepad::stop_reader() {
    if (!reader_running) {
        return;
    }
    pthread_mutex_lock(&lock);
    stopping = true;
    pthread_cond_broadcast(&changed);
    const uint64_t deadline = steady_ms() + stop_wait_ms;
    while (!finished && steady_ms() < deadline) {
        wait_until(changed, lock, deadline);
    }
    abandoned = !finished;
    pthread_mutex_unlock(&lock);
    if (abandoned) {
        return;
    }
    pthread_join(reader, nullptr);
    reader_running = false;
    pthread_cond_destroy(&changed);
    pthread_mutex_destroy(&lock);
}

void gamepad::read() {
    left = false;
    right = false;
    fire = false;
    if (!started || hung) {
        return;
    }
    pad_mapping::wishes wish{};
    if (reader_running) {
        wish = ask_reader();
    } else {
        if (in_browser) {
            open_present();
        }
        wish = read_devices();
    }
    left = wish.left;
    right = wish.right;
    fire = wish.fire;
}

void gamepad::cleanup() {
    stop_reader();
    if (reader_running) {
        return;
    }
    for (int i = 0; i < most_pads; ++i) {
        if (opened[i] != nullptr) {
            SDL_JoystickClose(opened[i]);
        }
        opened[i] = nullptr;
        tried[i] = false;
        watched[i] = false;
    }
    started = false;
}
