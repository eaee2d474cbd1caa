#!/usr/bin/env bash
# sanitize.sh: the sanitizer build tree, its unit tests and the fuzzers.
# Usage: sanitize.sh build|unit|fuzz SOURCE_DIR TREE_DIR [fuzz seconds] [settings|wav]
#   build  configures TREE_DIR with clang, AddressSanitizer and UndefinedBehaviorSanitizer,
#          and builds the unit tests and the fuzzers there
#   unit   runs that tree's unit-test executables, each whole in one process, with leak
#          detection; the replays and the soak run the same game code as the unit tests and
#          found nothing under the sanitizers that those did not, so they are left out
#   fuzz   runs one fuzzer (the settings reader's by default, or the sound loader's) from its
#          seed corpus for a short while
set -euo pipefail
mode=$1
src=$(cd "$2" && pwd)
tree=$3
fuzz_seconds=${4:-20}

# Every report ends the run with a failure, and leaks count; known leaks of the system
# libraries are named in the suppressions file.
# Full stacks through the system libraries (built without frame pointers) name the caller.
export ASAN_OPTIONS=detect_leaks=1:fast_unwind_on_malloc=0:strict_string_checks=1:detect_stack_use_after_return=1
export LSAN_OPTIONS=suppressions=$src/tests/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

case "$mode" in
  build)
    # Unoptimised: the tree compiles in half the processor time it takes at -O1, which is
    # most of this label's cost, and the checks find the same faults.
    flags="-O0 -g -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all"
    CC=clang CXX=clang++ cmake -S "$src" -B "$tree" \
      -DCMAKE_BUILD_TYPE=Debug \
      -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
      -DVEXLORN_BENCH=OFF -DVEXLORN_TOOLS=ON -DVEXLORN_SANITIZED_TREE=ON >/dev/null
    # Only what runs under the sanitizers: the unit tests (the game and its assets come with
    # them) and the fuzzers.
    cmake --build "$tree" -j"$(nproc)" --target unit_tests fleet_bullet_tests settings_fuzzer \
      wav_fuzzer
    ;;
  unit)
    cd "$tree"
    # Excluding labels rather than selecting "unit" keeps tests that carry no label in.
    ctest -LE '^(e2e|style|replay|soak|soak_full)$' -j"$(nproc)" --output-on-failure \
      --no-tests=error
    ;;
  fuzz)
    # New inputs go into a scratch folder so that the seed corpus in the source stays as it is.
    name=${5:-settings}
    case "$name" in
      settings) max_len=8192 ;;
      wav)
        max_len=4096
        # A data chunk may claim up to 4 GB, and the library asks for it all at once. Under
        # the sanitizer such a request costs seconds; refused, as a small machine would, it
        # takes the library's out-of-memory path instead, which is worth trying too.
        export ASAN_OPTIONS=$ASAN_OPTIONS:allocator_may_return_null=1:max_allocation_size_mb=256
        ;;
      *) echo "unknown fuzzer: $name" >&2; exit 2 ;;
    esac
    work=$(mktemp -d "$tree/fuzz-run-XXXXXX")
    trap 'rm -rf "$work"' EXIT
    mkdir -p "$work/new" "$work/crashes"
    # The status is taken apart from set -e, which would end the script on a failing run
    # before the report below is printed.
    status=0
    "$tree/${name}_fuzzer" -max_total_time="$fuzz_seconds" -max_len="$max_len" -timeout=10 \
      -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$work/crashes/" \
      "$work/new" "$src/tests/fuzz/${name}_corpus" >"$work/log" 2>&1 || status=$?
    tail -n 40 "$work/log"
    if ((status != 0)) || compgen -G "$work/crashes/*" >/dev/null; then
      echo "the $name fuzzer found a failing input (status $status); its report:"
      # The sanitizer's or libFuzzer's report, from its headline on, whatever came after it.
      sed -n '/^==[0-9]*== *ERROR\|^==[0-9]*==.*deadly signal\|^SUMMARY/,$p' "$work/log" | head -n 200
      for f in "$work"/crashes/*; do [[ -e "$f" ]] && xxd "$f" | head -n 20; done
      exit 1
    fi
    grep -E "stat::number_of_executed_units" "$work/log" || true
    ;;
  *)
    echo "unknown mode: $mode" >&2
    exit 2
    ;;
esac
