// Start-up timing lines and the diagnostics report, as printed.
#include "core/Perf.h"

#include <gtest/gtest.h>

namespace kelvarin {
namespace {

// The number has one decimal and a minimum width of six: 12.5 gets two padding spaces, 0.04 rounds
// to 0.0, and 123456.7 widens the column instead of being cut.
TEST(Perf, MarkLinesRightAlignTheMillisecondsInSixColumns) {
  const std::pair<double, const char*> cases[] = {
      {12.5, "[startup]   12.5 ms  store\n"},       {0.0, "[startup]    0.0 ms  store\n"},
      {0.04, "[startup]    0.0 ms  store\n"},       {1234.56, "[startup] 1234.6 ms  store\n"},
      {123456.7, "[startup] 123456.7 ms  store\n"},
  };
  for (const auto& [ms, line] : cases) EXPECT_EQ(perf_mark_line(ms, "store"), line) << ms;
}

// All-zero counts must print 0.00 averages, not the result of dividing by zero.
TEST(Perf, ReportGivesRatesOverTwoSecondsAndAverageTimes) {
  std::array<uint64_t, kPerfCounterCount> counts{};
  EXPECT_EQ(perf_report_line(counts),
            "[perf] mpv 0.0 fps (0.00 ms/render) | ui frames 0.0/s (0.00 ms/handle) | player renders 0.0/s | "
            "app renders 0.0/s | page renders 0.0/s\n");
  // Counts are halved for the rate: 120 gives 60.0. Times are in microseconds and divided by their
  // own count: 600'000 / 120 = 5000, printed as 5.00 ms, and 30'500 / 61 = 500, printed as 0.50.
  counts = {120, 600'000, 61, 30'500, 7, 3, 1};
  EXPECT_EQ(perf_report_line(counts),
            "[perf] mpv 60.0 fps (5.00 ms/render) | ui frames 30.5/s (0.50 ms/handle) | player renders 3.5/s | "
            "app renders 1.5/s | page renders 0.5/s\n");
}

TEST(Perf, NothingIsCountedWhileTheDiagnosticsAreOff) {
  ASSERT_FALSE(perf_enabled());
  perf_add(PerfCounter::AppRenders, 5);
  EXPECT_EQ(perf_take_counters()[static_cast<size_t>(PerfCounter::AppRenders)], 0u);
}

}  // namespace
}  // namespace kelvarin
