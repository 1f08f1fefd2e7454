#pragma once
// The worker helper: the one way the interface runs blocking work (network, database, files, external
// programs). A job runs once on a worker thread; its value comes back through a one-shot hand-off and
// is applied on the UI thread by the executor it was given, if the entity that asked still exists.
//
//   run_on_worker(thread_worker(), executor, owner.weak(), [id] { return watch_next_job(id, {}); },
//                 [this](Result<WatchNext> r) { ... });
//
// - Plain jobs run on the process's pool (core's thread_worker()): at most 16 threads, the rest wait
//   in order, so a burst of requests never starts a thread each.
// - Jobs that many cards start at once (DeArrow branding, stream prefetch) go through a WorkerLane,
//   which bounds how many run at the same time and queues the rest in order.
// - A job that ends by an exception applies nothing; the fault "worker thread panicked" goes to the
//   fault handler (by default a line on the error stream).
// - A job that cannot start (the system gives no thread to run it) is an error of that job, "worker
//   thread could not start": its `apply` gets it when the value is a Result or Status, so the page
//   shows it as any failed load; otherwise the fault handler does.
// - The owner is a weak reference: a result that arrives after its page was released is dropped
//   without a word. Pages whose load can restart before its answer arrives number their requests
//   with a RequestCounter and ignore answers whose number is no longer current.
// - Jobs take copies of what they need (ids, texts, a settings snapshot), never interface objects.
//
// QObject owners use the overload in QtWorker.h, which posts to the interface's own executor.
//
// Thread safety: run_on_worker and WorkerLane::submit may be called from any thread; the apply and
// fault callbacks run on the executor's thread.

#include "core/Executor.h"
#include "core/Result.h"
#include "core/Worker.h"

#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>

namespace kelvarin::ui {

inline constexpr std::string_view kWorkerPanicked = "worker thread panicked";

using FaultHandler = std::function<void(const Error&)>;

// What the owner of a job holds: the job's weak copy expires when this goes.
class Lifetime {
 public:
  Lifetime() : m_token(std::make_shared<char>(0)) {}
  std::weak_ptr<const void> weak() const { return m_token; }

 private:
  std::shared_ptr<char> m_token;
};

// Numbers the loads of one page; only the answer to the latest load is current.
class RequestCounter {
 public:
  uint64_t start() { return ++m_value; }
  bool is_current(uint64_t request) const { return request == m_value; }
  uint64_t value() const { return m_value; }

 private:
  uint64_t m_value = 0;
};

// Runs at most `limit` jobs at once, each on a worker thread; the rest wait in order. Threads end
// when the queue is empty. A lane may be destroyed while its jobs still run: they finish first.
// Jobs reach the program's services, so whoever takes those down first calls cancel_and_wait().
class WorkerLane final : public Worker {
 public:
  explicit WorkerLane(size_t limit);
  WorkerLane(const WorkerLane&) = delete;
  WorkerLane& operator=(const WorkerLane&) = delete;

  // Queues the body, or starts a thread for it while fewer than `limit` run. False when that thread
  // could not be started (the body is then dropped).
  bool submit(std::function<void()> body);
  void run(std::function<void()> job) override { (void)submit(std::move(job)); }

  // Drops the bodies still waiting and returns once none runs; the lane takes new ones afterwards.
  // Not from a lane thread.
  void cancel_and_wait();

  size_t limit() const;
  // Bodies running now, and the most that ever ran at the same time (for tests and benchmarks).
  size_t running() const;
  size_t peak() const;

  struct State;

 private:
  std::shared_ptr<State> m_state;
};

// The lane of the jobs that cards start (branding lookups, stream prefetches): four at a time.
WorkerLane& card_lane();

// The default fault handler: one line on the error stream.
void report_worker_fault(const Error& fault);

namespace worker_detail {

// Where one job's outcome goes, once: its value to `apply` on the executor's thread while the owner
// lives, or a fault to the fault handler there. What it holds moves into the task it posts, so
// `apply` goes on the executor's thread too.
template <typename Value, typename Apply>
struct Outcome {
  Executor& executor;
  std::weak_ptr<const void> owner;
  Apply apply;
  FaultHandler on_fault;

  void deliver(std::shared_ptr<Value> value) {
    executor.post([owner = std::move(owner), apply = std::move(apply), value = std::move(value)]() mutable {
      if (owner.expired()) return;
      apply(std::move(*value));
    });
  }
  void fault(std::string_view text) {
    executor.post([on_fault = std::move(on_fault), fault = Error{std::string(text)}] {
      if (on_fault) on_fault(fault);
      else report_worker_fault(fault);
    });
  }
  // The job never started: a Result or Status hears it as the job's error, so its owner shows it
  // as any failure of its load; other values go to the fault handler.
  void not_started() {
    if constexpr (std::is_constructible_v<Value, Error>)
      deliver(std::make_shared<Value>(Error{std::string(kNoWorkerThread)}));
    else fault(kNoWorkerThread);
  }
};

template <typename Job, typename Apply>
auto outcome_of(Executor& executor, std::weak_ptr<const void> owner, Apply apply, FaultHandler on_fault) {
  using Value = std::invoke_result_t<Job&>;
  return std::make_shared<Outcome<Value, Apply>>(
      Outcome<Value, Apply>{executor, std::move(owner), std::move(apply), std::move(on_fault)});
}

template <typename Job, typename Out>
std::function<void()> make_body(Job job, std::shared_ptr<Out> outcome) {
  using Value = std::invoke_result_t<Job&>;
  return [job = std::move(job), outcome = std::move(outcome)]() mutable {
    std::shared_ptr<Value> value;
    try {
      value = std::make_shared<Value>(job());
    } catch (...) {
      value.reset();
    }
    if (value) outcome->deliver(std::move(value));
    else outcome->fault(kWorkerPanicked);
  };
}

}  // namespace worker_detail

// Runs job() on the worker (the process's pool, thread_worker()) and then apply(value) on the
// executor's thread while owner lives.
template <typename Job, typename Apply>
void run_on_worker(Worker& worker, Executor& executor, std::weak_ptr<const void> owner, Job job, Apply apply,
                   FaultHandler on_fault = {}) {
  auto outcome = worker_detail::outcome_of<Job>(executor, std::move(owner), std::move(apply), std::move(on_fault));
  if (!worker.try_run(worker_detail::make_body(std::move(job), outcome))) outcome->not_started();
}

// The same through a lane that bounds how many such jobs run at once.
template <typename Job, typename Apply>
void run_on_lane(WorkerLane& lane, Executor& executor, std::weak_ptr<const void> owner, Job job, Apply apply,
                 FaultHandler on_fault = {}) {
  auto outcome = worker_detail::outcome_of<Job>(executor, std::move(owner), std::move(apply), std::move(on_fault));
  if (!lane.submit(worker_detail::make_body(std::move(job), outcome))) outcome->not_started();
}

}  // namespace kelvarin::ui
