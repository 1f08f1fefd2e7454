#pragma once
// Turns the diagnostics' counters on for a scope (a test) and off again after it. The counters are
// the process's own: they start from zero here and are emptied at the end, so what one test counted
// late (a render in its teardown) never shows in the next one's first reading.

#include "core/Perf.h"

namespace kelvarin::test {

class PerfCounting {
 public:
  PerfCounting() {
    set_perf_counting(true);
    perf_take_counters();
  }
  ~PerfCounting() {
    set_perf_counting(false);
    perf_take_counters();
  }
  PerfCounting(const PerfCounting&) = delete;
  PerfCounting& operator=(const PerfCounting&) = delete;
};

}  // namespace kelvarin::test
