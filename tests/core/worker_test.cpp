// The worker and timer seams: a job's value comes back through the executor, a throwing job brings
// nothing back, and timers fire in due order (virtual time and the real timer thread).
#include "core/Worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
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
