// Observers of a change: who hears a notification, in which order, and what ending a subscription
// guarantees while another thread is notifying.
#include "core/Observers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace kelvarin {
namespace {

// Moving a subscription keeps it alive under its new owner, hence "a3", and assigning an empty one
// ends it just as reset does, so 4 is heard by nobody.
TEST(Observers, EverySubscriberHearsInOrderUntilItsSubscriptionEnds) {
  Observers<int> observers;
  std::vector<std::string> heard;
  auto a = observers.subscribe([&](const int& v) { heard.push_back("a" + std::to_string(v)); });
  Observers<int>::Subscription b = observers.subscribe([&](const int& v) { heard.push_back("b" + std::to_string(v)); });
  observers.notify(1);
  b.reset();
  EXPECT_FALSE(b);
  observers.notify(2);
  Observers<int>::Subscription moved = std::move(a);
  observers.notify(3);
  moved = {};
  observers.notify(4);
  EXPECT_EQ(heard, (std::vector<std::string>{"a1", "b1", "a2", "a3"}));
}

// During notify(1) the first callback ends itself, which must not wait for its own return, and
// ends other before its turn. The subscriber it adds is not called in that same round, so it first
// hears 2.
TEST(Observers, ACallbackMayEndItsOwnAndOthersSubscriptionsAndSubscribeMore) {
  Observers<int> observers;
  std::vector<std::string> heard;
  Observers<int>::Subscription self, other, added;
  self = observers.subscribe([&](const int& v) {
    heard.push_back("self" + std::to_string(v));
    self.reset();
    other.reset();
    added = observers.subscribe([&](const int& w) { heard.push_back("added" + std::to_string(w)); });
  });
  other = observers.subscribe([&](const int& v) { heard.push_back("other" + std::to_string(v)); });
  observers.notify(1);
  observers.notify(2);
  EXPECT_EQ(heard, (std::vector<std::string>{"self1", "added2"})) << "an ended subscriber is skipped at once";
}

// The flags fix the order: the callback is entered, the ender announces itself, and only then is
// the callback released.
TEST(Observers, EndingASubscriptionWaitsForItsRunningCallback) {
  // A subscriber that ends its subscription and then frees what its callback touches must not race
  // a callback still running on the notifying thread.
  Observers<int> observers;
  std::mutex m;
  std::condition_variable cv;
  bool entered = false;
  bool release = false;
  // Atomic because the ender reads it without holding m.
  std::atomic<bool> finished{false};
  auto sub = observers.subscribe([&](const int&) {
    std::unique_lock lock(m);
    entered = true;
    cv.notify_all();
    cv.wait(lock, [&] { return release; });
    finished = true;
  });
  std::thread notifier([&] { observers.notify(1); });
  {
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return entered; });
  }
  // Without this flag the callback could be released and finish before the ender thread had even
  // started, and the wait in reset would rarely be exercised. It is set just before reset, so the
  // check holds whichever side gets there first.
  bool ending = false;
  std::thread ender([&] {
    {
      std::lock_guard lock(m);
      ending = true;
    }
    cv.notify_all();
    sub.reset();
    EXPECT_TRUE(finished.load()) << "reset returned while the callback was still running";
  });
  {
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return ending; });
    release = true;
  }
  cv.notify_all();
  // Both threads use locals of this test by reference, so they must be joined before it ends.
  // Afterwards calls can be a plain int, and the list must still serve a new subscriber.
  notifier.join();
  ender.join();
  int calls = 0;
  auto counted = observers.subscribe([&](const int&) { ++calls; });
  observers.notify(2);
  EXPECT_EQ(calls, 1);
}

// The list is destroyed first here, so reset must cope with having nothing left to unsubscribe
// from.
TEST(Observers, ASubscriptionMayOutliveItsList) {
  Observers<int>::Subscription sub;
  {
    Observers<int> observers;
    sub = observers.subscribe([](const int&) {});
  }
  sub.reset();
  EXPECT_FALSE(sub);
}

}  // namespace
}  // namespace kelvarin
