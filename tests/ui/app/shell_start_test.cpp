/*
 * Checks two decisions made at start, each a plain function of its arguments: which route opens
 * first, and whether the subscription sync is due at a given time.
 */
#include "ui/app/ShellStart.h"

#include <gtest/gtest.h>

namespace kelvarin::ui {
namespace {

TEST(ShellStart, ALinkOnTheCommandLineReplacesTheStartPage) {
  struct Case {
    const char* argument;
    const char* start_page;
    Route want;
  };
  // An argument that yields no valid link falls back to the setting, so "--exec=x" still opens
  // History. A setting that matches no known page gives Home.
  const Case cases[] = {
      {"", "history", route::History{}},
      {"", "subscriptions", route::Subscriptions{}},
      {"", "History", route::Home{}},  // the setting is compared exactly
      {"", "", route::Home{}},
      {"kelvarin:https://www.youtube.com/results?search_query=cats", "history", route::Search{"cats"}},
      {"https://youtu.be/dQw4w9WgXcQ", "subscriptions", route::Watch{"dQw4w9WgXcQ", {}, {}}},
      {"--exec=x", "history", route::History{}},
      {"kelvarin:open?v=../x", "", route::Home{}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.argument);
    EXPECT_EQ(start_route(c.argument, c.start_page), c.want);
  }
}

TEST(ShellStart, SubscriptionSyncRunsWhenTheListIsEmptyOrTheLastOneIsOverADayOld) {
  const int64_t now = 1'700'000'000;
  struct Case {
    std::optional<std::string> synced_at;
    bool empty;
    bool due;
  };
  // The limit is strict: an age of exactly 86400 s is not due, 86401 s is. An empty list is due
  // whatever the age. Text that is no number is due as well. The lowest int64 is included because
  // now minus that value does not fit in 64 bits.
  const Case cases[] = {
      {std::to_string(now - 86400), false, false},
      {std::to_string(now - 86401), false, true},
      {std::to_string(now - 86400), true, true},
      {"+" + std::to_string(now - 10), false, false},
      {std::nullopt, false, true},
      {"", false, true},
      {"yesterday", false, true},
      {"+-5", false, true},
      {"99999999999999999999", false, true},  // overflow counts as 0
      {"-9223372036854775808", false, true},
      {std::to_string(now + 1000), false, false},  // a time in the future: not yet
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.synced_at.value_or("(none)"));
    EXPECT_EQ(subscription_sync_due(c.synced_at, c.empty, now), c.due);
  }
}

}  // namespace
}  // namespace kelvarin::ui
