#!/usr/bin/env bash
# Builds the fuzz targets of fuzz/ with clang's libFuzzer (build/fuzz) and runs each over the
# recorded answers for FUZZ_SECONDS seconds (default 60), all at once. A crash, a leak or an input
# that hangs fails the run; the input that did it is kept as build/fuzz/artifacts/<target>-*.
#   scripts/fuzz.sh             every target
#   scripts/fuzz.sh hls xml     only these
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/build-jobs.sh
seconds=${FUZZ_SECONDS:-60}
CC=clang-14 CXX=clang++-14 cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g1 -O1" \
  -DKELVARIN_FUZZ=ON -DBUILD_TESTS=OFF -DBUILD_BENCHMARKS=OFF -DBUILD_UI=OFF >/dev/null

fixtures=tests/fixtures
declare -A seeds=(
  [json_readers]="$fixtures/innertube $fixtures/github fuzz/seeds/json"
  [import]="$fixtures/imports tests/import/fixtures"
  [hls]="$fixtures/innertube/hls"
  [xml]="$fixtures/innertube/rss fuzz/seeds/xml tests/import/fixtures"
  [text]="fuzz/seeds/text $fixtures/imports"
  [links]="fuzz/seeds/links fuzz/seeds/text"
)
targets=("$@")
if [[ ${#targets[@]} -eq 0 ]]; then targets=(json_readers import hls xml text links); fi
names=()
for t in "${targets[@]}"; do names+=("fuzz_$t"); done
cmake --build build/fuzz -j "$(build_jobs)" --target "${names[@]}"

mkdir -p build/fuzz/artifacts
pids=()
for t in "${targets[@]}"; do
  [[ -n "${seeds[$t]:-}" ]] || { echo "fuzz: no seeds named for $t"; exit 1; }
  # libFuzzer reads every file of a folder, so each target gets a flat folder of its seed files
  # (the recorded answers below their subfolders included); new inputs are written there too.
  corpus=build/fuzz/corpus/$t
  rm -rf "$corpus" && mkdir -p "$corpus"
  # shellcheck disable=SC2086
  find ${seeds[$t]} -type f ! -name '*.md' -print0 | xargs -0 -I{} sh -c 'cp "{}" "$1/$(echo "{}" | tr / _)"' sh "$corpus"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    build/fuzz/fuzz/fuzz_$t "$corpus" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=3072 \
    -artifact_prefix="build/fuzz/artifacts/$t-" -print_final_stats=1 > "build/fuzz/$t.log" 2>&1 &
  pids+=($!)
done
failed=0
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  if wait "${pids[$i]}"; then
    echo "fuzz $t: $(grep -o 'stat::number_of_executed_units: *[0-9]*' "build/fuzz/$t.log" | grep -o '[0-9]*$') runs, no fault"
  else
    failed=1
    echo "fuzz $t: FAILED (build/fuzz/$t.log)"
    grep -E "ERROR|SUMMARY|Test unit written" "build/fuzz/$t.log" | head -5
  fi
done
exit $failed
