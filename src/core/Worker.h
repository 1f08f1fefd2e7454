#pragma once
// Where blocking work runs, and delayed work waits: the two seams beside Executor through which
// plain-C++ owners (the player, the hover preview) run jobs off the UI thread and come back to it.
// The program's implementations are ThreadPool (a bounded set of worker threads with a queue) and
// ThreadTimer (one timer thread that posts due tasks to an Executor); the UI kit may provide its
// own. Tests use ManualWorker and ManualTimer and decide when things happen.
//
// Thread safety: run(), try_run() and post_after() may be called from any thread. A job runs on
// some worker thread; a timer task runs where its Executor runs tasks (the UI thread), or, for
// ManualTimer, on the thread that moves its time.

#include "core/Clock.h"
#include "core/Executor.h"
#include "core/Log.h"
#include "core/Result.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <utility>

namespace kelvarin {

class Worker {
 public:
  virtual ~Worker() = default;
  // Runs the job once, on a thread that is not the caller's. The job owns its inputs (values, never
  // UI objects). Nothing cancels it.
  virtual void run(std::function<void()> job) = 0;
  // The same, saying whether the job was taken: false when no thread could be had for it (the
  // system refused to start one), and the job is then dropped unrun.
  virtual bool try_run(std::function<void()> job) {
    run(std::move(job));
    return true;
  }
};

class Timer {
 public:
  virtual ~Timer() = default;
  // Runs the task on the UI thread once `delay` has passed. Nothing cancels it: a task checks on
  // its own whether it still matters (a generation number, a weak handle).
  virtual void post_after(std::chrono::milliseconds delay, std::function<void()> task) = 0;
};

// At most `limit` worker threads, each started when a job finds every running one busy and kept
// waiting for the next job afterwards; jobs beyond that wait in order. When the system refuses a
// thread while others run, the job waits for them; when none runs, the job is refused.
class ThreadPool final : public Worker {
 public:
  // Starts a detached thread running the body; false when the system refused it. Tests give one
  // that refuses.
  using ThreadStarter = std::function<bool(std::function<void()> body)>;

  explicit ThreadPool(size_t limit, ThreadStarter start = {});
  // The jobs still queued run first; then its threads end.
  ~ThreadPool() override;
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  void run(std::function<void()> job) override;
  bool try_run(std::function<void()> job) override;

  size_t limit() const;
  // Threads started so far (running or waiting for a job), and jobs queued or running now.
  size_t threads() const;
  size_t jobs() const;
  // Waits until no job is queued or runs, at most `limit`; false when some still do then.
  bool wait_for_jobs(std::chrono::milliseconds limit);

  struct State;

 private:
  std::shared_ptr<State> m_state;
};

// The process's pool of worker threads for the interface's and the core's jobs (page loads,
// look-ups, the player's stream resolution, a sign-in, a download of a tool): at most 16 threads,
// so a burst of requests queues instead of starting a thread each. The jobs that run for long (a
// sign-in waiting for the user, a tool download, a feed refresh) are each one at a time, so they
// never hold more than a few of the threads. Never destroyed.
Worker& thread_worker();
inline constexpr size_t kThreadWorkerLimit = 16;

// Waits until no job given to the process's pool is queued or runs any more, at most `limit`;
// false when some still do then. For a test's end: a job that is still running posts its value to
// an executor the test is about to destroy.
bool wait_for_thread_worker_jobs(std::chrono::milliseconds limit);

inline constexpr std::string_view kNoWorkerThread = "worker thread could not start";

namespace worker_detail {
// What a job that could not be run gives its owner: an error, when its value can carry one.
template <typename Value>
constexpr bool carries_error = std::is_constructible_v<Value, Error>;
}  // namespace worker_detail

// Runs `job` on the worker and hands its value to `apply` on the executor's thread. A job that
// throws ends without a result ("worker thread panicked" in the log) and `apply` is not
// called. A job the worker refuses (no thread to be had) hands `apply` the error "worker thread
// could not start" when its value is a Result or Status, so its owner stops waiting; other values
// only leave the line in the log. `apply` decides on its own whether its owner still wants the
// value.
template <typename Job, typename Apply>
void run_on_worker(Worker& worker, Executor& ui, Job job, Apply apply) {
  using Value = decltype(job());
  // Shared by the job and the refusal below; whichever posts moves `apply` into its task, so it
  // goes on the executor's thread.
  auto held = std::make_shared<Apply>(std::move(apply));
  const bool taken = worker.try_run([job = std::move(job), held, &ui]() mutable {
    std::shared_ptr<Value> value;
    try {
      value = std::make_shared<Value>(job());
    } catch (...) {
      log_error("worker", "worker thread panicked");
      return;
    }
    ui.post([apply = std::move(*held), value]() mutable { apply(std::move(*value)); });
  });
  if (taken) return;
  log_error("worker", std::string(kNoWorkerThread));
  if constexpr (worker_detail::carries_error<Value>)
    ui.post([apply = std::move(*held)]() mutable { apply(Value(Error(std::string(kNoWorkerThread)))); });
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
