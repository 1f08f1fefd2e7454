/*
 * Counts events and durations in relaxed atomics and turns them into log lines. Code adds through
 * perf_add() or a PerfTimer while the enabled flag is set; the reporter thread started by
 * perf_init() empties the counters every two seconds and logs rates and averages. Start-up marks
 * go a separate way: they check the environment on each call and do not need perf_init().
 */
#include "core/Perf.h"

#include "core/Log.h"
#include "core/Utf8.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace kelvarin {

namespace {

std::atomic<bool> g_enabled{false};
std::array<std::atomic<uint64_t>, kPerfCounterCount> g_counters{};

std::chrono::steady_clock::time_point start_instant() {
  static const auto start = std::chrono::steady_clock::now();
  return start;
}

// The lines go to the log as information (category "perf"): they are printed only when asked for.
void write_err(const std::string& line) { log_info("perf", line); }

// Sleeps first, so each line covers about two seconds of counts, the span perf_report_line()
// assumes.
void report_forever() {
  for (;;) {
    std::this_thread::sleep_for(std::chrono::seconds(2));
    write_err(perf_report_line(perf_take_counters()));
  }
}

// With no events the average is 0 rather than a division by zero; 30000 microseconds over 120
// events give 0.25 ms.
double average_ms(uint64_t micros, uint64_t count) {
  return count == 0 ? 0.0 : static_cast<double>(micros) / static_cast<double>(count) / 1000.0;
}

}  // namespace

bool perf_enabled() { return g_enabled.load(std::memory_order_relaxed); }

void perf_init() {
  const char* value = std::getenv("KELVARIN_PERF");
  if (value == nullptr || !is_valid_utf8(value)) return;
  // A call that finds the flag already set, by an earlier call or by set_perf_counting(true),
  // starts no reporter.
  if (g_enabled.exchange(true)) return;
  std::thread(report_forever).detach();  // a thread that cannot start throws and ends the process
}

void set_perf_counting(bool on) { g_enabled.store(on, std::memory_order_relaxed); }

void perf_mark(std::string_view label) {
  const auto start = start_instant();
  if (std::getenv("KELVARIN_PERF") == nullptr) return;
  auto elapsed = std::chrono::steady_clock::now() - start;
  double ms = std::max(0.0, std::chrono::duration<double, std::milli>(elapsed).count());
  write_err(perf_mark_line(ms, label));
}

void perf_add(PerfCounter counter, uint64_t amount) {
  if (!perf_enabled()) return;
  g_counters[static_cast<size_t>(counter)].fetch_add(amount, std::memory_order_relaxed);
}

std::array<uint64_t, kPerfCounterCount> perf_take_counters() {
  std::array<uint64_t, kPerfCounterCount> out{};
  // Read and reset are one step, so an add from another thread lands in this period or the next
  // and is not lost.
  for (size_t i = 0; i < kPerfCounterCount; ++i) out[i] = g_counters[i].exchange(0, std::memory_order_relaxed);
  return out;
}

PerfTimer::PerfTimer(PerfCounter micros)
    : m_counter(micros),
      m_on(perf_enabled()),
      m_start(m_on ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point()) {}

PerfTimer::~PerfTimer() {
  // Without this, a timer made while counting was off would add the time since the clock's epoch
  // if counting came on before its end.
  if (!m_on) return;
  const auto elapsed = std::chrono::steady_clock::now() - m_start;
  perf_add(m_counter, static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count()));
}

std::string perf_mark_line(double elapsed_ms, std::string_view label) {
  return fmt::format("[startup] {:6.1f} ms  {}\n", elapsed_ms, label);
}

std::string perf_report_line(const std::array<uint64_t, kPerfCounterCount>& c) {
  auto at = [&](PerfCounter k) { return c[static_cast<size_t>(k)]; };
  // Halved because the counts span two seconds: 120 frames read as 60.0 per second.
  auto rate = [&](PerfCounter k) { return static_cast<double>(at(k)) * 0.5; };
  return fmt::format(
      "[perf] mpv {:.1f} fps ({:.2f} ms/render) | ui frames {:.1f}/s ({:.2f} ms/handle) | player renders {:.1f}/s | "
      "app renders {:.1f}/s | page renders {:.1f}/s\n",
      rate(PerfCounter::MpvFrames), average_ms(at(PerfCounter::MpvRenderMicros), at(PerfCounter::MpvFrames)),
      rate(PerfCounter::UiFrames), average_ms(at(PerfCounter::UiHandleMicros), at(PerfCounter::UiFrames)),
      rate(PerfCounter::PlayerRenders), rate(PerfCounter::AppRenders), rate(PerfCounter::PageRenders));
}

}  // namespace kelvarin
