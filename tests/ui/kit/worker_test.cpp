// The worker helper: results applied on the UI side, dropped for gone owners and stale requests,
// faults reported, and card jobs bounded by their lane.
#include "UiHarness.h"

#include "ui/kit/QtExecutor.h"
#include "ui/kit/QtWorker.h"
#include "ui/kit/Worker.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

namespace kelvarin::ui {
namespace {

using namespace std::chrono_literals;

struct Env {
  ManualClock clock;
  ManualScheduler scheduler{clock};
  // Runs posted results until `done` holds (worker threads are real; bounded wait, no timing check).
  bool wait(const std::function<bool()>& done) {
    for (int i = 0; i < 20000 && !done(); ++i) {
      scheduler.run_pending();
      std::this_thread::sleep_for(1ms);
    }
    return done();
  }
  // Waits until `done` holds and a task is queued, without running what is queued.
  bool wait_for_post(const std::function<bool()>& done) {
    for (int i = 0; i < 20000 && !(done() && scheduler.pending() > 0); ++i) std::this_thread::sleep_for(1ms);
    return done() && scheduler.pending() > 0;
  }
};

TEST(Worker, AppliesTheValueOnTheSchedulersThreadOnly) {
  Env env;
  Lifetime owner;
  const auto caller = std::this_thread::get_id();
  std::atomic<bool> job_ran{false};
  std::thread::id applied_on;
  int value = 0;
  run_on_worker(
      thread_worker(), env.scheduler, owner.weak(),
      [&] {
        job_ran = true;
        return Result<int>(42);
      },
      [&](Result<int> r) {
        applied_on = std::this_thread::get_id();
        value = *r;
      });
  ASSERT_TRUE(env.wait([&] { return value != 0; }));
  EXPECT_TRUE(job_ran);
  EXPECT_EQ(value, 42);
  EXPECT_EQ(applied_on, caller);
}

TEST(Worker, ResultForAReleasedOwnerIsDroppedSilently) {
  Env env;
  auto owner = std::make_unique<Lifetime>();
  std::atomic<bool> finished{false};
  bool applied = false, faulted = false;
  std::mutex m;
  std::condition_variable cv;
  bool go = false;
  run_on_worker(
      thread_worker(), env.scheduler, owner->weak(),
      [&] {
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return go; });
        finished = true;
        return 1;
      },
      [&](int) { applied = true; }, [&](const Error&) { faulted = true; });
  owner.reset();  // the page closes while its job runs
  {
    std::lock_guard lock(m);
    go = true;
  }
  cv.notify_all();
  // The result is always posted (the owner is checked where it would apply): wait for that post, so the
  // worker is done with the scheduler before the test ends.
  ASSERT_TRUE(env.wait_for_post([&] { return finished.load(); }));
  env.scheduler.run_pending();
  EXPECT_FALSE(applied);
  EXPECT_FALSE(faulted);
}

TEST(Worker, AJobEndingWithoutAValueIsTheWorkerPanickedFault) {
  Env env;
  Lifetime owner;
  bool applied = false;
  std::string fault;
  run_on_worker(
      thread_worker(), env.scheduler, owner.weak(), []() -> int { throw std::runtime_error("boom"); },
      [&](int) { applied = true; }, [&](const Error& e) { fault = e.to_string(); });
  ASSERT_TRUE(env.wait([&] { return !fault.empty(); }));
  EXPECT_EQ(fault, "worker thread panicked");
  EXPECT_FALSE(applied);
}

// A worker that takes no job, as a system that gives no thread would.
struct RefusingWorker final : Worker {
  void run(std::function<void()>) override {}
  bool try_run(std::function<void()>) override { return false; }
};

// Regression: a job whose thread could not be started applied nothing and its page waited for ever.
// A Result or a Status hears "worker thread could not start" as the job's own error; any other
// value leaves it to the fault handler; an owner already gone hears nothing.
TEST(Worker, AJobThatCannotStartIsAnErrorOfThatJob) {
  Env env;
  RefusingWorker refusing;
  Lifetime owner;
  std::vector<std::string> heard;
  run_on_worker(
      refusing, env.scheduler, owner.weak(), [] { return Result<int>(1); },
      [&](Result<int> r) { heard.push_back(r.ok() ? "value" : "result: " + r.error().to_string()); },
      [&](const Error& e) { heard.push_back("fault: " + e.to_string()); });
  run_on_worker(
      refusing, env.scheduler, owner.weak(), [] { return ok_status(); },
      [&](Status s) { heard.push_back(s.ok() ? "done" : "status: " + s.error().to_string()); });
  run_on_worker(
      refusing, env.scheduler, owner.weak(), [] { return 7; }, [&](int) { heard.push_back("value"); },
      [&](const Error& e) { heard.push_back("fault: " + e.to_string()); });
  {
    Lifetime gone;
    run_on_worker(
        refusing, env.scheduler, gone.weak(), [] { return Result<int>(1); },
        [&](Result<int>) { heard.push_back("for a gone owner"); });
  }
  env.scheduler.run_pending();
  EXPECT_EQ(heard,
            (std::vector<std::string>{"result: worker thread could not start", "status: worker thread could not start",
                                      "fault: worker thread could not start"}));
}

TEST(Worker, AnAnswerToAnOlderRequestIsIgnoredEvenWhenItSucceeds) {
  Env env;
  Lifetime page;
  RequestCounter requests;
  std::vector<std::string> shown;
  int answers = 0;
  std::mutex m;
  std::condition_variable cv;
  bool release_first = false;
  auto load = [&](std::string query, bool slow) {
    const uint64_t n = requests.start();
    run_on_worker(
        thread_worker(), env.scheduler, page.weak(),
        [&, query, slow] {
          if (slow) {
            std::unique_lock lock(m);
            cv.wait(lock, [&] { return release_first; });
          }
          return query;
        },
        [&, n](std::string result) {
          ++answers;
          if (!requests.is_current(n)) return;
          shown.push_back(result);
        });
  };
  load("first", true);
  load("second", false);
  ASSERT_TRUE(env.wait([&] { return !shown.empty(); }));
  {
    std::lock_guard lock(m);
    release_first = true;
  }
  cv.notify_all();
  // The slow first answer arrives after the second and changes nothing.
  ASSERT_TRUE(env.wait([&] { return answers == 2; }));
  EXPECT_EQ(shown, std::vector<std::string>{"second"});
}

// A page of 100 cards asks for 100 branding lookups in one frame: at most the lane's limit run at once.
TEST(Worker, CardJobsOfAHundredCardPageRunOnAtMostFourThreads) {
  Env env;
  Lifetime page;
  WorkerLane lane(4);
  std::atomic<int> running{0}, most{0}, threads_seen{0};
  std::mutex ids_mutex;
  std::set<std::thread::id> ids;
  int applied = 0;
  for (int card = 0; card < 100; ++card) {
    run_on_lane(
        lane, env.scheduler, page.weak(),
        [&, card] {
          int now = ++running;
          int prev = most.load();
          while (now > prev && !most.compare_exchange_weak(prev, now)) {
          }
          {
            std::lock_guard lock(ids_mutex);
            if (ids.insert(std::this_thread::get_id()).second) ++threads_seen;
          }
          std::this_thread::sleep_for(200us);
          --running;
          return card;
        },
        [&](int) { ++applied; });
  }
  ASSERT_TRUE(env.wait([&] { return applied == 100; }));
  EXPECT_LE(most.load(), 4);
  EXPECT_LE(lane.peak(), 4u);
  EXPECT_LE(threads_seen.load(), 100);
  EXPECT_TRUE(env.wait([&] { return lane.running() == 0; }));
}

// Regression: jobs on a lane (stream prefetches, branding lookups) went on running after the
// interface ended and the services they use were taken down.
TEST(Worker, CancellingALaneDropsWhatWaitsAndReturnsOnceNothingRuns) {
  WorkerLane lane(1);
  std::mutex m;
  std::condition_variable cv;
  bool started = false, release = false;
  std::atomic<bool> first_done{false}, queued_ran{false};
  ASSERT_TRUE(lane.submit([&] {
    std::unique_lock lock(m);
    started = true;
    cv.notify_all();
    cv.wait(lock, [&] { return release; });
    lock.unlock();
    std::this_thread::sleep_for(100ms);  // still busy well after it was let go
    first_done = true;
  }));
  ASSERT_TRUE(lane.submit([&] { queued_ran = true; }));
  {
    std::unique_lock lock(m);
    ASSERT_TRUE(cv.wait_for(lock, 20s, [&] { return started; }));
  }
  std::thread releaser([&] {
    {
      std::lock_guard lock(m);
      release = true;
    }
    cv.notify_all();
  });
  lane.cancel_and_wait();
  EXPECT_TRUE(first_done.load());
  EXPECT_EQ(lane.running(), 0u);
  releaser.join();
  // The lane takes work again, and what was dropped never runs.
  std::atomic<bool> later{false};
  ASSERT_TRUE(lane.submit([&] { later = true; }));
  lane.cancel_and_wait();
  EXPECT_TRUE(later.load());
  EXPECT_FALSE(queued_ran.load());
}

TEST(Worker, QObjectOwnerGoneMeansNoApply) {
  test::UiHarness h;
  auto* owner = new QObject();
  std::atomic<bool> done{false};
  bool applied = false;
  run_on_worker(
      owner, h.kit().executor(),
      [&] {
        done = true;
        return 7;
      },
      [&](int) { applied = true; });
  delete owner;
  ASSERT_TRUE(h.run_until([&] { return done.load() && h.scheduler().pending() == 0; }));
  h.process();
  EXPECT_FALSE(applied);

  QObject alive;
  int got = 0;
  run_on_worker(
      &alive, h.kit().executor(), [] { return 9; }, [&](int v) { got = v; });
  ASSERT_TRUE(h.run_until([&] { return got == 9; }));
}

TEST(QtExecutor, RunsPostsFromOtherThreadsOnTheUiThreadInOrder) {
  QtExecutor executor;
  std::vector<int> order;
  std::vector<bool> on_ui;
  const QThread* ui = QThread::currentThread();
  std::thread poster([&] {
    for (int i = 0; i < 5; ++i)
      executor.post([&, i] {
        order.push_back(i);
        on_ui.push_back(QThread::currentThread() == ui);
      });
  });
  poster.join();
  for (int i = 0; i < 100 && order.size() < 5; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(on_ui, std::vector<bool>(5, true));
}

TEST(QtExecutor, TasksStillQueuedWhenItGoesAreDropped) {
  bool ran = false;
  {
    QtExecutor executor;
    executor.post([&] { ran = true; });
  }
  QCoreApplication::processEvents();
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace kelvarin::ui
