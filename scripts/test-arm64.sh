#!/usr/bin/env bash
# test-arm64.sh: tests the arm64 build on this machine, under qemu-aarch64-static called
# directly (no binfmt_misc needed) in the folder of Debian's arm64 libraries:
#   - the unit tests, the asset generator's determinism, and every replay, which must end
#     in exactly the stored state;
#   - the game in a virtual X server, the play field checked in a screenshot
#     (tests/e2e/test_play_field.sh).
#
#   scripts/test-arm64.sh [TREE]
#
# TREE is an arm64 build tree with its tests built, by default the one scripts/release.sh
# leaves with VEXLORN_ARM64_TESTS=ON (build-release/arm64). The soak runs are left out: under
# the emulator ten minutes of play take too long, and the replays cover the same code.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
tree=$(realpath "${1:-$root/build-release/arm64}")
[[ -x $tree/unit_tests || -x $tree/tests/unit_tests ]] || {
  echo "test-arm64: $tree has no arm64 tests; build it with VEXLORN_ARM64_TESTS=ON scripts/release.sh" >&2
  exit 1
}
sysroot=$(sed -n 's/^VEXLORN_SYSROOT:[A-Z]*=//p' "$tree/CMakeCache.txt")
source_dir=$(sed -n 's/^CMAKE_HOME_DIRECTORY:[A-Z]*=//p' "$tree/CMakeCache.txt")
status=0

# The images and sounds the arm64 generator made, under the emulator, are those of amd64.
amd64_game=$(dirname "$tree")/amd64/game
if [[ -d $amd64_game ]]; then
  if diff -r "$amd64_game/IMG" "$tree/game/IMG" && diff -r "$amd64_game/SFX" "$tree/game/SFX"; then
    echo "test-arm64: the arm64 generator's images and sounds are amd64's, byte for byte"
  else
    echo "test-arm64: the arm64 generator's images or sounds differ from amd64's"
    status=1
  fi
fi

start=$SECONDS
# A cross-built tree cannot list its GoogleTest suites (that needs running the executable at
# configure time), so each test executable runs whole, shuffled and twice over, as the native
# tree's *_shuffled tests do.
echo "test-arm64: the unit tests, the asset generator's determinism and the replays"
(cd "$tree" && ctest -L unit -LE soak -j2 --output-on-failure) || status=1
echo "test-arm64: unit tests and replays took $((SECONDS - start)) s"

start=$SECONDS
echo "test-arm64: the play field in Xvfb"
if GAME_DIR=$tree/game E2E_LIB=$source_dir/tests/e2e/lib.sh \
  E2E_RUNNER="qemu-aarch64-static -L $sysroot" bash "$source_dir/tests/e2e/test_play_field.sh"; then
  echo "test-arm64: the play field is drawn as on amd64"
else
  status=1
fi
echo "test-arm64: the play field took $((SECONDS - start)) s"
exit "$status"
