// Handing free memory back to the system after the interface let much go: a burst of requests
// (every page a quick run of navigations releases) makes one release, on the worker and never on
// the caller's thread; the owner's end drops a release still waiting.
#include "core/Worker.h"
#include "ui/kit/MemoryRelease.h"
#include "ui/kit/Scheduler.h"

#include <gtest/gtest.h>

#include <memory>

namespace kelvarin::ui {
namespace {

using namespace std::chrono_literals;

TEST(MemoryRelease, ABurstOfRequestsReleasesOnceOnTheWorkerAfterTheWait) {
  ManualClock clock;
  ManualScheduler timer(clock);
  ManualWorker worker;
  int released = 0;
  MemoryRelease release(
      timer, worker, [&] { ++released; }, 2000ms);

  for (int i = 0; i < 5; ++i) {
    release.request();
    timer.advance(300ms);
  }
  timer.advance(499ms);
  EXPECT_EQ(worker.pending(), 0u) << "released before the wait since the first request was over";
  timer.advance(1ms);
  EXPECT_EQ(released, 0) << "the release ran on the timer's thread, not the worker";
  EXPECT_EQ(worker.run_pending(), 1u);
  EXPECT_EQ(released, 1);

  // A request after the release starts a new wait.
  release.request();
  timer.advance(2000ms);
  EXPECT_EQ(worker.run_pending(), 1u);
  EXPECT_EQ(released, 2);

  // The owner gone, a waiting release does not run.
  auto gone = std::make_unique<MemoryRelease>(
      timer, worker, [&] { ++released; }, 2000ms);
  gone->request();
  gone.reset();
  timer.advance(5000ms);
  EXPECT_EQ(worker.run_pending(), 0u);
}

}  // namespace
}  // namespace kelvarin::ui
