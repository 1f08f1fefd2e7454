#!/usr/bin/env bash
# Builds the threaded test programs with ThreadSanitizer (build/tsan, without the interface, without
# precompiled headers, so a file that forgets an include fails here) and runs
# them; any report fails. Extra arguments go to ctest (for example: -L proxy).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}
source scripts/build-jobs.sh
labels=(store settings http proxy streams accounts services player)
targets=()
for l in "${labels[@]}"; do targets+=("${l}_tests"); done
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g1 -O1" \
  -DKELVARIN_TSAN=ON -DKELVARIN_PCH=OFF -DKELVARIN_WERROR=ON -DBUILD_TESTS=ON -DBUILD_BENCHMARKS=OFF -DBUILD_UI=OFF
cmake --build build/tsan -j "$(build_jobs)" --target "${targets[@]}"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tests/tsan.supp"
ctest --test-dir build/tsan --output-on-failure -j "$jobs" -L "^($(IFS='|'; echo "${labels[*]}"))\$" "$@"
