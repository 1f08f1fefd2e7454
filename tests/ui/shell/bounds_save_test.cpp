#include "ui/shell/BoundsSaveThrottle.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <vector>

namespace kelvarin::shell {
namespace {

using std::chrono::milliseconds;

// Drives the throttle like the window does: a bounds change, and the single-shot timer it asks for
// firing when the manual clock reaches it.
struct Window {
  ManualClock clock;
  int position = 0;        // stands for the window's bounds
  std::vector<int> saved;  // the bounds each save wrote
  std::vector<std::chrono::steady_clock::time_point> saved_at;
  BoundsSaveThrottle throttle{clock, [this] {
                                saved.push_back(position);
                                saved_at.push_back(clock.steady_now());
                              }};
  std::optional<std::chrono::steady_clock::time_point> timer_due;

  void move_to(int p) {
    position = p;
    if (auto delay = throttle.on_bounds_changed()) {
      EXPECT_FALSE(timer_due) << "a second timer while one runs";
      timer_due = clock.steady_now() + *delay;
    }
  }
  void wait(milliseconds d) {
    const auto target = clock.steady_now() + d;
    if (timer_due && *timer_due <= target) {
      clock.advance(std::chrono::duration_cast<milliseconds>(*timer_due - clock.steady_now()));
      timer_due.reset();
      throttle.on_timer();
    }
    clock.advance(std::chrono::duration_cast<milliseconds>(target - clock.steady_now()));
  }
};

TEST(BoundsSave, AChangeLongAfterTheLastSaveSavesAtOnce) {
  Window w;
  w.wait(milliseconds(501));
  w.move_to(1);
  EXPECT_EQ(w.saved, std::vector<int>{1});
  EXPECT_FALSE(w.throttle.save_owed());
}

// Regression: a burst of moves saved only its first bounds, so the window reopened where the drag began.
TEST(BoundsSave, ABurstSavesOnceAtOnceAndOnceMoreWithItsLastBounds) {
  Window w;
  w.wait(milliseconds(600));
  for (int p = 1; p <= 30; ++p) {  // a drag: one move every 16 ms for about half a second
    w.move_to(p);
    w.wait(milliseconds(16));
  }
  w.wait(milliseconds(1000));
  ASSERT_EQ(w.saved.size(), 2u);
  EXPECT_EQ(w.saved.front(), 1);
  EXPECT_EQ(w.saved.back(), 30);  // the final position is kept
}

TEST(BoundsSave, SavesAtMostOncePerHalfSecond) {
  Window w;
  for (int p = 0; p < 200; ++p) {  // two seconds of moves every 10 ms
    w.move_to(p);
    w.wait(milliseconds(10));
  }
  w.wait(milliseconds(1000));
  const auto& at = w.saved_at;
  ASSERT_GE(at.size(), 4u);
  for (size_t i = 1; i < at.size(); ++i) EXPECT_GT(at[i] - at[i - 1], milliseconds(500));
  EXPECT_EQ(w.saved.back(), 199);
}

TEST(BoundsSave, TheFirstChangeAfterStartIsOwedNotLost) {
  Window w;  // the last save counts as made at creation
  w.move_to(7);
  EXPECT_TRUE(w.saved.empty());
  EXPECT_TRUE(w.throttle.save_owed());
  w.wait(milliseconds(600));
  EXPECT_EQ(w.saved, std::vector<int>{7});
}

TEST(BoundsSave, ATimerWithNothingOwedSavesNothing) {
  Window w;
  w.wait(milliseconds(600));
  w.move_to(1);           // saved at once
  w.throttle.on_timer();  // a stray timer
  EXPECT_EQ(w.saved, std::vector<int>{1});
}

// A monotonic clock that can be set back, as a suspended machine's may appear to be.
class SettableClock final : public Clock {
 public:
  std::chrono::system_clock::time_point wall_now() const override { return {}; }
  std::chrono::steady_clock::time_point steady_now() const override { return now; }
  std::chrono::steady_clock::time_point now{std::chrono::seconds(100)};
};

TEST(BoundsSave, AClockThatWentBackwardsCountsAsNoTime) {
  SettableClock clock;
  int saves = 0;
  BoundsSaveThrottle throttle(clock, [&] { ++saves; });
  clock.now -= std::chrono::seconds(50);
  EXPECT_EQ(throttle.on_bounds_changed(), milliseconds(501));
  EXPECT_EQ(saves, 0);
  throttle.on_timer();
  EXPECT_EQ(saves, 1);
}

}  // namespace
}  // namespace kelvarin::shell
