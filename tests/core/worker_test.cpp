// The worker and timer seams: a job's value comes back through the executor, a throwing job brings
// nothing back, the process's pool runs a burst of jobs on a bounded set of threads and a job it
// cannot start is an error its owner hears, and timers fire in due order (virtual time and the
// real timer thread).
#include "core/Worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace kelvarin {
namespace {

TEST(Worker, TheJobsValueIsAppliedOnTheExecutorNotOnTheWorker) {
  ManualWorker worker;
  ManualExecutor ui;
  std::vector<std::string> applied;
  run_on_worker(
      worker, ui, [] { return std::string("value"); }, [&](std::string v) { applied.push_back(v); });
  run_on_worker(
      worker, ui, []() -> int { throw std::runtime_error("boom"); }, [&](int) { applied.push_back("x"); });
  EXPECT_EQ(ui.pending(), 0u);
  EXPECT_EQ(worker.run_pending(), 2u);
  EXPECT_TRUE(applied.empty());
  EXPECT_EQ(ui.run_pending(), 1u);  // the throwing job posts nothing
  EXPECT_EQ(applied, std::vector<std::string>{"value"});
}

TEST(Worker, ThreadWorkerRunsOffTheCallingThread) {
  ManualExecutor ui;
  std::atomic<bool> other_thread{false};
  auto caller = std::this_thread::get_id();
  run_on_worker(
      thread_worker(), ui, [&] { return std::this_thread::get_id() != caller; }, [&](bool v) { other_thread = v; });
  while (ui.pending() == 0) std::this_thread::yield();
  ui.run_pending();
  EXPECT_TRUE(other_thread);
}

// A test's end waits for the jobs that still run (they post to its executor), counting the job's
// post too, and the job's captures: once the wait is over, the value is in the executor and what the
// job held is let go.
TEST(Worker, TheEndOfRunningJobsCanBeAwaited) {
  ManualExecutor ui;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  // Letting go takes a while, so a count that ends before the captures go is seen.
  auto let_go = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<int> held(new int(0), [let_go](int* p) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    delete p;
    *let_go = true;
  });
  run_on_worker(
      thread_worker(), ui,
      [released, held = std::move(held)] {
        released.wait();
        return 1;
      },
      [](int) {});
  EXPECT_FALSE(wait_for_thread_worker_jobs(std::chrono::milliseconds(0)));
  release.set_value();
  EXPECT_TRUE(wait_for_thread_worker_jobs(std::chrono::seconds(30)));
  EXPECT_EQ(ui.pending(), 1u);
  EXPECT_TRUE(*let_go);
}

// The threads of this process now (the kernel's count).
size_t process_threads() {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.starts_with("Threads:")) return std::stoul(line.substr(8));
  return 0;
}

// Jobs that wait until the test opens the gate; the most that ran at once, and their threads.
struct Gate {
  std::mutex mutex;
  std::condition_variable changed;
  bool open = false;
  size_t running = 0, ran = 0, most = 0;
  std::set<std::thread::id> threads;

  std::function<void()> job() {
    return [this] {
      std::unique_lock lock(mutex);
      ++running;
      most = std::max(most, running);
      threads.insert(std::this_thread::get_id());
      changed.notify_all();
      changed.wait(lock, [&] { return open; });
      --running;
      ++ran;
      changed.notify_all();
    };
  }
  bool wait_running(size_t n) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(60), [&] { return running >= n; });
  }
  void release() {
    std::lock_guard lock(mutex);
    open = true;
    changed.notify_all();
  }
};

// Regression: every job had a thread of its own, so a burst of requests (a flood of hand-offs, a
// slow network) took the process to thousands of threads until the system refused more. A burst of
// five thousand jobs that all wait now runs on the pool's sixteen threads, the rest in turn.
TEST(ThreadPool, ABurstOfJobsRunsOnAtMostSixteenThreads) {
  // One job first: whatever the runtime starts beside the first thread (a sanitizer's own) is
  // counted before.
  thread_worker().run([] {});
  ASSERT_TRUE(wait_for_thread_worker_jobs(std::chrono::seconds(30)));
  const size_t before = process_threads();
  Gate gate;
  constexpr size_t kJobs = 5000;
  for (size_t i = 0; i < kJobs; ++i) thread_worker().run(gate.job());
  ASSERT_TRUE(gate.wait_running(kThreadWorkerLimit));
  EXPECT_LE(process_threads(), before + kThreadWorkerLimit);
  gate.release();
  ASSERT_TRUE(wait_for_thread_worker_jobs(std::chrono::seconds(60)));
  EXPECT_EQ(gate.ran, kJobs);
  EXPECT_EQ(gate.most, kThreadWorkerLimit);
  EXPECT_LE(gate.threads.size(), kThreadWorkerLimit);
  EXPECT_LE(process_threads(), before + kThreadWorkerLimit);
}

// Regression: when the system refused a thread, the job was dropped with a line in the log and its
// owner waited for ever (a spinner that never ended). A job that no thread can run is refused, and
// an owner waiting for a Result or a Status hears "worker thread could not start"; while a thread
// runs, a job whose own thread was refused waits for it instead.
TEST(ThreadPool, AJobNoThreadCanRunIsAnErrorItsOwnerHears) {
  ManualExecutor ui;
  {
    ThreadPool refusing(4, [](std::function<void()>) { return false; });
    bool ran = false;
    EXPECT_FALSE(refusing.try_run([&] { ran = true; }));
    EXPECT_FALSE(ran);
    EXPECT_EQ(refusing.jobs(), 0u);

    std::vector<std::string> heard;
    run_on_worker(
        refusing, ui, [] { return Result<int>(1); },
        [&](Result<int> r) { heard.push_back(r.ok() ? "value" : r.error().to_string()); });
    run_on_worker(
        refusing, ui, [] { return ok_status(); },
        [&](Status s) { heard.push_back(s.ok() ? "done" : s.error().to_string()); });
    run_on_worker(
        refusing, ui, [] { return 7; }, [&](int) { heard.push_back("a plain value"); });
    ui.run_pending();
    EXPECT_EQ(heard, (std::vector<std::string>{"worker thread could not start", "worker thread could not start"}));
  }

  // One thread, then the system refuses more: the second job waits for the first one's thread.
  std::atomic<int> started{0};
  ThreadPool one(4, [&](std::function<void()> body) {
    if (started.fetch_add(1) > 0) return false;
    std::thread(std::move(body)).detach();
    return true;
  });
  Gate gate;
  EXPECT_TRUE(one.try_run(gate.job()));
  ASSERT_TRUE(gate.wait_running(1));
  EXPECT_TRUE(one.try_run(gate.job()));
  EXPECT_EQ(one.jobs(), 2u);
  gate.release();
  EXPECT_TRUE(one.wait_for_jobs(std::chrono::seconds(60)));
  EXPECT_EQ(gate.ran, 2u);
  EXPECT_EQ(gate.most, 1u);
  EXPECT_EQ(one.threads(), 1u);
}

TEST(Timer, ManualTimeRunsWhatCameDueInDueOrder) {
  ManualClock clock;
  ManualTimer timer(clock);
  std::string order;
  timer.post_after(std::chrono::milliseconds(650), [&] { order += "b"; });
  timer.post_after(std::chrono::milliseconds(20'000), [&] { order += "c"; });
  timer.post_after(std::chrono::milliseconds(100), [&] { order += "a"; });
  timer.advance(std::chrono::milliseconds(649));
  EXPECT_EQ(order, "a");
  timer.advance(std::chrono::milliseconds(1));
  EXPECT_EQ(order, "ab");
  timer.advance(std::chrono::milliseconds(30'000));
  EXPECT_EQ(order, "abc");
}

TEST(Timer, TheTimerThreadPostsToTheExecutorInDueOrder) {
  ManualExecutor ui;
  std::string order;
  {
    ThreadTimer timer(ui);
    timer.post_after(std::chrono::milliseconds(30), [&] { order += "b"; });
    timer.post_after(std::chrono::milliseconds(1), [&] { order += "a"; });
    timer.post_after(std::chrono::hours(1), [&] { order += "never"; });
    while (ui.pending() < 2) std::this_thread::yield();
  }
  ui.run_pending();
  EXPECT_EQ(order, "ab");
}

}  // namespace
}  // namespace kelvarin
