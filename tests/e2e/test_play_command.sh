#!/usr/bin/env bash
# The play command with no display to play on (none named, or a local X display with no
# server) says so in one line that names the package bringing xvfb-run, and stops before it
# installs or builds anything; an X or Wayland display, or a video driver the player chose,
# lets it go on. Stand-ins for cmake and apt-get record
# whether it went on (and stop it there).
set -euo pipefail
# shellcheck source=tests/e2e/lib.sh
source "${E2E_LIB:?E2E_LIB must name tests/e2e/lib.sh}"
play=$(cd "$(dirname "$E2E_LIB")/../.." && pwd)/scripts/play.sh
mkdir -p "$work/bin"
for tool in cmake apt-get; do
  printf '#!/bin/sh\necho "%s $*" >>"%s/calls.txt"\nexit 3\n' "$tool" "$work" >"$work/bin/$tool"
  chmod +x "$work/bin/$tool"
done

# A live X display, and a display number with no server on it.
start_x
live=$DISPLAY
dead=:98
[[ ! -e /tmp/.X11-unix/X98 ]] || fail "display 98 is taken on this machine"

# what | the display variables | whether it goes on
cases=(
  "no display||stops"
  "an X display with no server|DISPLAY=$dead|stops"
  "an X display|DISPLAY=$live|goes on"
  "an X display on another machine|DISPLAY=elsewhere.invalid:0|goes on"
  "a Wayland display|WAYLAND_DISPLAY=wayland-99|goes on"
  "a driver the player chose|SDL_VIDEODRIVER=dummy|goes on"
)
for row in "${cases[@]}"; do
  IFS='|' read -r what variables outcome <<<"$row"
  : >"$work/calls.txt"
  status=0
  # shellcheck disable=SC2086 # the variables are NAME=VALUE words
  env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER $variables PATH="$work/bin:$PATH" \
    bash "$play" >"$work/stdout.txt" 2>"$work/stderr.txt" </dev/null || status=$?
  if [[ $outcome == stops ]]; then
    ((status == 1)) || fail "$what: status $status"
    [[ $(wc -l <"$work/stderr.txt") == 1 ]] || fail "$what: not one line: $(cat "$work/stderr.txt")"
    grep -q 'no display.*package xvfb.*xvfb-run' "$work/stderr.txt" \
      || fail "$what: the line does not name xvfb-run's package: $(cat "$work/stderr.txt")"
    [[ ! -s "$work/calls.txt" ]] || fail "$what: it went on to $(cat "$work/calls.txt")"
  else
    grep -q '^cmake ' "$work/calls.txt" || fail "$what: it stopped: $(cat "$work/stderr.txt")"
    ! grep -q 'no display' "$work/stderr.txt" || fail "$what: $(cat "$work/stderr.txt")"
  fi
done
echo "ok"
