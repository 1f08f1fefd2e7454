/*
 * Drops disabled records, then hands the rest to one process-wide sink under a mutex. The debug
 * flag starts undecided and is settled from the environment at the first debug query, unless
 * set_debug_logging() came first. Scoped sinks swap the same slot under that mutex, so a swap
 * waits for a running sink call to finish.
 */
#include "core/Log.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace kelvarin {

namespace {

// -1: not read yet; 0 off; 1 on.
std::atomic<int> g_debug{-1};

struct SinkSlot {
  std::mutex mutex;  // held while the sink runs, so records never interleave
  LogSink sink = write_log_to_stderr;
};

SinkSlot& sink_slot() {
  static auto* slot = new SinkSlot();  // never destroyed: threads may log after main() returns
  return *slot;
}

}  // namespace

bool log_enabled(LogLevel level) {
  if (level != LogLevel::Debug) return true;
  int on = g_debug.load(std::memory_order_relaxed);
  if (on < 0) {
    int from_environment = std::getenv("KELVARIN_PERF") != nullptr ? 1 : 0;
    // Replaces only -1, so a set_debug_logging() call racing with this one keeps its value; the
    // reload below picks up whichever won.
    g_debug.compare_exchange_strong(on, from_environment);
    on = g_debug.load(std::memory_order_relaxed);
  }
  return on == 1;
}

void set_debug_logging(bool on) { g_debug.store(on ? 1 : 0, std::memory_order_relaxed); }

void write_log(LogLevel level, std::string_view category, std::string_view message) {
  if (!log_enabled(level)) return;
  if (message.ends_with('\n')) message.remove_suffix(1);
  SinkSlot& slot = sink_slot();
  std::lock_guard lock(slot.mutex);
  if (slot.sink) slot.sink(LogRecord{level, category, message});
}

void write_log_to_stderr(const LogRecord& record) {
  std::fwrite(record.message.data(), 1, record.message.size(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

ScopedLogSink::ScopedLogSink(LogSink sink) {
  SinkSlot& slot = sink_slot();
  std::lock_guard lock(slot.mutex);
  m_previous = std::exchange(slot.sink, std::move(sink));
}

// Restores what the constructor found, so nested objects must end in reverse order.
ScopedLogSink::~ScopedLogSink() {
  SinkSlot& slot = sink_slot();
  std::lock_guard lock(slot.mutex);
  slot.sink = std::move(m_previous);
}

}  // namespace kelvarin
