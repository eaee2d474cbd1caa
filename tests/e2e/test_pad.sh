#!/usr/bin/env bash
# Playing with a pad: the real binary reads a pad served by tests/support/fake_pad.c through
# SDL_JOYSTICK_DEVICE. Holding the hat right walks the base to the right bound, a face button
# fires, and holding the stick left walks the base back; a pad unplugged while held is
# dropped and the keys alone play on. Skips (77) where the pad
# cannot be served: no fake_pad built (no libfuse3) or no usable /dev/fuse.
set -euo pipefail
# shellcheck source=tests/e2e/lib.sh
source "${E2E_LIB:?E2E_LIB must name tests/e2e/lib.sh}"
# shellcheck source=tests/e2e/pixels.sh
source "$(dirname "$E2E_LIB")/pixels.sh"

# shellcheck source=tests/e2e/pad.sh
source "$(dirname "$E2E_LIB")/pad.sh"

# Linux input event types and codes, as the pad sends them.
ev_key=1 ev_abs=3 abs_x=0 abs_hat0x=16 btn_south=304
send() { echo "$*" >"$pad/control" || fail "the fake pad refused: $*"; }

start_x
make_game_dir
# Without keyboard focus sdl12-compat would drop the pad's input; the window is focused
# below, and the variable keeps a slow focus from losing the first events.
start_game env SDL_JOYSTICK_DEVICE="$pad/event0" SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS=1
find_window

pad_is_read

base_cell="$work/base_cell.png"
convert "$GAME_DIR/IMG/VX-Base.png" -crop 25x16+0+0 +repage "$base_cell"

# Holds the pad with $1 until the base stands whole at an x for which test $2 (an arithmetic
# expression in x) holds, then releases it with $3; leaves that x in x. A bullet may destroy
# the base on the way, and then it stands still for a second. The fake pad has one queue for
# all its readers, and on a busy machine a library still settling its pad (sdl12-compat before
# the window has focus) may take an event and drop it: the held position is sent again each
# second, which a reader that already has it sees as no change.
walk_until() {
  local hold=$1 wanted=$2 release=$3 i
  x=""
  for i in $(seq 60); do
    ((i % 5 == 1)) && send "$hold"
    sleep 0.2
    screenshot "$work/walk.png"
    x=$(find_sprite "$work/walk.png" 261 "$base_cell")
    [[ -n "$x" ]] && ((wanted)) && break
    x=""
  done
  send "$release"
  [[ -n "$x" ]] || fail "holding '$hold' never brought the base to where $wanted"
}

screenshot "$work/start.png"
[[ $(find_sprite "$work/start.png" 261 "$base_cell") == 25 ]] || fail "no base at x 25 at the start"

# The hat (the d-pad) walks the base to the right bound of a 400 px field.
walk_until "$ev_abs $abs_hat0x 1" "x == 373" "$ev_abs $abs_hat0x 0"

# Firing: the shot flies up the column x 385.
wait_shot_column_clear
send "$ev_key $btn_south 1"
seen=""
shot_seen_in_column && seen=1
send "$ev_key $btn_south 0"
[[ -n "$seen" ]] || fail "no shot flew up from the base at x 373 while the button was held"

# The stick held left walks the base back in steps of 4 px; released, it stops: two pictures
# half a second apart show it at the same place (a destroyed base shows no whole sprite).
walk_until "$ev_abs $abs_x -32768" "x <= 353 && (373 - x) % 4 == 0" "$ev_abs $abs_x 0"
sleep 0.3
screenshot "$work/released.png"
stopped=$(find_sprite "$work/released.png" 261 "$base_cell")
sleep 0.5
screenshot "$work/later.png"
x=$(find_sprite "$work/later.png" 261 "$base_cell")
[[ -z "$stopped" || -z "$x" || "$x" == "$stopped" ]] \
  || fail "the base walked on from x $stopped to $x after the stick was released"

# Unplugged while held: the hat right and a face button held, then the pad's server killed
# (its mount goes with it, as a device node goes with an unplugged pad). The game drops the
# pad with one line, and the keys alone move the base again: held Left walks it left, where a
# ghost "right" from the pad would cancel it.
send "$ev_abs $abs_hat0x 1"
send "$ev_key $btn_south 1"
sleep 0.3
kill -KILL "$pad_pid"
wait "$pad_pid" 2>/dev/null || true
pad_pid=""
for _ in $(seq 100); do
  grep -q 'is gone' "$work/stderr.txt" && break
  sleep 0.1
done
gone=$(grep -c 'vexlorn: the pad "Vexlorn Test Pad" is gone; play goes on without it until the next start' "$work/stderr.txt" || true)
[[ "$gone" == 1 ]] || fail "the unplugged pad was not named once: $(cat "$work/stderr.txt")"
from=""
for _ in $(seq 30); do
  screenshot "$work/unplugged.png"
  from=$(find_sprite "$work/unplugged.png" 261 "$base_cell")
  [[ -n "$from" ]] && break
  sleep 0.2
done
[[ -n "$from" ]] || fail "no whole base after the pad went"
xdotool keydown Left
x=""
for _ in $(seq 60); do
  sleep 0.2
  screenshot "$work/keys_alone.png"
  x=$(find_sprite "$work/keys_alone.png" 261 "$base_cell")
  [[ -n "$x" ]] && ((x <= from - 20)) && break
  x=""
done
xdotool keyup Left
[[ -n "$x" ]] || fail "with the pad gone, Left did not walk the base from x $from"
echo "unplugged while held: dropped, and Left walked the base from x $from to $x"

grep -q "cannot be opened" "$work/stderr.txt" && fail "the game could not open the pad"
kill -0 "$game_pid" 2>/dev/null || fail "the game ended while playing"
quit_with_escape
echo "ok"
