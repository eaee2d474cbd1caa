#!/usr/bin/env bash
# coverage.sh: how much of src/ the unit tests and the replays reach, lines and branches, read
# by Debian's gcovr from a build of its own. Not part of the test command: it builds the game
# again, unoptimised, so that every branch in the source stays a branch in the code.
#
#   scripts/coverage.sh [TREE_DIR]    default: build-coverage beside the sources
#
# Prints the summary and the lines and branches left unreached, file by file; the full
# report is TREE_DIR/coverage.txt. docs/ci.md says why what is left cannot or need not be
# reached.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
tree=${1:-$root/build-coverage}
"$root/scripts/setup.sh" test

flags="--coverage -O0 -g"
cmake -S "$root" -B "$tree" -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DVEXLORN_BENCH=OFF -DVEXLORN_WEB_TESTS=OFF >/dev/null
cmake --build "$tree" -j"$(nproc)" --target vexlorn unit_tests fleet_bullet_tests replay

# Counts from an earlier run would add up with this one's.
find "$tree" -name '*.gcda' -delete
# The unit and replay labels; the soak replays the same loop for minutes and reaches nothing
# the replays do not.
(cd "$tree" && ctest -L '^(unit|replay)$' -LE soak -j"$(nproc)" --output-on-failure)

# The compiler's own branches for exceptions are left out: the game neither throws nor
# catches, so those branches are the library's unwinding, not decisions of the game.
report=(gcovr --root "$root" --object-directory "$tree" --filter "$root/src/"
  --exclude-throw-branches --exclude-unreachable-branches)
"${report[@]}" --branches --output "$tree/coverage.txt"
# gcovr replaces its output file with a new one: given /dev/null, run as root, it would put
# a regular file in place of the device.
"${report[@]}" --print-summary --output "$tree/coverage-lines.txt"
# Each file with something unreached, and the lines where it lies.
echo "lines left unreached (file, lines, covered, percent, where):"
"${report[@]}" --txt | awk '$1 ~ /^src\// && $4 != "100%" && $4 != "--%"'
echo "branches left unreached (file, branches, taken, percent, where):"
"${report[@]}" --txt --branches | awk '$1 ~ /^src\// && $4 != "100%" && $4 != "--%"'
