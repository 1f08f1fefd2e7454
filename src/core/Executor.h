#pragma once
// Where deferred work runs. The interface posts to its UI thread's event loop; the player and the
// pages post results back through it, and tests drain a ManualExecutor by hand.
//
// Thread safety: post() may be called from any thread. A posted task runs on the executor's own
// thread (or, for ManualExecutor, on the thread that calls run_pending), in the order posted.

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <utility>

namespace kelvarin {

class Executor {
 public:
  virtual ~Executor() = default;
  virtual void post(std::function<void()> task) = 0;
};

// Keeps posted tasks until the owner runs them: virtual time for tests.
class ManualExecutor final : public Executor {
 public:
  void post(std::function<void()> task) override {
    std::lock_guard lock(m_mutex);
    m_tasks.push_back(std::move(task));
  }

  // Runs what is queued, including tasks posted by the tasks it runs; returns how many ran.
  std::size_t run_pending() {
    std::size_t ran = 0;
    for (;;) {
      std::function<void()> task;
      {
        std::lock_guard lock(m_mutex);
        if (m_tasks.empty()) return ran;
        task = std::move(m_tasks.front());
        m_tasks.pop_front();
      }
      task();
      ++ran;
    }
  }

  std::size_t pending() const {
    std::lock_guard lock(m_mutex);
    return m_tasks.size();
  }

 private:
  mutable std::mutex m_mutex;
  std::deque<std::function<void()>> m_tasks;
};

}  // namespace kelvarin
