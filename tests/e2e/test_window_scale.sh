#!/usr/bin/env bash
# The window sized to the screen: on a 1920 x 1080 screen the installed launcher runs the game
# on sdl12-compat in a crisp 800 x 600 window that shows exactly the 400 x 300 picture doubled;
# VEXLORN_SCALE=1 gives the 1x window, VEXLORN_SDL=classic keeps the classic library at 1x with
# a hint, the launcher cleans the player's loader path, and standard output never changes.
set -euo pipefail
# shellcheck source=tests/e2e/lib.sh
source "${E2E_LIB:?E2E_LIB must name tests/e2e/lib.sh}"
# shellcheck source=tests/e2e/pixels.sh
source "$(dirname "$E2E_LIB")/pixels.sh"
build_dir=$(dirname "$GAME_DIR")
prefix=$work/prefix
cmake --install "$build_dir" --prefix "$prefix" >"$work/install.log" 2>&1 \
  || { cat "$work/install.log" >&2; fail "cmake --install failed"; }

# The SDL 1.2 the game gets without help, and sdl12-compat's private folder (Debian 12).
# shellcheck source=scripts/sdl_library.sh
source "$(dirname "$E2E_LIB")/../../scripts/sdl_library.sh"
installed_game=$prefix/libexec/vexlorn/vexlorn
private=$(sdl_compat_dir "$installed_game")
if sdl_is_compat "$(sdl_system_library "$installed_game")"; then
  classic_installed=0
  compat_path=""
elif [[ -n "$private" ]]; then
  classic_installed=1
  compat_path=$private
else
  fail "sdl12-compat is not installed (Debian: libsdl1.2-compat)"
fi

start_x 1920x1080x24
# Every run reads the same settings, so that every run prints the same lines.
settings=$'400\n300\n32\n0\n'
mkdir -p "$work/home/.local/share/vexlorn" "$work/elsewhere"
printf '%s' "$settings" >"$work/home/.local/share/vexlorn/Video_Settings.cfg"

# The picture at the very start: the formation has not stepped and no bullet has fallen for
# the first half second, so the picture is the first the game shows.
# Leaves the window's size in window_seen, and the run's output in $work/$1.out and .err.
capture_start() {
  local name=$1
  find_window
  first_picture "$work/$name.png"
  window_seen=$(window_size)
  # What the loader was given and what it loaded.
  tr '\0' '\n' <"/proc/$game_pid/environ" | sed -n 's/^LD_LIBRARY_PATH=//p' >"$work/$name.path"
  grep -o -m 1 '/[^ ]*/libSDL-1\.2\.so[^ ]*' "/proc/$game_pid/maps" >"$work/$name.sdl" || true
  xdotool key --window "$window_id" Escape
  wait_game_end
  [[ "$exit_status" == 0 ]] || fail "$name: exit status $exit_status"
  cp "$work/stdout.txt" "$work/$name.out"
  grep '^vexlorn: ' "$work/stderr.txt" >"$work/$name.err" || true
}

# Starts the installed launcher from PATH with the given environment.
run_installed() {
  local name=$1
  shift
  (cd "$work/elsewhere" && exec env -u XDG_DATA_HOME HOME="$work/home" "$@" \
    PATH="$prefix/bin:$PATH" SDL_AUDIODRIVER=dummy vexlorn) \
    >"$work/stdout.txt" 2>"$work/stderr.txt" &
  game_pid=$!
  capture_start "$name"
}

expect_size() {
  [[ "$window_seen" == "$2" ]] || fail "$1: the window is $window_seen, expected $2"
}

expect_no_line() {
  [[ ! -s "$work/$1.err" ]] || fail "$1: unexpected line on standard error: $(cat "$work/$1.err")"
}

expect_one_line() {
  if [[ $(wc -l <"$work/$1.err") != 1 ]] || ! grep -q -- "$2" "$work/$1.err"; then
    fail "$1: expected one line about $2 on standard error, got: $(cat "$work/$1.err")"
  fi
}

# Which factor each screen, VEXLORN_SCALE and the library's own variable give is a rule of
# the game, pinned by the unit tests (window_scale_test.cpp); here only what a real process
# shows: the window the library really opens and what it shows, the library really loaded,
# and the launcher's loader path. Four starts.
# The player's loader path rides along on the first: empty entries would make the loader
# search the player folder, where the game runs, so they are dropped; the rest is kept in its
# order.
mkdir -p "$work/libs"
run_installed doubled LD_LIBRARY_PATH="::$work/libs::"
expect_size doubled 800x600
expect_no_line doubled
expected_path=$work/libs
[[ -z "$compat_path" ]] || expected_path=$compat_path:$work/libs
[[ "$(cat "$work/doubled.path")" == "$expected_path" ]] \
  || fail "doubled: the game got LD_LIBRARY_PATH '$(cat "$work/doubled.path")'," \
    "expected '$expected_path'"
sdl_is_compat "$(cat "$work/doubled.sdl")" \
  || fail "doubled: the game loaded $(cat "$work/doubled.sdl"), not sdl12-compat"
run_installed single VEXLORN_SCALE=1
expect_size single 400x300
expect_no_line single
run_installed classic VEXLORN_SDL=classic
if ((classic_installed)); then
  expect_size classic 400x300
  expect_one_line classic "1x"
  ! sdl_is_compat "$(cat "$work/classic.sdl")" \
    || fail "classic: the game loaded $(cat "$work/classic.sdl")"
  # sdl12-compat's folder named another way (here through a link) is still sdl12-compat's
  # folder: it is taken out of the path and the classic library is loaded.
  mkdir -p "$work/links"
  ln -s "$compat_path" "$work/links/compat"
  run_installed classic_spelled VEXLORN_SDL=classic LD_LIBRARY_PATH="$work/links/compat:$work/libs"
  expect_size "classic through a link" 400x300
  expect_one_line classic_spelled "leave VEXLORN_SDL unset"
  ! sdl_is_compat "$(cat "$work/classic_spelled.sdl")" \
    || fail "classic through a link: the game loaded $(cat "$work/classic_spelled.sdl")"
  [[ "$(cat "$work/classic_spelled.path")" == "$work/libs" ]] \
    || fail "classic through a link: LD_LIBRARY_PATH is '$(cat "$work/classic_spelled.path")'"
else
  # Where sdl12-compat is the only SDL 1.2 there is nothing to choose, and the launcher says so.
  expect_size classic 800x600
  expect_one_line classic "not installed"
fi

# The doubled window is the 400 x 300 picture with every pixel made a 2 x 2 block: taking one
# pixel of each block and doubling again gives back the screenshot exactly.
convert "$work/doubled.png" -sample 50% "$work/halved.png"
convert "$work/halved.png" -sample 200% "$work/redoubled.png"
n=$(pixel_difference "$work/doubled.png" "$work/redoubled.png")
((n == 0)) || fail "the 800 x 600 window is not made of 2 x 2 blocks: $n pixels differ"
# And that picture is the one the game draws at 1x. Both were taken right after start-up and
# are usually the same frame, but a busy machine may let the game run on for a while in one
# of the runs, so what moves without a player is compared for where it may be: the formation
# stands at y 25, some march steps right of x 0, in both. What neither the march nor a
# falling bullet reaches is compared pixel for pixel: the score (nothing is shot) and the
# spare bases below the ground line; a picture shifted by one pixel differs there in dozens.
# A busy machine may let the game run on for seconds before it is stopped: the formation is
# looked for at every place of its first march across, before its first drop.
for name in halved single; do
  formation_at "$work/$name.png" 25 17 any || fail "$name: the formation is not at y 25"
done
n=$(differing_between "$work/halved.png" "$work/single.png" 300 284 100 16)
((n == 0)) || fail "the doubled window's score differs from the 400 x 300 frame in $n pixels"
n=$(differing_between "$work/halved.png" "$work/single.png" 0 284 60 16)
((n == 0)) || fail "the doubled window's spare bases differ from the 400 x 300 frame in $n pixels"
(($(count_lit "$work/single.png" 0 284 60 16) >= 100)) || fail "no spare bases in the 400 x 300 frame"
# The ground line, rows 280 and 281 of the play field, lies on rows 560 to 563.
green="rgb(0,255,0)"
(($(count_colour "$work/doubled.png" 0 560 800 4 "$green") >= 3040)) \
  || fail "the ground line does not fill rows 560 to 563"
for y in 559 564; do
  (($(count_colour "$work/doubled.png" 0 "$y" 800 1 "$green") == 0)) \
    || fail "the ground line reaches row $y"
done

# Standard output is the same whatever the size and the library, apart from the fullscreen
# modes each library lists for itself.
without_modes() {
  sed -e '/Available Fullscreen Video Modes/,/Fullscreen Resolutions Available/d' \
    -e '/No Available Fullscreen Resolutions/d' -e '/Infinite Potential Fullscreen/d' "$1"
}
without_modes "$work/doubled.out" >"$work/expected.out"
grep -q 'Attempting to make SDL Window at 400 x 300, 32 bit depth' "$work/expected.out" \
  || fail "the game did not ask for 400 x 300: $(cat "$work/expected.out")"
runs=(single classic)
((classic_installed == 0)) || runs+=(classic_spelled)
for name in "${runs[@]}"; do
  diff -u "$work/expected.out" <(without_modes "$work/$name.out") >"$work/out.diff" \
    || fail "$name: standard output differs: $(cat "$work/out.diff")"
done
echo "ok"
