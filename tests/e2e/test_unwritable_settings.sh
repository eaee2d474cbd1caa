#!/usr/bin/env bash
# A settings file that cannot be written: the write error line once per start, and the game
# plays on in the mode it opened. Three ways to be unwritable: the file's name taken by a
# folder or by a FIFO (neither is read: the read error and the default window), and a
# settings file made read-only.
set -euo pipefail
# shellcheck source=tests/e2e/lib.sh
source "${E2E_LIB:?E2E_LIB must name tests/e2e/lib.sh}"
start_x
make_game_dir
settings="$work/game/Video_Settings.cfg"
write_error="ERROR:  SDL.WriteConfig -> Unable to Write to File: Video_Settings.cfg"
read_error="ERROR:  SDL.ReadConfig -> Unable to Read From File: Video_Settings.cfg"
read_error+=" - Reverting to Defaults"

# Plays for a second, checks the statistics reach the caption (the loop runs), then quits.
play_and_quit() {
  find_window
  for _ in $(seq 50); do
    [[ $(caption) == "Vexlorn - "*fps* ]] && break
    sleep 0.1
  done
  [[ $(caption) == "Vexlorn - "*fps* ]] || fail "the game loop does not run: caption '$(caption)'"
  quit_with_escape
}

count_write_errors() { grep -cxF "$write_error" "$work/stdout.txt" || true; }

# The name taken by a folder, then by a FIFO, which would hold the start in open() for ever
# if it were opened like a file. Neither is read nor written over.
for kind in folder fifo; do
  if [[ $kind == folder ]]; then mkdir "$settings"; else mkfifo "$settings"; fi
  start_game
  find_window
  size=$(window_size)
  [[ $size == 400x300 ]] || fail "$kind: window is $size, expected the default"
  play_and_quit
  [[ $(count_write_errors) == 1 ]] || fail "$kind: expected the write error line once"
  grep -qxF "$read_error" "$work/stdout.txt" || fail "$kind: no read error line"
  if [[ $kind == folder ]]; then
    [[ -d "$settings" ]] || fail "the folder in the settings file's place is gone"
    rmdir "$settings"
  else
    [[ -p "$settings" ]] || fail "the FIFO in the settings file's place is gone"
    rm "$settings"
  fi
  echo "$kind in place of the settings file: window $size, read error, one write error"
done

# A settings file made read-only (no write bit, which holds for root too), and, where root
# can make one, an immutable file: the mode read from it is used, and it keeps its text.
locks=(read-only)
if [[ $(id -u) -eq 0 ]]; then locks+=(immutable); fi
trap 'chattr -i "$settings" 2>/dev/null || true; cleanup' EXIT
for lock in "${locks[@]}"; do
  printf '640 480 16 0' >"$settings"
  if [[ $lock == read-only ]]; then
    chmod a-w "$settings"
  elif ! chattr +i "$settings" 2>/dev/null; then
    echo "note: chattr cannot make a file immutable here; that case is left out"
    continue
  fi
  start_game
  find_window
  [[ $(window_size) == 640x480 ]] || fail "$lock: window is $(window_size), expected 640x480"
  play_and_quit
  [[ $(count_write_errors) == 1 ]] || fail "$lock: expected the write error line once"
  grep -qxF "DEBUG:  SDL Window Created Sucessfully " "$work/stdout.txt" \
    || fail "$lock: the mode read from the file was not set"
  [[ "$(cat "$settings")" == "640 480 16 0" ]] || fail "$lock: the settings file changed"
  chattr -i "$settings" 2>/dev/null || true
  chmod 0644 "$settings"
  echo "$lock settings file: window 640x480, one write error"
done
echo "ok"
