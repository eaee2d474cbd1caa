#!/usr/bin/env bash
# Every asset missing, and every asset damaged (replaced by text, empty, cut short, for an
# image saved without an alpha channel, for a sound a format header without channels or with a
# rate of 50 Hz, which would crash the library's converter, an ADPCM file with a block align of
# 0, and a format at 86 Hz behind an odd-sized chunk without its pad byte, both of which
# crashed the classic library): the game starts, names each file once, plays on, and Escape
# still ends it with status 0. One start per kind of damage, every asset damaged at once; the
# last start gives the kinds that only fit some files in turns, so each meets its files. How
# the loaders treat each kind of bad file is pinned by the unit tests (sound_test.cpp); here
# the real process with the real libraries.
# BAD_ASSETS_ONLY=TEXT damages only the assets whose path holds TEXT, to find the one at fault.
set -euo pipefail
# shellcheck source=tests/e2e/lib.sh
source "${E2E_LIB:?E2E_LIB must name tests/e2e/lib.sh}"
start_x

[[ -d "$GAME_DIR/IMG" && -d "$GAME_DIR/SFX" && -f "$GAME_DIR/Aaargh.ttf" ]] \
  || fail "the assets are not staged in $GAME_DIR"
# Copies, so that damaging one never reaches the staged file behind a link.
mkdir -p "$work/pristine"
cp -rL "$GAME_DIR/IMG" "$GAME_DIR/SFX" "$GAME_DIR/Aaargh.ttf" "$work/pristine/"
assets=()
while IFS= read -r f; do assets+=("$f"); done < <(cd "$work/pristine" && find IMG SFX -type f | sort)
assets+=(Aaargh.ttf)

fresh_game_dir() {
  rm -rf "$work/game"
  cp -r "$work/pristine" "$work/game"
  ln -s "$GAME_DIR/vexlorn" "$work/game/vexlorn"
}

damage() {
  local kind=$1 file=$work/game/$2
  case "$kind" in
    missing) rm "$file" ;;
    text) echo "This is a text file, not what the game expects." >"$file" ;;
    empty) : >"$file" ;;
    truncated) head -c $(($(stat -c %s "$work/pristine/$2") / 2)) "$work/pristine/$2" >"$file" ;;
    no_alpha) convert "$work/pristine/$2" -alpha off "PNG24:$file" ;;
    no_channels) patch_format "$file" 10 '\x00\x00' ;;
    rate_50_hz) patch_format "$file" 12 '\x32\x00\x00\x00' ;;
    adpcm_align_0) riff_wave "$(chunk 'fmt ' 20 "$(le 2 0x11)$(le 2 1)$(le 4 44100)$(le 4 22050)$(le 2 0)$(le 2 4)$(le 2 2)$(le 2 0)")$(silence)" >"$file" ;;
    odd_chunk_86_hz) riff_wave "$(chunk LIST 1 x)$(chunk 'fmt ' 16 "$(le 2 1)$(le 2 1)$(le 4 86)$(le 4 172)$(le 2 2)$(le 2 16)")$(silence)" >"$file" ;;
  esac
}

# Whole WAV files are written from printf escapes, since a shell string cannot hold a zero
# byte: `le N VALUE` is VALUE in N little-endian bytes, `chunk ID SIZE BODY` a chunk without
# a pad byte, and `riff_wave CHUNKS` writes the file.
le() {
  local i
  for ((i = 0; i < $1; i++)); do printf '\\x%02x' $(($2 >> (8 * i) & 255)); done
}
chunk() { printf '%s%s%s' "$1" "$(le 4 "$2")" "$3"; }
silence() { chunk data 256 "$(for _ in $(seq 256); do printf '\\x00'; done)"; }
riff_wave() {
  local body="WAVE$1"
  # The size counts bytes, and every escape (\xHH) stands for one.
  local bytes=$(( $(printf '%s' "$body" | sed 's/\\x[0-9a-f][0-9a-f]/./g' | wc -c) ))
  printf '%b' "RIFF$(le 4 "$bytes")$body"
}

# Overwrites bytes of a WAV file's format chunk, at an offset from the chunk's start (10 is
# the channel count, 12 the sample rate).
patch_format() {
  local at
  at=$(grep -obUa "fmt " "$1" | head -n 1 | cut -d: -f1)
  [[ -n "$at" ]] || fail "$1 has no format chunk"
  printf '%b' "$3" | dd of="$1" bs=1 seek=$((at + $2)) conv=notrunc status=none
}

# A key event for the game's window; the window vanishing means the game ended early.
send() {
  xdotool "$1" --window "$window_id" "$2" 2>/dev/null \
    || fail "$asset $kind: the game ended while playing ($(tail -n 1 "$work/stderr.txt"))"
}

# Sets window_id, or returns 1 when the game ends first. Key events go to the window by id,
# so it needs no focus (waiting for focus costs seconds without a window manager).
wait_window() {
  window_id=""
  for _ in $(seq 200); do
    window_id=$(xdotool search --name '^Vexlorn' 2>/dev/null | head -n 1 || true)
    [[ -n "$window_id" ]] && return 0
    kill -0 "$game_pid" 2>/dev/null || return 1
    sleep 0.05
  done
  fail "$asset $kind: no window"
}

# This X server now and then hangs up on a connection opened right after another one closed;
# when that costs the game its window it says so, and the run is repeated.
start_with_window() {
  for _ in 1 2 3; do
    start_game
    wait_window && return 0
    wait "$game_pid" || true
    game_pid=""
    grep -qF "Unable to Create SDL Window with Default Values" "$work/stdout.txt" \
      || fail "$asset $kind: the game ended before its window appeared"
    retries=$((retries + 1))
  done
  fail "$asset $kind: no window in three starts"
}

# Starts the game, moves and fires for about a second, then quits with Escape.
play_briefly() {
  start_with_window
  send keydown Left
  send key space
  sleep 0.5
  send keyup Left
  send keydown d
  send key Up
  sleep 0.5
  send keyup d
  send key Escape
  wait_game_end
}

# The kind of damage each asset gets in a run: one kind for all, or "mixed", where the kinds
# that fit only images or only sounds take turns over them.
kind_for() {
  local run=$1 asset=$2 turn=$3
  local image_kinds=(truncated no_alpha)
  local sound_kinds=(truncated no_channels rate_50_hz adpcm_align_0 odd_chunk_86_hz)
  if [[ $run != mixed ]]; then
    echo "$run"
  elif [[ $asset == *.png ]]; then
    echo "${image_kinds[$((turn % ${#image_kinds[@]}))]}"
  elif [[ $asset == *.wav ]]; then
    echo "${sound_kinds[$((turn % ${#sound_kinds[@]}))]}"
  else
    echo truncated
  fi
}

retries=0
for run in missing text empty mixed; do
  started=$SECONDS
  fresh_game_dir
  damaged=()
  kinds=()
  images=0
  sounds=0
  for asset in "${assets[@]}"; do
    [[ "$asset" == *"${BAD_ASSETS_ONLY:-}"* ]] || continue
    if [[ $asset == *.png ]]; then
      turn=$images
      images=$((images + 1))
    else
      turn=$sounds
      sounds=$((sounds + 1))
    fi
    kind=$(kind_for "$run" "$asset" "$turn")
    damage "$kind" "$asset"
    damaged+=("$asset")
    kinds+=("$kind")
  done
  asset="all"
  kind=$run
  play_briefly
  echo "$run: ${#damaged[@]} assets ($((SECONDS - started)) s)"
  [[ "$exit_status" == 0 ]] || fail "$run: exit status $exit_status"
  grep -qxF "DEBUG:  Libraries Cleaned Up, Exiting Program " "$work/stdout.txt" \
    || fail "$run: no shutdown line"
  for i in "${!damaged[@]}"; do
    asset=${damaged[$i]}
    kind=${kinds[$i]}
    named=$(grep -cF -- "$asset" "$work/stdout.txt" || true)
    # An image without alpha is a valid image: it loads and is solid everywhere, so there is
    # nothing to report.
    if [[ "$kind" == no_alpha ]]; then
      [[ "$named" == 0 ]] || fail "$asset $kind: reported although it loads"
    elif [[ "$kind" == truncated && "$asset" == *.wav ]]; then
      # The classic library's reader rejects a WAV cut short, so it is named once; SDL2's
      # reader (under sdl12-compat) loads what is there, so there is nothing to name.
      [[ "$named" == 0 || "$named" == 1 ]] || fail "$asset $kind: named on $named lines"
      echo "  ($asset $kind: $([[ "$named" == 1 ]] && echo "refused and named" || echo "loaded"))"
    else
      [[ "$named" == 1 ]] || fail "$asset $kind: named on $named lines, expected one"
    fi
  done
done
echo "ok: ${#assets[@]} assets, 4 runs ($retries repeated for the X server)"
