#pragma once
// Start-up timing marks and the diagnostics counters, on request only.
//
// With KELVARIN_PERF in the environment (any value, also empty), perf_mark() prints
// "[startup]   12.5 ms  label" lines to the error stream, measured from the first mark. perf_init()
// turns the counters on (when the value is valid UTF-8) and starts a thread that prints their rates
// every two seconds. Without it nothing is printed and nothing is counted.
//
// Thread safety: every function may be called from any thread. The counters are lock-free.

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace kelvarin {

enum class PerfCounter {
  MpvFrames,        // frames rendered by the player engine's render thread
  MpvRenderMicros,  // the time those renders took
  UiFrames,         // passes of the player's engine-event handling on the UI thread
  UiHandleMicros,   // the time those passes took
  PlayerRenders,    // renders of the player view
  AppRenders,       // renders of the main window's root view
  PageRenders,      // renders of the watch page
};
inline constexpr size_t kPerfCounterCount = 7;

// Whether the diagnostics are on. Set once by perf_init(), before other threads read it.
bool perf_enabled();

// Reads KELVARIN_PERF: when present and valid UTF-8, turns the diagnostics on and starts the
// reporter thread. Called once, by start-up.
void perf_init();

// Turns counting on or off without the reporter (tests and benchmarks read the counters themselves).
void set_perf_counting(bool on);

// Prints one timing line when KELVARIN_PERF is present (read anew each time). The first call fixes
// the start instant, whether it prints or not.
void perf_mark(std::string_view label);

// Adds to a counter while the diagnostics are on.
void perf_add(PerfCounter counter, uint64_t amount = 1);

// Takes each counter's value and sets it to zero.
std::array<uint64_t, kPerfCounterCount> perf_take_counters();

// Adds the microseconds from its making to its end to a counter, when the diagnostics were on as it
// was made; also when the scope is left early.
class PerfTimer {
 public:
  explicit PerfTimer(PerfCounter micros);
  ~PerfTimer();
  PerfTimer(const PerfTimer&) = delete;
  PerfTimer& operator=(const PerfTimer&) = delete;

 private:
  PerfCounter m_counter;
  bool m_on;
  std::chrono::steady_clock::time_point m_start;
};

// One timing line: "[startup] " + milliseconds in six columns with one decimal + " ms  " + label + "\n".
std::string perf_mark_line(double elapsed_ms, std::string_view label);

// The reporter's line for counts taken over two seconds: rates per second and average times.
std::string perf_report_line(const std::array<uint64_t, kPerfCounterCount>& counts);

}  // namespace kelvarin
