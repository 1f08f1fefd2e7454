#pragma once
// The quick run of a benchmark program (KELVARIN_BENCH_QUICK=1, as scripts/bench-smoke.sh runs each
// in CI): every benchmark once (and the spans a benchmark measures over by itself short), so that the
// run shows the benchmark still works, not what it measures.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string_view>

namespace kelvarin::bench {

inline bool quick_run() {
  const char* set = std::getenv("KELVARIN_BENCH_QUICK");
  return set && *set && std::string_view(set) != "0";
}

// A benchmark's iterations: `full`, or one in a quick run.
inline benchmark::IterationCount iterations(benchmark::IterationCount full) { return quick_run() ? 1 : full; }

}  // namespace kelvarin::bench
