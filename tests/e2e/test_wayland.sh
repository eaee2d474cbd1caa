#!/usr/bin/env bash
# Wayland: under a headless weston on a 1920 x 1080 output, the game started with only
# WAYLAND_DISPLAY set (no DISPLAY) talks Wayland, opens its window at 2x (800 x 600), shows the
# same picture as on X11 at that scale, and exits 0 on SIGTERM (headless weston has no
# keyboard). Skips (77) where weston is missing or the game's SDL cannot run on Wayland: the
# classic library has no Wayland driver, and Debian 12's SDL2 2.26 crashes under headless
# weston.
# shellcheck source=tests/e2e/lib.sh
source "$E2E_LIB"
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

# The picture at the very start: the formation has not stepped and no bullet has fallen for
# the first half second, so the game is stopped right after its start-up for the screenshot.
stop_after_start() {
  wait_for_output "DEBUG:  SDL Initialized " 400
  sleep 0.15
  kill -STOP "$game_pid"
}

# ---- the X11 frame at 2x, for comparison --------------------------------------------------

start_x 1920x1080x24
start_game
find_window
stop_after_start
[[ $(window_size) == 800x600 ]] || fail "on X11 the window is $(window_size), not 800x600"
screenshot "$work/x11.png"
kill -CONT "$game_pid"
kill -TERM "$game_pid"
wait_game_end
[[ "$exit_status" == 0 ]] || fail "X11 run: exit status $exit_status"
kill "$xvfb_pid"
wait "$xvfb_pid" 2>/dev/null || true
xvfb_pid=""
unset DISPLAY SDL_VIDEODRIVER

# ---- weston -------------------------------------------------------------------------------

weston_pid=""
trap '[[ -n "$weston_pid" ]] && kill "$weston_pid" 2>/dev/null; cleanup' EXIT
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 0700 "$XDG_RUNTIME_DIR"
socket=vexlorn-wayland
# A plain background in a colour the game never draws, and no panel, so that the window is
# what is not that colour.
background=ff00ff
cat >"$work/weston.ini" <<EOF
[shell]
background-color=0xff$background
panel-position=none
EOF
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
for i in $(seq 50); do
  weston_shot "$work/desktop.png"
  [[ $(pixel_at "$work/desktop.png" 0 0) == 255,0,255 ]] && break
  sleep 0.2
done
[[ $(pixel_at "$work/desktop.png" 0 0) == 255,0,255 ]] || fail "weston's background never showed"

# ---- the game on Wayland ------------------------------------------------------------------

# WAYLAND_DEBUG lists every Wayland request the game makes, on standard error.
start_game env WAYLAND_DISPLAY="$socket" WAYLAND_DEBUG=client
stop_after_start
weston_shot "$work/wayland.png"
kill -CONT "$game_pid"

grep -q 'xdg_toplevel.*set_title("Vexlorn' "$work/stderr.txt" \
  || fail "the game made no Wayland window titled Vexlorn"
# The window's box: what differs from the background.
box=$(convert "$work/wayland.png" -fill white +opaque "#$background" -fill black \
  -opaque "#$background" -format %@ info:)
[[ "$box" =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] || fail "no window on the output ($box)"
[[ "${BASH_REMATCH[1]}x${BASH_REMATCH[2]}" == 800x600 ]] \
  || fail "the window is ${BASH_REMATCH[1]}x${BASH_REMATCH[2]} on the 1920x1080 output, not 800x600"
convert "$work/wayland.png" -crop "800x600+${BASH_REMATCH[3]}+${BASH_REMATCH[4]}" +repage \
  "$work/wayland_window.png"
convert "$work/x11.png" -crop 800x600+0+0 +repage "$work/x11_window.png"
n=$(pixel_difference "$work/wayland_window.png" "$work/x11_window.png")
((n == 0)) || fail "the Wayland window differs from the X11 frame in $n pixels"

kill -TERM "$game_pid"
wait_game_end
[[ "$exit_status" == 0 ]] || fail "exit status $exit_status on SIGTERM"
grep -qF "DEBUG:  Close Button Exit Command Received " "$work/stdout.txt" \
  || fail "SIGTERM did not reach the game as a close request"
echo "ok"
