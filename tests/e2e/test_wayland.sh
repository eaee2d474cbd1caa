#!/usr/bin/env bash
# Wayland: under a headless weston on a 1920 x 1080 output, the game started with only
# WAYLAND_DISPLAY set (no DISPLAY) talks Wayland, opens its window at 2x (800 x 600), shows the
# same field as on X11 at that scale, and exits 0 on SIGTERM (headless weston has no
# keyboard). Skips (77) where weston is missing or the game's SDL cannot run on Wayland: the
# classic library has no Wayland driver, and Debian 12's SDL2 2.26 crashes under headless
# weston.
set -euo pipefail
# shellcheck source=tests/e2e/lib.sh
source "${E2E_LIB:?E2E_LIB must name tests/e2e/lib.sh}"
# shellcheck source=tests/e2e/pixels.sh
source "$(dirname "$E2E_LIB")/pixels.sh"

skip() {
  echo "skip: $*"
  exit 77
}

for tool in weston weston-screenshooter; do
  command -v "$tool" >/dev/null || skip "no $tool here"
done
# The library the game loads, and the SDL2 beneath it if it is sdl12-compat.
# (awk reads to the end: an early exit would stop ldd with SIGPIPE, a failure under pipefail)
library_of() { ldd "$1" | awk -v name="$2" '$1 == name && !seen++ { print $3 }'; }
sdl12=$(library_of "$GAME_DIR/vexlorn" libSDL-1.2.so.0)
grep -qF SDL12COMPAT "$sdl12" || skip "the game's SDL 1.2 ($sdl12) is the classic library"
sdl2=$(readlink -f "$(dirname "$sdl12")/libSDL2-2.0.so.0" 2>/dev/null || true)
[[ -e "$sdl2" ]] || sdl2=$(readlink -f "$(ldconfig -p | awk '$1 == "libSDL2-2.0.so.0" { print $NF; exit }')")
# SDL2's file name carries its version: libSDL2-2.0.so.0.MMPP.R, minor MM.
[[ "$sdl2" =~ libSDL2-2\.0\.so\.0\.([0-9]+)\.[0-9]+$ ]] || skip "no SDL2 found beneath sdl12-compat"
minor=$((10#${BASH_REMATCH[1]} / 100))
((minor >= 28)) || skip "SDL2 2.$minor crashes under headless weston"
grep -qF wayland "$sdl2" || skip "this SDL2 has no Wayland driver"

make_game_dir
# Every run reads the same settings, so that both runs draw the same 400 x 300 picture.
printf '400\n300\n32\n0\n' >"$work/game/Video_Settings.cfg"

# ---- the two displays -------------------------------------------------------------------

start_x 1920x1080x24

weston_pid=""
trap '[[ -n "$weston_pid" ]] && kill "$weston_pid" 2>/dev/null; cleanup' EXIT
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 0700 "$XDG_RUNTIME_DIR"
socket=vexlorn-wayland
# A plain background in a colour the game never draws, and no panel, so that the window is
# what is not that colour.
background=ff00ff
printf '[shell]\nbackground-color=0xff%s\npanel-position=none\n' "$background" \
  >"$work/weston.ini"
# --debug: weston lets weston-screenshooter take pictures only then.
weston --backend=headless --renderer=pixman --socket="$socket" --width=1920 --height=1080 \
  --config="$work/weston.ini" --debug >"$work/weston.log" 2>&1 &
weston_pid=$!
for _ in $(seq 100); do
  [[ -S "$XDG_RUNTIME_DIR/$socket" ]] && break
  kill -0 "$weston_pid" 2>/dev/null || fail "weston ended: $(tail -n 20 "$work/weston.log")"
  sleep 0.1
done
[[ -S "$XDG_RUNTIME_DIR/$socket" ]] || fail "weston made no socket"

# Takes a picture of weston's output into $1.
weston_shot() {
  local dir=$work/shots
  rm -rf "$dir"
  mkdir "$dir"
  (cd "$dir" && WAYLAND_DISPLAY=$socket weston-screenshooter >"$work/screenshooter.log" 2>&1) \
    || fail "weston-screenshooter failed: $(cat "$work/screenshooter.log")"
  mv "$dir"/*.png "$1" || fail "weston-screenshooter saved no picture"
}

# The background is drawn by a client of weston's own; wait until it shows.
for _ in $(seq 50); do
  weston_shot "$work/desktop.png"
  [[ $(pixel_at "$work/desktop.png" 0 0) == 255,0,255 ]] && break
  sleep 0.2
done
[[ $(pixel_at "$work/desktop.png" 0 0) == 255,0,255 ]] || fail "weston's background never showed"

# ---- the first frame on each --------------------------------------------------------------

# The picture at the very start: the formation has not stepped and no bullet has fallen for
# the first half second. So the game is stopped as soon as $3 says a frame is shown, and the
# picture is taken with $1 into $2 (800 x 600). Stopping does not stop the game's clock, so it
# is stopped only once, and let run on briefly only if the frame was still blank.
first_frame() {
  local take=$1 out=$2 shown=$3
  wait_for_output "DEBUG:  SDL Initialized " 400
  for _ in $(seq 200); do
    "$shown" && break
    sleep 0.02
  done
  for _ in $(seq 10); do
    kill -STOP "$game_pid"
    "$take" "$out"
    (($(count_lit "$out" 0 0 800 600) > 0)) && return 0
    kill -CONT "$game_pid"
    sleep 0.03
  done
  fail "no frame showed"
}

# On X11 the first frame follows the start-up line at once, and a screenshot to look for it
# would let the game run on: it is stopped at once, and let run on briefly if still blank.
x11_shown() { return 0; }

# A buffer attached to a surface: WAYLAND_DEBUG logs each request as the game makes it.
wayland_shown() { grep -q 'wl_surface#[0-9]*\.attach(wl_buffer' "$work/stderr.txt"; }

x11_window() {
  screenshot "$work/x11_full.png"
  convert "$work/x11_full.png" -crop 800x600+0+0 +repage "$1"
}

# The window on weston's output: what differs from the background, padded with black to
# 800 x 600 for the comparison. Its own size goes to wayland_size.
wayland_window() {
  local box
  weston_shot "$work/wayland_full.png"
  box=$(convert "$work/wayland_full.png" -fill white +opaque "#$background" -fill black \
    -opaque "#$background" -format %@ info:)
  if [[ ! "$box" =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]]; then
    # No window yet: a black picture, which first_frame takes for no frame.
    wayland_size=none
    convert -size 800x600 xc:black "$1"
    return 0
  fi
  wayland_size=${BASH_REMATCH[1]}x${BASH_REMATCH[2]}
  convert "$work/wayland_full.png" -crop "$wayland_size+${BASH_REMATCH[3]}+${BASH_REMATCH[4]}" \
    +repage -background black -extent 800x600 "$1"
}

# Ends the game with SIGTERM, which both libraries turn into a close request.
end_game() {
  kill -CONT "$game_pid"
  kill -TERM "$game_pid"
  wait_game_end
  [[ "$exit_status" == 0 ]] || fail "$1: exit status $exit_status on SIGTERM"
  grep -qF "DEBUG:  Close Button Exit Command Received " "$work/stdout.txt" \
    || fail "$1: SIGTERM did not reach the game as a close request"
}

# Compares the Wayland picture with the X11 one, both at 2x; leaves what differs in
# differing. The formation marches and the invaders drop bullets on the game's clock, which
# runs on while a slow start draws its first frame, so those parts are compared with what
# they may be: the formation whole at row 0's place (y 25) and its first march steps, each
# picture an exact doubling of the 400 x 300 one. The lower field (bunkers, base, ground
# line, spare bases and score, from y 200) must equal the X11 frame's pixel for pixel.
compare_pictures() {
  local name
  differing=""
  for name in x11 wayland; do
    convert "$work/$name.png" -sample 50% "$work/${name}_1x.png"
    convert "$work/${name}_1x.png" -sample 200% "$work/${name}_2x.png"
    (($(pixel_difference "$work/$name.png" "$work/${name}_2x.png") == 0)) \
      || differing="$differing $name:not-a-crisp-2x"
    formation_at "$work/${name}_1x.png" 25 3 any || differing="$differing $name:formation"
  done
  n=$(differing_between "$work/wayland.png" "$work/x11.png" 0 400 800 200)
  ((n == 0)) || differing="$differing lower-field:$n"
}

# An invader bullet is dropped at a random moment: on a slow machine one can reach the lower
# field before a run is stopped. Such a pair of runs is taken again; a difference that every
# attempt shows is the test's failure.
differing=""
for attempt in 1 2 3; do
  start_game env SDL_VIDEODRIVER=x11
  find_window
  first_frame x11_window "$work/x11.png" x11_shown
  [[ $(window_size) == 800x600 ]] || fail "on X11 the window is $(window_size), not 800x600"
  end_game X11

  # WAYLAND_DEBUG lists every Wayland request the game makes, on standard error.
  start_game env -u DISPLAY -u SDL_VIDEODRIVER WAYLAND_DISPLAY="$socket" WAYLAND_DEBUG=client
  first_frame wayland_window "$work/wayland.png" wayland_shown
  grep -q 'xdg_toplevel.*set_title("Vexlorn' "$work/stderr.txt" \
    || fail "the game made no Wayland window titled Vexlorn"
  [[ $wayland_size == 800x600 ]] \
    || fail "the window is $wayland_size on the 1920x1080 output, not 800x600"
  end_game Wayland

  compare_pictures
  [[ -z "$differing" ]] && break
  cp "$work/wayland.png" "$work/wayland_$attempt.png"
  cp "$work/x11.png" "$work/x11_$attempt.png"
done
[[ -z "$differing" ]] || fail "the Wayland window differs from the X11 frame:$differing"
echo "ok"
