// Card-driven jobs on the bounded lane: the hover prefetch waits for the pointer to rest, the delayed
// prefetch comes 8 s later, and no hover starts a thread of its own.
#include "FakeServer.h"
#include "UiHarness.h"

#include "core/Endpoints.h"
#include "settings/SettingsHolder.h"
#include "ui/kit/Worker.h"

#include "ui/kit/CardJobs.h"
#include "ui/startup/Wiring.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace kelvarin::ui {
namespace {

using namespace std::chrono_literals;

struct RecordingWorker : Worker {
  std::vector<std::function<void()>> jobs;
  void run(std::function<void()> job) override { jobs.push_back(std::move(job)); }
};

TEST(HoverPrefetch, OnlyTheCardHoveredLastForFourHundredMillisecondsIsPrefetched) {
  ManualClock clock;
  ManualScheduler timer(clock);
  RecordingWorker lane;
  std::vector<std::string> resolved;
  HoverPrefetch prefetch(timer, lane, [&](const std::string& id) { resolved.push_back(id); });
  prefetch.hovered("aaaaaaaaaaa");
  timer.advance(150ms);
  prefetch.hovered("bbbbbbbbbbb");
  timer.advance(399ms);
  prefetch.hovered("ccccccccccc");
  timer.advance(399ms);
  EXPECT_TRUE(lane.jobs.empty());
  timer.advance(1ms);
  ASSERT_EQ(lane.jobs.size(), 1u);  // no thread slept per hover: one job, on the lane
  lane.jobs[0]();
  EXPECT_EQ(resolved, std::vector<std::string>{"ccccccccccc"});
  EXPECT_EQ(prefetch.generation(), 3u);
}

TEST(HoverPrefetch, DelayedPrefetchRunsEightSecondsLaterWhateverHappened) {
  ManualClock clock;
  ManualScheduler timer(clock);
  RecordingWorker lane;
  HoverPrefetch prefetch(timer, lane, [](const std::string&) {});
  prefetch.delayed("next_video_");
  prefetch.hovered("other_video");  // the user moves on
  timer.advance(7999ms);
  EXPECT_EQ(lane.jobs.size(), 1u);  // only the hover's
  timer.advance(1ms);
  EXPECT_EQ(lane.jobs.size(), 2u);
}

TEST(HoverPrefetch, NothingWaitingStartsAfterACancel) {
  ManualClock clock;
  ManualScheduler timer(clock);
  RecordingWorker lane;
  HoverPrefetch prefetch(timer, lane, [](const std::string&) {});
  prefetch.delayed("next_video_");
  prefetch.hovered("other_video");
  timer.advance(100ms);
  prefetch.cancel();
  timer.advance(9s);
  EXPECT_TRUE(lane.jobs.empty());
  prefetch.hovered("third_video");  // later hovers prefetch again
  timer.advance(400ms);
  EXPECT_EQ(lane.jobs.size(), 1u);
}

// A Home page of unknown videos with DeArrow on asked for one lookup per card at once, each on its
// own thread.
TEST(CardJobs, BrandingOfAHundredCardsRunsAtMostFourAtOnce) {
  test::FakeServer server;
  std::atomic<int> in_flight{0}, most{0}, total{0};
  server.fallback([&](const test::FakeRequest&) {
    const int now = ++in_flight;
    int prev = most.load();
    while (now > prev && !most.compare_exchange_weak(prev, now)) {
    }
    std::this_thread::sleep_for(10ms);
    --in_flight;
    ++total;
    return test::FakeResponse{200, "{}"};
  });
  ScopedSettings settings;
  ScopedEndpoints hosts{endpoints_at(server.origin())};
  test::UiHarness h;
  std::vector<std::unique_ptr<QObject>> cards;
  int answered = 0;
  // New ids on every run of the test: the program's DeArrow cache lives as long as the process.
  static int run = 0;
  ++run;
  for (int i = 0; i < 100; ++i) {
    cards.push_back(std::make_unique<QObject>());
    request_branding(cards.back().get(), h.kit().executor(), fmt::format("k{:04d}{:06d}", run, i),
                     ui::program_branding_jobs().lookup, [&](std::optional<Branding>) { ++answered; });
  }
  ASSERT_TRUE(h.run_until([&] { return answered == 100; }, std::chrono::seconds(60)));
  EXPECT_EQ(total.load(), 100);
  EXPECT_LE(most.load(), 4);
  EXPECT_LE(card_lane().peak(), 4u);
}

}  // namespace
}  // namespace kelvarin::ui
