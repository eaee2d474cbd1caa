#!/usr/bin/env bash
# A settings file that asks for another size gets it and is rewritten as four lines; one
# that asks for a size the library refuses, or one too large for the library's 16-bit sizes,
# falls back to the default, says so and is rewritten with the defaults. When no window can
# be opened at all, the file is left as it was and the game ends with status 1.
source "$E2E_LIB"
start_x
make_game_dir

run_with_settings() {
  printf '%b' "$1" >"$work/game/Video_Settings.cfg"
  start_game
  find_window
}

run_with_settings '640 480 16 0'
[[ $(window_size) == 640x480 ]] || fail "window is $(window_size), expected 640x480"
[[ "$(cat "$work/game/Video_Settings.cfg")" == $'640\n480\n16\n0' ]] \
  || fail "settings file reads: $(cat "$work/game/Video_Settings.cfg")"
grep -qxF "DEBUG:  SDL Window Created Sucessfully " "$work/stdout.txt" || fail "no success line"
quit_with_escape

for refused in '-5\n-5\n32\n0\n' '65536\n10\n32\n0\n'; do
  run_with_settings "$refused"
  [[ $(window_size) == 400x300 ]] || fail "$refused: window is $(window_size), expected the default"
  grep -qxF "CRITICAL EXISTANCE FAILURE: Unable to Create SDL Window " "$work/stdout.txt" \
    || fail "$refused: no refusal line"
  [[ "$(cat "$work/game/Video_Settings.cfg")" == $'400\n300\n32\n0' ]] \
    || fail "$refused: settings file reads: $(cat "$work/game/Video_Settings.cfg")"
  quit_with_escape "$refused"
done

# No window at all: a driver that does not exist, and a display nobody serves.
no_default="SUPER CRITICAL EXISTANCE FAILURE: Unable to Create SDL Window with Default Values "
for run in 'SDL_VIDEODRIVER=bogus' 'DISPLAY=:9999 SDL_VIDEODRIVER=x11'; do
  for kept in $'640\n480\n32\n1\n' ''; do
    rm -f "$work/game/Video_Settings.cfg"
    if [[ -n $kept ]]; then printf '%s' "$kept" >"$work/game/Video_Settings.cfg"; fi
    status=0
    (cd "$work/game" && env $run SDL_AUDIODRIVER=dummy timeout 60 ./vexlorn) \
      >"$work/stdout.txt" 2>"$work/stderr.txt" || status=$?
    [[ $status == 1 ]] || fail "$run: exit status $status, expected 1"
    grep -qxF "$no_default" "$work/stdout.txt" || fail "$run: no line for the refused default"
    if [[ -n $kept ]]; then
      [[ "$(cat "$work/game/Video_Settings.cfg")" == "${kept%$'\n'}" ]] \
        || fail "$run: settings file reads: $(cat "$work/game/Video_Settings.cfg")"
    else
      [[ ! -e "$work/game/Video_Settings.cfg" ]] || fail "$run: a settings file was made"
    fi
  done
done
echo "ok"
