#!/usr/bin/env bash
# bench.sh: what a frame of the game costs, measured two ways, printed as one table.
#
#   scripts/bench.sh [BUILD_DIR]      (default: build-bench, configured Release at -O2)
#
# 1. frame_bench: one frame of the real loop (clear, moves, draws; no flip, no pacing) on
#    SDL's dummy video driver, scene by scene, as CPU nanoseconds per frame (median and
#    fastest of repetitions) and as a ratio to the floor at the same size: a frame that only
#    clears the screen and blits 55 invader-sized sprites from the sheet in the screen's own
#    layout. "loaded" is the ratio to the same floor blitting the sheet as the file loads.
#    When valgrind is installed (and BENCH_CALLGRIND is not 0), the same frames are also
#    counted in instructions under callgrind, which a busy machine does not disturb.
# 2. The real binary in a private X server for BENCH_SECONDS (default 10) at 400 x 300 and
#    1920 x 1080, beside bare_sdl (the same window set-up and limiter around a frame that
#    only clears and flips; "bare+audio" also opens the sound device the way the game does):
#    process CPU seconds per 1000 frames, the ratio to the bare program and to bare+audio,
#    peak resident memory, the window's size and the frames of every one-second window, read
#    from the caption as the game sets it; the median of BENCH_ROUNDS (default 3) rounds in
#    which the programs take turns, so that a busy machine tells less. On both SDL 1.2
#    libraries when the system has sdl12-compat in its private folder (Debian 12's
#    libsdl1.2-compat): the classic one, and sdl12-compat through LD_LIBRARY_PATH. Never compare across libraries: sdl12-compat under
#    Xvfb presents through Mesa's software GL, which costs far more than the game's frame.
# 3. On sdl12-compat, the 400 x 300 game and bare+audio with the window scaled 1, 2 and 3
#    times by the library (SDL12COMPAT_WINDOW_SCALING, nearest sampling).
#
# Budget: scenes at most 1.5 x the floor at 400 x 300 and 1.2 x at 1920 x 1080; the game at
# most 1.3 x the bare program's CPU per frame on the classic library and 1.1 x bare+audio on
# sdl12-compat, under 32 MB on the classic library, 60 frames in every window.
# BENCH_FRAMES=0 leaves out the frame benchmark (part 1); BENCH_SIZES, BENCH_SCALES and
# BENCH_LIBRARIES (classic, sdl12-compat) narrow parts 2 and 3.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m -- "${1:-$root/build-bench}")
seconds=${BENCH_SECONDS:-10}
rounds=${BENCH_ROUNDS:-3}
repetitions=${BENCH_REPETITIONS:-5}
callgrind=${BENCH_CALLGRIND:-1}
frames_part=${BENCH_FRAMES:-1}
callgrind_frames=${BENCH_CALLGRIND_FRAMES:-128}
read -r -a sizes <<<"${BENCH_SIZES:-400x300 1920x1080}"
read -r -a scales <<<"${BENCH_SCALES:-1 2 3}"

if [[ ! -f "$build/CMakeCache.txt" ]]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release \
    "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG" "-DCMAKE_C_FLAGS_RELEASE=-O2 -DNDEBUG" \
    -DVEXLORN_BENCH=ON -DVEXLORN_TESTS=OFF >/dev/null
fi
cmake --build "$build" -j"$(nproc)" --target vexlorn frame_bench bare_sdl >/dev/null

game_dir=$build/game
# The end-to-end tests' steps: a scratch folder ($work), a private X server (start_x), the
# window found (find_window) and its size, and a clean-up on every way out that stops the
# program under measurement ($game_pid) and the server.
export GAME_DIR=$game_dir
# shellcheck source=tests/e2e/lib.sh
source "$root/tests/e2e/lib.sh"
# shellcheck source=scripts/sdl_library.sh
source "$root/scripts/sdl_library.sh"
compat_dir=$(sdl_compat_dir "$game_dir/vexlorn")

# ---- 1. the frame benchmark ---------------------------------------------------------------

# Prints "name median_ns fastest_ns" for every benchmark, over its repetitions.
frame_stats() {
  "$build/bench/frame_bench" --screen="$1" --game-dir="$game_dir" \
    --benchmark_repetitions="$repetitions" --benchmark_report_aggregates_only=true \
    --benchmark_format=csv 2>/dev/null |
    awk -F, 'NR > 1 && $1 ~ /_(median|min)"$/ {
      gsub(/"/, "", $1); stat = $1; sub(/.*_/, "", stat); sub(/_[a-z]+$/, "", $1);
      if (!($1 in seen)) { seen[$1] = 1; order[++n] = $1 }
      value[$1, stat] = $4 }
      END { for (i = 1; i <= n; ++i) print order[i], value[order[i], "median"], value[order[i], "min"] }'
}

# Reads "name value [fastest]" lines for one size and prints the table rows: the floors, then
# each scene with its ratio to the floor, the ratio of the fastest runs (when there are
# fastest values), and the ratio to the floor that blits the sheet as loaded.
ratio_rows() {
  awk -v size="$1" -v budget="$2" '
    { split($1, part, "/"); key = part[1] == "frame" ? part[2] : part[1];
      v[key] = $2; fast[key] = $3;
      if (part[1] == "frame") order[++n] = key }
    function fastest(k) { return fast[k] == "" ? "" : sprintf("%.0f", fast[k]) }
    function fastest_ratio(k) {
      return fast[k] == "" ? "" : sprintf("%.2f", fast[k] / fast["floor"]) }
    END {
      printf "%-12s %-10s %12.0f %12s\n", "floor", size, v["floor"], fastest("floor")
      printf "%-12s %-10s %12.0f %12s %7s %7s %7.2f\n", "floor_loaded", size, v["floor_loaded"],
             fastest("floor_loaded"), "", "", v["floor_loaded"] / v["floor"]
      for (i = 1; i <= n; ++i) {
        s = order[i]; r = v[s] / v["floor"];
        printf "%-12s %-10s %12.0f %12s %7.2f %7s %7.2f %7.1f  %s\n", s, size, v[s],
               fastest(s), r, fastest_ratio(s), v[s] / v["floor_loaded"], budget,
               r <= budget ? "yes" : "NO"
      }
    }'
}

budget_at() { [[ $1 == 400x300 ]] && echo 1.5 || echo 1.2; }

frame_table() {
  echo "Frame of the real loop, dummy video driver (CPU ns per frame, median and fastest of $repetitions)"
  printf '%-12s %-10s %12s %12s %7s %7s %7s %7s  %s\n' scene size median fastest ratio \
    fastest loaded budget ok
  for size in "${sizes[@]}"; do
    frame_stats "$size" | ratio_rows "$size" "$(budget_at "$size")"
  done
}

# Instructions per frame of one benchmark, counted only inside the frame itself.
frame_instructions() {
  local out=$work/callgrind.out
  rm -f "$out"
  valgrind --tool=callgrind --callgrind-out-file="$out" --collect-atstart=no \
    --toggle-collect='frame_work*' --toggle-collect='*floor_work*' \
    "$build/bench/frame_bench" --screen="$1" --game-dir="$game_dir" \
    --frames="$callgrind_frames" --benchmark_filter="^$2/" >/dev/null 2>&1
  awk -v n="$callgrind_frames" '/^(summary|totals):/ { print $2 / n; exit }' "$out"
}

callgrind_table() {
  [[ $callgrind != 0 ]] && command -v valgrind >/dev/null || return 0
  echo
  echo "The same frames in instructions (callgrind, $callgrind_frames frames each)"
  printf '%-12s %-10s %12s %12s %7s %7s %7s %7s  %s\n' scene size Ir/frame "" ratio "" \
    loaded budget ok
  for size in "${sizes[@]}"; do
    for name in floor floor_loaded frame/start frame/bunkers frame/shot frame/bullets40; do
      echo "$name/$size $(frame_instructions "$size" "$name")"
    done | ratio_rows "$size" "$(budget_at "$size")"
  done
}

# ---- 2. the real binary under X ----------------------------------------------------------

# CPU time of every thread of the process, in nanoseconds: finer than the clock ticks of
# /proc/PID/stat, which would be a few per cent of a bare program's 20 seconds.
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { printf "%.0f\n", s }'; }
peak_kb() { awk '/^VmHWM:/ { print $2 }' "/proc/$1/status"; }

# measure SIZE [NAME=VALUE...] -- COMMAND...: runs one program in a scratch game folder at
# one size with the given variables, and prints "cpu_seconds frames peak_kb window_size
# window_frames..." for the one-second windows after the first two.
measure() {
  local size=$1 variables=()
  shift
  while [[ $1 != -- ]]; do
    variables+=("$1")
    shift
  done
  shift
  local folder=$work/run spy_pid
  rm -rf "$folder"
  mkdir -p "$folder"
  for a in IMG SFX Aaargh.ttf; do ln -s "$game_dir/$a" "$folder/$a"; done
  printf '%s\n%s\n32\n0\n' "${size%x*}" "${size#*x}" >"$folder/Video_Settings.cfg"
  (cd "$folder" && exec env SDL_AUDIODRIVER=dummy "${variables[@]}" "$@") >"$folder/stdout.txt" 2>&1 &
  game_pid=$!
  # This runs in a command substitution, out of reach of the clean-up: its own stops the
  # program and the caption spy on every way out.
  trap 'kill "$game_pid" ${spy_pid:+"$spy_pid"} 2>/dev/null || true' EXIT
  find_window >&2
  local window_size
  window_size=$(window_size)
  # Every setting of the caption is one closed window, also when its text repeats.
  xprop -spy -id "$window_id" WM_NAME >"$folder/captions.txt" 2>/dev/null &
  spy_pid=$!
  local skip=2 seen=0 start_cpu="" frames=0 windows="" peak=0 end_cpu=0
  local deadline=$((SECONDS + seconds + skip + 2))
  while ((SECONDS < deadline)); do
    sleep 0.05
    local count
    count=$(grep -c 'fps - ' "$folder/captions.txt" || true)
    while ((seen < count)); do
      seen=$((seen + 1))
      local n
      n=$(grep 'fps - ' "$folder/captions.txt" | sed -n "${seen}p" |
        sed -E 's/.*Vexlorn - ([0-9]+)\/60 fps.*/\1/')
      if ((seen == skip)); then
        start_cpu=$(cpu_ns "$game_pid")
      elif ((seen > skip)); then
        frames=$((frames + n))
        windows+=" $n"
        end_cpu=$(cpu_ns "$game_pid")
        peak=$(peak_kb "$game_pid")
      fi
    done
    ((seen >= skip + seconds)) && break
  done
  kill "$spy_pid" "$game_pid" 2>/dev/null || true
  wait "$spy_pid" "$game_pid" 2>/dev/null || true
  awk -v t=$((end_cpu - start_cpu)) -v f="$frames" -v p="$peak" -v s="$window_size" \
    -v w="$windows" 'BEGIN { printf "%.4f %d %d %s%s\n", t / 1e9, f, p, s, w }'
}

# CPU milliseconds per frame of a measure line.
per_frame() { awk '{ printf "%.3f\n", ($2 > 0 ? 1000 * $1 / $2 : 0) }' <<<"$1"; }

# print_row PROGRAM LIBRARY SIZE MEASURE_LINE BARE_PER AUDIO_PER: one row, with the
# program's CPU per frame against the bare program's and bare+audio's (empty when not
# measured) of the same library and size.
print_row() {
  local program=$1 library=$2 size=$3 bare_per=$5 audio_per=$6 cpu frames peak window windows
  read -r cpu frames peak window windows <<<"$4"
  local per
  per=$(per_frame "$4")
  ratio() { awk -v a="$per" -v b="$1" 'BEGIN { if (b > 0) printf "%.2f", a / b; else printf "-" }'; }
  printf '%-11s %-12s %-10s %-10s %7d %9.3f %9.3f %6s %6s %8.1f  %s\n' "$program" "$library" \
    "$size" "$window" "$frames" "$cpu" "$per" "$(ratio "$bare_per")" "$(ratio "$audio_per")" \
    "$(awk -v k="$peak" 'BEGIN { print k / 1024 }')" "$windows"
}

table_head() {
  printf '%-11s %-12s %-10s %-10s %7s %9s %9s %6s %6s %8s  %s\n' program library size window \
    frames cpu_s s/1000fr /bare /audio peak_MB "frames per window"
}

# The variables that choose a library for the programs.
library_env() {
  if [[ $1 == sdl12-compat ]]; then echo "LD_LIBRARY_PATH=$compat_dir"; fi
}

# measure_group LIBRARY SIZE LABEL VARIABLES ENTRY...: runs each program of a group rounds
# times, the programs taking turns so that a change in the machine's load falls on all of
# them alike, and prints each program's median round (by CPU per frame). VARIABLES are
# NAME=VALUE words separated by blanks, added to the library's; an entry is
# "program:command...", the command's arguments split on commas.
measure_group() {
  local library=$1 size=$2 label=$3 variables
  read -r -a variables <<<"$(library_env "$library") $4"
  shift 4
  declare -A runs=() medians=()
  local round entry program command
  for ((round = 1; round <= rounds; ++round)); do
    for entry in "$@"; do
      program=${entry%%:*}
      IFS=, read -r -a command <<<"${entry#*:}"
      runs[$program]+="$(measure "$size" "${variables[@]}" -- "${command[@]}")"$'\n'
    done
  done
  for entry in "$@"; do
    program=${entry%%:*}
    medians[$program]=$(printf '%s' "${runs[$program]}" |
      awk 'NF { print ($2 > 0 ? $1 / $2 : 0), $0 }' | sort -g |
      awk '{ line[NR] = $0 } END { print line[int((NR + 1) / 2)] }' | cut -d' ' -f2-)
  done
  local bare_per="" audio_per=""
  [[ -z ${medians[bare]:-} ]] || bare_per=$(per_frame "${medians[bare]}")
  [[ -z ${medians[bare+audio]:-} ]] || audio_per=$(per_frame "${medians[bare+audio]}")
  for entry in "$@"; do
    program=${entry%%:*}
    print_row "$program" "$label" "$size" "${medians[$program]}" "$bare_per" "$audio_per"
  done
}

binary_table() {
  start_x 1920x1080x24
  local libraries=(classic)
  [[ -n $compat_dir ]] && libraries+=(sdl12-compat)
  [[ -n ${BENCH_LIBRARIES:-} ]] && read -r -a libraries <<<"$BENCH_LIBRARIES"
  local bare=bare:$build/bench/bare_sdl audio=bare+audio:$build/bench/bare_sdl,--audio
  local game=game:$game_dir/vexlorn
  echo
  echo "Real binary under Xvfb (1920 x 1080 screen): ${seconds} one-second windows after two of" \
    "warm-up, the median of $rounds rounds"
  table_head
  for library in "${libraries[@]}"; do
    for size in "${sizes[@]}"; do
      measure_group "$library" "$size" "$library" "" "$bare" "$audio" "$game"
    done
  done
  [[ " ${libraries[*]} " == *" sdl12-compat "* ]] || return 0
  echo
  echo "sdl12-compat, 400 x 300 scaled by the library (SDL12COMPAT_WINDOW_SCALING, nearest)"
  table_head
  for scale in "${scales[@]}"; do
    measure_group sdl12-compat 400x300 "compat-${scale}x" \
      "SDL12COMPAT_WINDOW_SCALING=$scale SDL12COMPAT_SCALE_METHOD=nearest" "$audio" "$game"
  done
}

if [[ $frames_part != 0 ]]; then
  frame_table
  callgrind_table
fi
binary_table
