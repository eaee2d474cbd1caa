// program.cpp: start-up, the main loop's frame, the event drain and shutdown.
#include "app/program.h"

#include <SDL.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "app/fps.h"
#include "app/game_over.h"
#include "game/fleet.h"
#include "game/fleet_bullet.h"
#include "game/player.h"
#include "game/shields.h"
#include "game/ufo.h"
#include "platform/base_ttf.h"
#include "platform/gamepad.h"
#include "platform/mixer_base.h"
#include "platform/sdl.h"

namespace {

constexpr int reserved_channels = 4;

// Raised by a signal that asks the game to end, taken by the next event drain. The libraries
// would turn SIGTERM and SIGINT into a quit event in their queue as it arrives, but the
// classic library empties its queue when the pads' events are turned off during the
// start-up, and a request made before that was lost; a flag of the game's own is not.
volatile std::sig_atomic_t end_requested = 0;

#ifndef __EMSCRIPTEN__
void request_end(int) {
    end_requested = 1;
}
#endif

// The request becomes the library's quit event, so that it takes the close button's way
// through the drain.
void post_requested_end() {
    if (end_requested == 0) {
        return;
    }
    end_requested = 0;
    SDL_Event quit_event{};
    quit_event.type = SDL_QUIT;
    SDL_PushEvent(&quit_event);
}

void start_services() {
    std::printf("DEBUG:  Attempting to Init SDL \n");
    gamepad.prepare_library();
    sdl.init(SDL_INIT_VIDEO);
    gamepad.init();
    mixer.init();
    mixer.reserve_channels(reserved_channels);
    ttf.init();
    std::printf("DEBUG:  SDL Initialized \n");
    fps.init();
}

void move_everything() {
    invaders.move();
    invaders.fire();
    fleet_bullet.move();
    player.move();
    ufo.move();
}

// Later draws cover earlier ones.
void draw_everything() {
    invaders.draw();
    fleet_bullet.draw();
    player.draw();
    shields.draw();
    ufo.draw();
}

// The library is closed whole, but for its pads when the pads' thread was left in a device
// call: closing them would wait for that call, for ever if the device never answers.
void quit_library() {
    if (gamepad.abandoned) {
        SDL_QuitSubSystem(SDL_INIT_EVERYTHING & ~SDL_INIT_JOYSTICK);
        return;
    }
    SDL_Quit();
}

}  // namespace

void open_missing_standard_streams() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) {
            continue;
        }
        // The lowest free number is the one that was closed, as the lower ones are open.
        const int opened = open("/dev/null", O_RDWR);
        if (opened >= 0 && opened != fd) {
            dup2(opened, fd);
            close(opened);
        }
    }
}

void catch_end_signals() {
#ifndef __EMSCRIPTEN__
    struct sigaction ending = {};
    ending.sa_handler = request_end;
    sigemptyset(&ending.sa_mask);
    ending.sa_flags = SA_RESTART;
    // Installed before the libraries start: each leaves a handler it finds in place.
    for (int number : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
        struct sigaction before = {};
        if (sigaction(number, nullptr, &before) == 0 && before.sa_handler != SIG_IGN) {
            sigaction(number, &ending, nullptr);
        }
    }
    std::signal(SIGPIPE, SIG_IGN);
#endif
}

void program_init() {
    start_services();
    invaders.init();
    player.init();
    shields.init();
    ufo.init();
    // Seeded only now, so that the draws made while setting up repeat on every run.
    std::srand(SDL_GetTicks());
}

void program_cleanup() {
    gamepad.cleanup();
    mixer.cleanup();
    ttf.cleanup();
    quit_library();
    std::printf("DEBUG:  Libraries Cleaned Up, Exiting Program \n");
}

void event_update() {
    post_requested_end();
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT) {
            sdl.quit = true;
            std::printf("DEBUG:  Close Button Exit Command Received \n");
        } else if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE) {
            sdl.quit = true;
            std::printf("DEBUG:  Escape Key Exit Command Received \n");
        }
    }
    // Read with the keyboard's table, so that keys and pad are seen at the same moment.
    gamepad.read();
}

void frame_work() {
    SDL_FillRect(sdl.screen, nullptr, 0);
    move_everything();
    draw_everything();
}

void run_frame() {
    event_update();
    frame_work();
    SDL_Flip(sdl.screen);
    if (fps.limit()) {
        fps_update();
    }
    if (player.game_over == 1) {
        game_over();
    }
}

void main_loop() {
    while (!sdl.quit) {
        run_frame();
    }
}

int program_exit_status() {
    return sdl.screen == nullptr ? 1 : 0;
}
