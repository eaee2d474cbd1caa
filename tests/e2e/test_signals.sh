#!/usr/bin/env bash
# A termination request from outside, SIGTERM or Ctrl+C's SIGINT, ends the real game as its
# window's close button does: the library turns it into its quit event, so the game prints the
# close-button line once, cleans up, prints its shutdown line and exits with status 0.
# shellcheck source=tests/e2e/lib.sh
source "$E2E_LIB"
start_x
make_game_dir
printf '400\n300\n32\n0\n' >"$work/game/Video_Settings.cfg"

for signal in TERM INT; do
  # A shell may start a background job with SIGINT ignored; a player's game in a terminal
  # has it as the system sets it.
  start_game env --default-signal=INT
  find_window
  wait_for_output "DEBUG:  SDL Initialized " 400
  kill -s "$signal" "$game_pid"
  wait_game_end
  [[ "$exit_status" == 0 ]] || fail "SIG$signal: exit status $exit_status"
  closed=$(grep -cxF "DEBUG:  Close Button Exit Command Received " "$work/stdout.txt" || true)
  [[ "$closed" == 1 ]] || fail "SIG$signal: the close-button line came $closed times"
  [[ "$(tail -n 1 "$work/stdout.txt")" == "DEBUG:  Libraries Cleaned Up, Exiting Program " ]] \
    || fail "SIG$signal: the shutdown line is not the last"
  ! grep -qF "Escape Key" "$work/stdout.txt" || fail "SIG$signal: an Escape line"
  echo "SIG$signal: closed as by the close button"
done
echo "ok"
