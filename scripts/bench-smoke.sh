#!/usr/bin/env bash
# Runs every benchmark program of build/test once, each benchmark with the fewest iterations it takes
# (--benchmark_min_time=0; KELVARIN_BENCH_QUICK=1 runs a benchmark with a set iteration count once and
# shortens the spans a benchmark measures over by itself), several programs at once, under Xvfb for those that draw on an X server. A program that
# ends with a failure or reports a benchmark it could not measure ("ERROR OCCURRED") fails: a
# benchmark that no longer runs is found here, not when someone wants its figures. The figures
# themselves mean nothing here (sanitizers, a loaded machine); real ones come from a release build
# (README). Each program's output is kept in build/test/bench-smoke/<program>.log. Run after
# scripts/test.sh. Extra arguments: the programs to run (names like bench_store), all without.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}
out=build/test/bench-smoke
rm -rf "$out" && mkdir -p "$out"
if [[ $# -gt 0 ]]; then
  programs=("${@/#/build/test/bench/}")
else
  mapfile -t programs < <(find build/test/bench -maxdepth 1 -type f -executable -name 'bench_*' \
    ! -name 'bench_bare_window' ! -name 'bench_mpv_window' | sort)
fi
[[ ${#programs[@]} -gt 0 ]] || { echo "bench-smoke: no benchmark programs in build/test/bench"; exit 1; }

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp
export QT_QPA_PLATFORM=offscreen KELVARIN_SOURCE_DIR=$PWD KELVARIN_BENCH_QUICK=1 OUT=$out
echo "bench-smoke: ${#programs[@]} programs"
# The player view's processor benchmark measures on the X server (against libmpv's own window there).
run_one='
  name=$(basename "$1")
  start=$(date +%s)
  platform=offscreen
  [ "$name" = bench_ui_player_view ] && platform=xcb
  # A program that hangs fails after 15 minutes, with what it wrote so far.
  if (cd "$(dirname "$1")" && QT_QPA_PLATFORM=$platform timeout -k 10 900 "./$name" --benchmark_min_time=0) > "$OUT/$name.log" 2>&1 &&
      ! grep -q "ERROR OCCURRED" "$OUT/$name.log"; then
    echo "bench-smoke $name: ran ($(($(date +%s) - start)) s)"
  else
    echo "bench-smoke $name: FAILED ($OUT/$name.log)"
    tail -n 40 "$OUT/$name.log"
    exit 1
  fi'
export RUN_ONE=$run_one JOBS=$jobs
printf '%s\0' "${programs[@]}" > "$out/programs"
xvfb-run -a -s "-screen 0 1920x1080x24" sh -c 'xargs -0 -P "$JOBS" -n 1 sh -c "$RUN_ONE" sh < "$OUT/programs"' ||
  { echo "bench-smoke: failed"; exit 1; }
echo "bench-smoke: every benchmark ran"
