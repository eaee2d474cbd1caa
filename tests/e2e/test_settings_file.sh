#!/usr/bin/env bash
# The settings file against the real X server, and the real process's way out. A file that
# asks for another size gets that window and is rewritten as four lines; a size the X server
# refuses falls back to the default window, says so and is rewritten with the defaults; when
# no window can be opened at all, the file is left as it was and the game ends with status 1.
# A termination request from outside, SIGTERM or Ctrl+C's SIGINT, ends the game as its
# window's close button does: one close-button line, the shutdown line last, status 0.
# The set-up's every other case (sizes past 16 bits, files that cannot be read or written,
# no file) is pinned by the unit tests (video_test.cpp, settings_test.cpp), and the signal
# reaching the event drain as the quit event by signal_test.cpp.
set -euo pipefail
# shellcheck source=tests/e2e/lib.sh
source "${E2E_LIB:?E2E_LIB must name tests/e2e/lib.sh}"
start_x
make_game_dir

# Starts the game with the settings $1 and, once it is running, sends it the signal $2.
run_with_settings() {
  printf '%b' "$1" >"$work/game/Video_Settings.cfg"
  # A shell may start a background job with SIGINT ignored; a player's game in a terminal
  # has it as the system sets it.
  start_game env --default-signal=INT
  find_window
  wait_for_output "DEBUG:  SDL Initialized " 400
  window_seen=$(window_size)
  kill -s "$2" "$game_pid"
  wait_game_end
  [[ "$exit_status" == 0 ]] || fail "$1, SIG$2: exit status $exit_status"
  closed=$(grep -cxF "DEBUG:  Close Button Exit Command Received " "$work/stdout.txt" || true)
  [[ "$closed" == 1 ]] || fail "$1, SIG$2: the close-button line came $closed times"
  [[ "$(tail -n 1 "$work/stdout.txt")" == "DEBUG:  Libraries Cleaned Up, Exiting Program " ]] \
    || fail "$1, SIG$2: the shutdown line is not the last"
  ! grep -qF "Escape Key" "$work/stdout.txt" || fail "$1, SIG$2: an Escape line"
}

run_with_settings '640 480 16 0' TERM
[[ $window_seen == 640x480 ]] || fail "window is $window_seen, expected 640x480"
[[ "$(cat "$work/game/Video_Settings.cfg")" == $'640\n480\n16\n0' ]] \
  || fail "settings file reads: $(cat "$work/game/Video_Settings.cfg")"
grep -qxF "DEBUG:  SDL Window Created Sucessfully " "$work/stdout.txt" || fail "no success line"

run_with_settings '-5\n-5\n32\n0\n' INT
[[ $window_seen == 400x300 ]] || fail "-5 x -5: window is $window_seen, expected the default"
grep -qxF "CRITICAL EXISTANCE FAILURE: Unable to Create SDL Window " "$work/stdout.txt" \
  || fail "-5 x -5: no refusal line"
[[ "$(cat "$work/game/Video_Settings.cfg")" == $'400\n300\n32\n0' ]] \
  || fail "-5 x -5: settings file reads: $(cat "$work/game/Video_Settings.cfg")"

# No window at all: a display nobody serves.
kept=$'640\n480\n32\n1\n'
printf '%s' "$kept" >"$work/game/Video_Settings.cfg"
status=0
(cd "$work/game" && DISPLAY=:9999 SDL_AUDIODRIVER=dummy timeout 60 ./vexlorn) \
  >"$work/stdout.txt" 2>"$work/stderr.txt" || status=$?
[[ $status == 1 ]] || fail "no display: exit status $status, expected 1"
grep -qxF "SUPER CRITICAL EXISTANCE FAILURE: Unable to Create SDL Window with Default Values " \
  "$work/stdout.txt" || fail "no display: no line for the refused default"
[[ "$(cat "$work/game/Video_Settings.cfg")" == "${kept%$'\n'}" ]] \
  || fail "no display: settings file reads: $(cat "$work/game/Video_Settings.cfg")"
echo "ok"
