#!/usr/bin/env bash
# A pad whose device stops answering: the fake pad's server is stopped (SIGSTOP) while the
# game reads it, so that every call on its file waits. The frame goes on and names the pad as
# gone, and SIGTERM still ends the game with status 0 within a few seconds. Skips (77) where
# the pad cannot be served.
set -euo pipefail
# shellcheck source=tests/e2e/lib.sh
source "${E2E_LIB:?E2E_LIB must name tests/e2e/lib.sh}"
# shellcheck source=tests/e2e/pad.sh
source "$(dirname "$E2E_LIB")/pad.sh"

start_x
make_game_dir
start_game env SDL_JOYSTICK_DEVICE="$pad/event0" SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS=1
find_window
pad_is_read

kill -STOP "$pad_pid"
# The frame that finds the pad's thread without an answer for a second names the pad.
gone='vexlorn: the pad "Vexlorn Test Pad" is gone; play goes on without it until the next start'
for _ in $(seq 100); do
  grep -qxF "$gone" "$work/stderr.txt" && break
  sleep 0.1
done
grep -qxF "$gone" "$work/stderr.txt" || fail "the stopped pad was never named as gone"

kill -TERM "$game_pid"
wait_game_end 50
[[ "$exit_status" == 0 ]] || fail "SIGTERM with the pad stopped: exit status $exit_status"
grep -qxF "DEBUG:  Close Button Exit Command Received " "$work/stdout.txt" \
  || fail "SIGTERM did not take the close button's way"
echo "ok"
