#!/usr/bin/env bash
# test-sdl12-compat.sh: the unit, replay and end-to-end suites again, with the game and the
# tests on sdl12-compat instead of the classic SDL 1.2.15, on a system that carries
# sdl12-compat in its private folder beside the classic library (Debian 12's
# libsdl1.2-compat, installed by scripts/setup.sh test). Builds like the test command first.
#
#   scripts/test-sdl12-compat.sh [ctest arguments]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" test

# shellcheck source=scripts/sdl_library.sh
source "$root/scripts/sdl_library.sh"
lib=$(sdl_compat_dir)
if [[ -z $lib ]]; then
  echo "sdl12-compat: there is no private folder with sdl12-compat beside the system's libraries;" \
    "this leg needs Debian 12's libsdl1.2-compat (where sdl12-compat is the system's own" \
    "SDL 1.2, scripts/test.sh already runs on it)" >&2
  exit 1
fi

cmake -S "$root" -B "$root/build" -DVEXLORN_TESTS=ON -DVEXLORN_BENCH=ON >/dev/null
cmake --build "$root/build" -j"$(nproc)"

export LD_LIBRARY_PATH=$lib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}
# Proof that the game really loads the library from the private folder.
loaded=$(sdl_library_of "$root/build/game/vexlorn")
if [[ $loaded != "$(readlink -f "$lib")/"* ]]; then
  echo "sdl12-compat: the game loads ${loaded:-no SDL 1.2}, not the library in $lib" >&2
  exit 1
fi
echo "sdl12-compat: the game and the tests load $loaded"

cd "$root/build"
exec ctest --output-on-failure -j"$(nproc)" -L '^(unit|e2e)$' -LE '^(soak_full|web)$' "$@"
