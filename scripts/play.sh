#!/usr/bin/env bash
# The play command: installs what is missing, builds, stages build/game/ and starts the game
# there, where it finds its assets and keeps Video_Settings.cfg.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=scripts/sdl_library.sh
source "$root/scripts/sdl_library.sh"
# Without a display there is nothing to play on: said before anything is installed or built.
if reason=$(sdl_no_display_reason); then
  # xvfb-run comes with the package xvfb, an X server with no screen, which the play set-up
  # leaves out.
  echo "vexlorn: no display ($reason); to play without a" \
    "screen, run (xvfb-run comes with the package xvfb): xvfb-run -s '-screen 0 1024x768x24' $0" >&2
  exit 1
fi
"$root/scripts/setup.sh" play
# A first configure leaves the tests and benchmarks out: their packages come with the test
# command, which switches them on in the same tree.
options=()
[[ -f "$root/build/CMakeCache.txt" ]] || options=(-DVEXLORN_TESTS=OFF -DVEXLORN_BENCH=OFF)
cmake -S "$root" -B "$root/build" "${options[@]}" >/dev/null
cmake --build "$root/build" -j"$(nproc)" --target vexlorn
cd "$root/build/game"
# As the installed launcher does: sdl12-compat, which shows the window sized to the screen,
# unless VEXLORN_SDL=classic.
path=$(sdl_library_path "${VEXLORN_SDL:-}" ./vexlorn)
if [[ -n $path ]]; then
  export LD_LIBRARY_PATH=$path
else
  unset LD_LIBRARY_PATH
fi
exec ./vexlorn
