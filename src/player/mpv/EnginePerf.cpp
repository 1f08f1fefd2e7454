/*
 * Keeps one process-wide set of playback counters and drains it by exchange, so an increment made
 * during a drain lands in exactly one snapshot.
 */
#include "player/mpv/EnginePerf.h"

#include "core/Log.h"

namespace kelvarin::player {

namespace {
std::atomic<int>& perf_override() {
  static std::atomic<int> value{-1};  // -1: follow KELVARIN_PERF
  return value;
}
}  // namespace

EnginePerf& engine_perf() {
  // Never freed, so a thread still counting during exit touches live memory.
  static EnginePerf* perf = new EnginePerf();
  return *perf;
}

bool engine_perf_on() {
  int forced = perf_override().load(std::memory_order_relaxed);
  return forced >= 0 ? forced == 1 : log_enabled(LogLevel::Debug);
}

void set_engine_perf_on(bool on) { perf_override() = on ? 1 : 0; }

EnginePerfSnapshot take_engine_perf() {
  auto& p = engine_perf();
  return {p.renders.exchange(0), p.render_us.exchange(0), p.copy_us.exchange(0), p.frames_handled.exchange(0),
          p.handling_us.exchange(0)};
}

}  // namespace kelvarin::player
