#pragma once
// Where blocking work runs, and delayed work waits: the two seams beside Executor through which
// plain-C++ owners (the player, the hover preview) run jobs off the UI thread and come back to it.
// The program's implementations are ThreadWorker (a fresh detached thread per job) and ThreadTimer
// (one timer thread that posts due tasks to an Executor); the UI kit may provide its own. Tests use
// ManualWorker and ManualTimer and decide when things happen.
//
// Thread safety: run() and post_after() may be called from any thread. A job runs on some worker
// thread; a timer task runs where its Executor runs tasks (the UI thread), or, for ManualTimer, on
// the thread that moves its time.

#include "core/Clock.h"
#include "core/Executor.h"
#include "core/Log.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace kelvarin {

class Worker {
 public:
  virtual ~Worker() = default;
  // Runs the job once, on a thread that is not the caller's. The job owns its inputs (values, never
  // UI objects). Nothing cancels it.
  virtual void run(std::function<void()> job) = 0;
};

class Timer {
 public:
  virtual ~Timer() = default;
  // Runs the task on the UI thread once `delay` has passed. Nothing cancels it: a task checks on
  // its own whether it still matters (a generation number, a weak handle).
  virtual void post_after(std::chrono::milliseconds delay, std::function<void()> task) = 0;
};

// One detached thread per job, as the worker helper does: no pool, no queue a slow job could hold
// up. When the system refuses a thread, the job is dropped with a line on the error stream.
class ThreadWorker final : public Worker {
 public:
  void run(std::function<void()> job) override;
};

// The process's ThreadWorker; never destroyed.
Worker& thread_worker();

// Waits until no job started by a ThreadWorker runs any more, at most `limit`; false when some still
// run then. For a test's end: a job that is still running posts its value to an executor the test
// is about to destroy.
bool wait_for_thread_worker_jobs(std::chrono::milliseconds limit);

// Runs `job` on the worker and hands its value to `apply` on the executor's thread. A job that
// throws ends without a result ("worker thread panicked" in the log) and `apply` is not
// called. `apply` decides on its own whether its owner still wants the value.
template <typename Job, typename Apply>
void run_on_worker(Worker& worker, Executor& ui, Job job, Apply apply) {
  worker.run([job = std::move(job), apply = std::move(apply), &ui]() mutable {
    using Value = decltype(job());
    std::shared_ptr<Value> value;
    try {
      value = std::make_shared<Value>(job());
    } catch (...) {
      log_error("worker", "worker thread panicked");
      return;
    }
    ui.post([apply = std::move(apply), value]() mutable { apply(std::move(*value)); });
  });
}

// Keeps jobs until the test runs them (on the test's thread, which then stands for the worker).
class ManualWorker final : public Worker {
 public:
  void run(std::function<void()> job) override {
    std::lock_guard lock(m_mutex);
    m_jobs.push_back(std::move(job));
  }
  // Runs the queued jobs, including jobs they queue; returns how many ran.
  size_t run_pending() {
    size_t ran = 0;
    for (;;) {
      std::function<void()> job;
      {
        std::lock_guard lock(m_mutex);
        if (m_jobs.empty()) return ran;
        job = std::move(m_jobs.front());
        m_jobs.pop_front();
      }
      job();
      ++ran;
    }
  }
  size_t pending() const {
    std::lock_guard lock(m_mutex);
    return m_jobs.size();
  }

 private:
  mutable std::mutex m_mutex;
  std::deque<std::function<void()>> m_jobs;
};

// One thread that waits for the earliest due task and posts it to the executor. The destructor
// ends the thread; tasks not yet due are dropped.
class ThreadTimer final : public Timer {
 public:
  explicit ThreadTimer(Executor& ui);
  ~ThreadTimer() override;
  ThreadTimer(const ThreadTimer&) = delete;
  ThreadTimer& operator=(const ThreadTimer&) = delete;

  void post_after(std::chrono::milliseconds delay, std::function<void()> task) override;

 private:
  void loop();

  Executor& m_ui;
  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::multimap<std::chrono::steady_clock::time_point, std::function<void()>> m_due;
  bool m_stopping = false;
  std::thread m_thread;
};

// Virtual time over a ManualClock: advance() moves the clock and runs, in due order, every task
// that has come due, on the calling thread.
class ManualTimer final : public Timer {
 public:
  explicit ManualTimer(ManualClock& clock) : m_clock(clock) {}

  void post_after(std::chrono::milliseconds delay, std::function<void()> task) override {
    std::lock_guard lock(m_mutex);
    m_due.emplace(m_clock.steady_now() + delay, std::move(task));
  }

  void advance(std::chrono::milliseconds d) {
    m_clock.advance(d);
    for (;;) {
      std::function<void()> task;
      {
        std::lock_guard lock(m_mutex);
        if (m_due.empty() || m_due.begin()->first > m_clock.steady_now()) return;
        task = std::move(m_due.begin()->second);
        m_due.erase(m_due.begin());
      }
      task();
    }
  }

  size_t pending() const {
    std::lock_guard lock(m_mutex);
    return m_due.size();
  }

 private:
  ManualClock& m_clock;
  mutable std::mutex m_mutex;
  std::multimap<std::chrono::steady_clock::time_point, std::function<void()>> m_due;
};

}  // namespace kelvarin
