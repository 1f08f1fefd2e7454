#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and UndefinedBehaviorSanitizer,
# and runs all tests. Extra arguments go to ctest (for example: -L store).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh --test
jobs=${JOBS:-$(nproc)}
source scripts/build-jobs.sh
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g1 -O1" \
  -DKELVARIN_SANITIZE=ON -DKELVARIN_WERROR=ON -DBUILD_TESTS=ON -DBUILD_BENCHMARKS=ON
cmake --build build/test -j "$(build_jobs)"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build/test --output-on-failure -j "$jobs" "$@"
