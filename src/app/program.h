// program.h: start-up, one pass of the main loop, the event drain and shutdown.
// main() runs them; tests and benchmarks drive run_frame directly.
#pragma once

// First of all, before anything can open a file: a standard stream (fd 0, 1 or 2) that the
// game was started without is opened on /dev/null. Otherwise the next file or connection
// opened takes its number, and the diagnostic lines go into it (into the X connection, which
// then hangs the game in its first request). main() calls it.
void open_missing_standard_streams();

// SIGTERM, SIGINT (Ctrl+C), SIGHUP (a closed terminal) and SIGQUIT (Ctrl+\\) end the game as
// the close button does: the quit event at the next event drain, then the usual shutdown. The
// game keeps the request itself, so that nothing the library does with its queue during the
// start-up can drop it. SIGPIPE is ignored, so that output to a closed pipe fails quietly
// instead of ending the game. A signal that was ignored when the game started (nohup, a
// background job) stays ignored. main() calls it before program_init.
void catch_end_signals();

void program_init();
void program_cleanup();
void event_update();

// One pass of the main loop: events, moves, draws, flip, pacing, and the game-over screen
// when the frame ended the game.
void run_frame();

// The part of a pass between the event drain and the flip: the clear, every move and every
// draw. Benchmarks time it alone, without the flip and the pacing.
void frame_work();

// Frames until the quit flag is raised.
void main_loop();

// The process's exit status: 1 when no window could be opened at all, so that whoever
// started the game sees the failure; 0 otherwise. main() asks before program_cleanup.
int program_exit_status();
