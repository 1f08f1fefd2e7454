#pragma once
// The UI thread's two seams in one: Executor (post now) and Timer (post after a delay), both running
// tasks on the UI thread. The interface's QtExecutor implements it with Qt's event loop and timers;
// tests use ManualScheduler, which runs nothing until they move its virtual clock, and in which a
// posted task and a due timer task run in one order.
//
// Thread safety: post() may be called from any thread; post_after() too. ManualScheduler's advance()
// and run_pending() belong to the test's thread.

#include "core/Clock.h"
#include "core/Executor.h"
#include "core/Worker.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <utility>

namespace kelvarin::ui {

class Scheduler : public Executor, public Timer {};

// Virtual time: tasks run only from advance() or run_pending(), on the caller's thread.
class ManualScheduler final : public Scheduler {
 public:
  explicit ManualScheduler(ManualClock& clock) : m_clock(clock) {}

  void post(std::function<void()> task) override { post_after(std::chrono::milliseconds(0), std::move(task)); }

  void post_after(std::chrono::milliseconds delay, std::function<void()> task) override {
    std::lock_guard lock(m_mutex);
    auto due = m_clock.steady_now() + (delay.count() < 0 ? std::chrono::milliseconds(0) : delay);
    m_tasks.emplace(std::make_pair(due, m_sequence++), std::move(task));
  }

  // Runs every task that is due now, including those that become due because of the tasks it runs.
  size_t run_pending() {
    size_t ran = 0;
    for (;;) {
      std::function<void()> task;
      {
        std::lock_guard lock(m_mutex);
        if (m_tasks.empty() || m_tasks.begin()->first.first > m_clock.steady_now()) return ran;
        task = std::move(m_tasks.begin()->second);
        m_tasks.erase(m_tasks.begin());
      }
      task();
      ++ran;
    }
  }

  // Moves the clock forward in steps, running each task at its own due time (in order).
  size_t advance(std::chrono::milliseconds by) {
    auto end = m_clock.steady_now() + by;
    size_t ran = run_pending();
    for (;;) {
      std::chrono::steady_clock::time_point next;
      {
        std::lock_guard lock(m_mutex);
        if (m_tasks.empty() || m_tasks.begin()->first.first > end) break;
        next = m_tasks.begin()->first.first;
      }
      if (next > m_clock.steady_now())
        m_clock.advance(std::chrono::duration_cast<std::chrono::milliseconds>(next - m_clock.steady_now()));
      ran += run_pending();
    }
    if (end > m_clock.steady_now())
      m_clock.advance(std::chrono::duration_cast<std::chrono::milliseconds>(end - m_clock.steady_now()));
    return ran;
  }

  size_t pending() const {
    std::lock_guard lock(m_mutex);
    return m_tasks.size();
  }

 private:
  ManualClock& m_clock;
  mutable std::mutex m_mutex;
  std::map<std::pair<std::chrono::steady_clock::time_point, uint64_t>, std::function<void()>> m_tasks;
  uint64_t m_sequence = 0;
};

}  // namespace kelvarin::ui
