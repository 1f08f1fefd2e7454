#!/usr/bin/env bash
# Runs every test program of build/test whole, its tests in a shuffled order, several programs at
# once: a test that passes only alone, or only after another, fails here although ctest (one
# process per test) passes. The order's seed is printed; SHUFFLE_SEED=<n> repeats an order. The
# stress programs are left out. Each program's output is kept in build/test/shuffle/<program>.log.
# The watch page's program-window tests play real media in the whole program and run afterwards,
# alone.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}
seed=${SHUFFLE_SEED:-$((RANDOM % 99999 + 1))}
out=build/test/shuffle
rm -rf "$out" && mkdir -p "$out"
mapfile -t programs < <(find build/test/tests -maxdepth 1 -type f -executable -name '*_tests' ! -name 'stress_tests' | sort)
[[ ${#programs[@]} -gt 0 ]] || { echo "shuffle: no test programs in build/test/tests (run scripts/test.sh first)"; exit 1; }

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export QT_QPA_PLATFORM=offscreen KELVARIN_SOURCE_DIR=$PWD SEED=$seed OUT=$out
echo "shuffle: ${#programs[@]} programs, seed $seed"
# Programs run from their own folder, as ctest runs them.
serial=()
parallel=()
for p in "${programs[@]}"; do
  case $(basename "$p") in
    ui_watchprogram_tests) serial+=("$p") ;;
    *) parallel+=("$p") ;;
  esac
done
run_one='
  name=$(basename "$1")
  if (cd "$(dirname "$1")" && "./$name" --gtest_shuffle --gtest_random_seed="$SEED" --gtest_brief=1) \
      > "$OUT/$name.log" 2>&1; then
    echo "shuffle $name: passed"
  else
    echo "shuffle $name: FAILED (seed $SEED, $OUT/$name.log)"
    tail -n 40 "$OUT/$name.log"
    exit 1
  fi'
printf '%s\0' "${parallel[@]}" | xargs -0 -P "$jobs" -n 1 sh -c "$run_one" sh || { echo "shuffle: failed with seed $seed"; exit 1; }
for p in ${serial[@]+"${serial[@]}"}; do
  sh -c "$run_one" sh "$p" || { echo "shuffle: failed with seed $seed"; exit 1; }
done
echo "shuffle: every program passed with seed $seed"
