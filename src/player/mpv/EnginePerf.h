#pragma once
// The playback counters behind the "[perf] mpv " line: kept only while KELVARIN_PERF is set, and
// swapped with zero by the start-up code's reporter every two seconds.
//
// Thread safety: atomics; any thread.

#include <atomic>
#include <chrono>
#include <cstdint>

namespace kelvarin::player {

struct EnginePerf {
  std::atomic<uint64_t> renders{0};         // mpv_render_context_render calls
  std::atomic<uint64_t> render_us{0};       // their time
  std::atomic<uint64_t> copy_us{0};         // the time of turning a render into a published frame
  std::atomic<uint64_t> frames_handled{0};  // FrameReady events handled by the player
  std::atomic<uint64_t> handling_us{0};     // their time
};

struct EnginePerfSnapshot {
  uint64_t renders = 0, render_us = 0, copy_us = 0, frames_handled = 0, handling_us = 0;
};

// The process's counters (never destroyed).
EnginePerf& engine_perf();

// Whether the counters are kept (KELVARIN_PERF is set).
bool engine_perf_on();

// Turns counting on or off for this process (benchmarks and tests).
void set_engine_perf_on(bool on);

// The counters since the last call, each swapped with zero.
EnginePerfSnapshot take_engine_perf();

// Adds the time since its start to a counter when it ends, also when the scope is left early.
class PerfScope {
 public:
  explicit PerfScope(std::atomic<uint64_t>& total)
      : m_total(engine_perf_on() ? &total : nullptr), m_start(std::chrono::steady_clock::now()) {}
  ~PerfScope() {
    if (m_total)
      m_total->fetch_add(static_cast<uint64_t>(
          std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - m_start).count()));
  }
  PerfScope(const PerfScope&) = delete;
  PerfScope& operator=(const PerfScope&) = delete;

 private:
  std::atomic<uint64_t>* m_total;
  std::chrono::steady_clock::time_point m_start;
};

}  // namespace kelvarin::player
