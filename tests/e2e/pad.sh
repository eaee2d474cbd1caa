# shellcheck shell=bash disable=SC2154
# pad.sh: the fake pad of tests/support/fake_pad.c for the end-to-end tests, sourced after
# lib.sh: skips (77) where it cannot be served, mounts it at $pad before the game starts, and
# unmounts it on every way out. Also pad_is_read, which waits until the game reads it.

if [[ -z "${FAKE_PAD:-}" || ! -x "$FAKE_PAD" ]]; then
  echo "skip: no fake pad was built (libfuse3-dev missing)"
  exit 77
fi
if ! command -v fusermount3 >/dev/null || ! { : <>/dev/fuse; } 2>/dev/null; then
  echo "skip: /dev/fuse or fusermount3 is not usable here"
  exit 77
fi

pad=$work/pad
pad_pid=""
# The game holds the pad open, so it goes first; the pad is unmounted before lib.sh's
# cleanup removes the scratch folder, on every way out of the test. A stopped pad server is
# continued first, so that nothing waits on it. Each step may find its part gone already,
# and none may stop the next (set -e).
unmount_pad() {
  if [[ -n "$pad_pid" ]]; then
    kill -CONT "$pad_pid" 2>/dev/null || true
  fi
  if [[ -n "$game_pid" ]]; then
    kill "$game_pid" 2>/dev/null || true
    wait "$game_pid" 2>/dev/null || true
    game_pid=""
  fi
  if grep -qF " $pad fuse" /proc/mounts; then
    fusermount3 -u "$pad" 2>/dev/null || fusermount3 -uz "$pad" || true
  fi
  if [[ -n "$pad_pid" ]]; then
    kill "$pad_pid" 2>/dev/null || true
    wait "$pad_pid" 2>/dev/null || true
    pad_pid=""
  fi
}
trap 'unmount_pad; cleanup' EXIT

mkdir "$pad"
"$FAKE_PAD" "$pad" 2>"$work/fake_pad.log" &
pad_pid=$!
for _ in $(seq 50); do
  [[ -e "$pad/status" ]] && break
  sleep 0.1
done
[[ -e "$pad/status" ]] || fail "the fake pad did not mount: $(cat "$work/fake_pad.log")"

# Events sent before the library opened the pad may be lost: waits until the game reads it.
pad_is_read() {
  for _ in $(seq 100); do
    grep -q 'reads [1-9]' "$pad/status" && return 0
    sleep 0.1
  done
  fail "the game never read the pad ($(cat "$pad/status"))"
}
