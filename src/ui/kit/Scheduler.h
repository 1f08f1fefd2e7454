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
#include <functional>
#include <utility>

namespace kelvarin::ui {

class Scheduler : public Executor, public Timer {};

// Virtual time: tasks run only from advance() or run_pending(), on the caller's thread, in due
// order (a posted task is due at once).
class ManualScheduler final : public Scheduler {
 public:
  explicit ManualScheduler(ManualClock& clock) : m_timer(clock) {}

  void post(std::function<void()> task) override { m_timer.post_after(std::chrono::milliseconds(0), std::move(task)); }
  void post_after(std::chrono::milliseconds delay, std::function<void()> task) override {
    m_timer.post_after(delay < std::chrono::milliseconds(0) ? std::chrono::milliseconds(0) : delay, std::move(task));
  }

  // Runs every task that is due now, including those that become due because of the tasks it runs.
  void run_pending() { m_timer.advance(std::chrono::milliseconds(0)); }
  // Moves the clock forward and runs what came due.
  void advance(std::chrono::milliseconds by) { m_timer.advance(by); }
  size_t pending() const { return m_timer.pending(); }

 private:
  ManualTimer m_timer;
};

}  // namespace kelvarin::ui
