#pragma once
// An engine's event channel drained by hand on the test thread, with the events kept in order.

#include "core/Executor.h"
#include "player/mpv/Engine.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace kelvarin::test {

struct EventLog {
  ManualExecutor ui;
  std::vector<player::EngineEvent> events;
  size_t batches = 0;
  std::shared_ptr<player::EngineEventChannel> channel =
      player::EngineEventChannel::create(ui, [this](player::EngineEventChannel::Batch batch) {
        ++batches;
        for (auto& e : batch) events.push_back(std::move(e));
      });

  ~EventLog() { channel->close(); }

  // Drains the channel until `done` holds; false when it still does not after `limit`.
  bool wait_for(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(30)) {
    auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
      ui.run_pending();
      if (done()) return true;
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

  template <typename T>
  size_t count() const {
    size_t n = 0;
    for (const auto& e : events) n += std::holds_alternative<T>(e);
    return n;
  }
  template <typename T>
  const T* last() const {
    for (auto it = events.rbegin(); it != events.rend(); ++it)
      if (auto* v = std::get_if<T>(&*it)) return v;
    return nullptr;
  }
  // The last value of an observed property.
  const player::MpvValue* property(std::string_view name) const {
    for (auto it = events.rbegin(); it != events.rend(); ++it)
      if (auto* p = std::get_if<player::PropertyChange>(&*it); p && p->name == name) return &p->value;
    return nullptr;
  }
  std::optional<double> number(std::string_view name) const {
    auto* v = property(name);
    if (!v || !std::holds_alternative<double>(*v)) return std::nullopt;
    return std::get<double>(*v);
  }
};

// Options of a muted test engine that renders in software.
inline player::EngineOptions test_engine_options() {
  return {{"vo", "libmpv"}, {"ao", "null"}, {"hwdec", "no"},      {"keep-open", "yes"},
          {"idle", "yes"},  {"ytdl", "no"}, {"terminal", "no"},   {"input-default-bindings", "no"},
          {"osc", "no"},    {"sub-auto", "no"}, {"osd-level", "0"}};
}

// Threads of this process now (Linux). The first call starts and joins a thread beforehand, so a
// helper thread that a runtime starts along with the process's first new thread (ThreadSanitizer
// has one) is already in every baseline.
inline size_t process_thread_count() {
  static const bool warmed = [] {
    std::thread([] {}).join();
    return true;
  }();
  (void)warmed;
  size_t n = 0;
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator("/proc/self/task")) ++n;
  return n;
}

// Whether the process is back to at most `baseline` threads; the library's own helper threads may
// take a moment to finish after its instance is gone.
inline bool threads_back_to(size_t baseline, std::chrono::seconds limit = std::chrono::seconds(10)) {
  auto until = std::chrono::steady_clock::now() + limit;
  while (process_thread_count() > baseline) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace kelvarin::test
