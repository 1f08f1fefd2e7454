// The cached first screen: what the row must hold to be used, what is written, and that it is read
// once per process, over a real store file.

#include "HomeFakes.h"
#include "TempDir.h"
#include "model/ItemsJson.h"
#include "store/Store.h"
#include "ui/pages/home/HomeCache.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fmt/format.h>

namespace kelvarin::ui::home {
namespace {

// Checks the cached Home row in two ways: parse_home_cache gets hand-written texts at a fixed
// time, and write_home_cache and read_home_cache run against a Store in a temporary directory.
// HomeCacheRow joins the two functions to that store through HomeCacheStore, whose get and set use
// one key. Each call of cache() makes a new HomeCacheStore, but all of them point to the fixture's
// tried flag, and that is what carries the once-only rule from one read to the next.
constexpr int64_t kNow = 1'800'000'000;

std::string item_json(const Item& item) { return item_to_value(item).dump(); }

// The time and the items are pasted in as raw JSON, so a case can pass 1800000000.0 or a quoted
// number and test the type as well as the value. Doubled braces are fmt's escape for a literal
// brace.
std::string cache_text(std::string_view source, std::string_view at, std::string_view items) {
  return fmt::format(R"({{"source":"{}","at":{},"items":{}}})", source, at, items);
}

TEST(HomeCache, OnlyARecentWholeCacheOfTheCurrentSourceIsUsed) {
  const std::string one = "[" + item_json(test::video_item(1)) + "]";
  // A valid video stands before the unknown kind: one bad item must reject the whole row, not just
  // be skipped.
  const std::string bad_variant = "[" + item_json(test::video_item(1)) + R"(,{"Movie":{"id":"x"}}])";
  VideoItem hostile = test::video(2);
  // The JSON and the item kind are in order here, so only a check of the id itself can reject this
  // row.
  hostile.id = "../../x?y=1";
  const std::string bad_id = "[" + item_json(hostile) + "]";
  struct Case {
    const char* name;
    std::string text;
    bool used;
  };
  // The age limit includes its end: 259,200 seconds is three days of 86,400 and still passes, one
  // second more does not. A time in the future passes. The time must be an integer that fits
  // int64_t, so 1800000000.0 is refused although its value is right, and so is 2^64 - 1.
  const std::vector<Case> cases = {
      {"fresh", cache_text("local", std::to_string(kNow - 10), one), true},
      {"exactly three days", cache_text("local", std::to_string(kNow - 259'200), one), true},
      {"a second older", cache_text("local", std::to_string(kNow - 259'201), one), false},
      {"in the future", cache_text("local", std::to_string(kNow + 5000), one), true},
      {"another source", cache_text("web", std::to_string(kNow), one), false},
      {"source not a string", R"({"source":1,"at":1800000000,"items":[]})", false},
      {"time with a decimal point", cache_text("local", "1800000000.0", one), false},
      {"time with an exponent", cache_text("local", "1.8e9", one), false},
      {"time above the signed range", cache_text("local", "18446744073709551615", one), false},
      {"time as text", cache_text("local", "\"1800000000\"", one), false},
      {"unknown item kind", cache_text("local", std::to_string(kNow), bad_variant), false},
      {"a video id that is none", cache_text("local", std::to_string(kNow), bad_id), false},
      {"no items", cache_text("local", std::to_string(kNow), "[]"), false},
      {"items not a list", cache_text("local", std::to_string(kNow), "{}"), false},
      {"missing items", R"({"source":"local","at":1800000000})", false},
      {"not an object", "[1,2]", false},
      {"not JSON", "{\"source\":", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto items = parse_home_cache(c.text, "local", kNow);
    EXPECT_EQ(items.has_value(), c.used);
    if (items) {
      EXPECT_EQ(test::ids(*items), std::vector<std::string>{test::vid(1)});
    }
  }
}

TEST(HomeCache, SourceFollowsTheSignIns) {
  // The first flag outranks the second: with both set the source is "web", not "account".
  EXPECT_EQ(home_feed_source(true, true), "web");
  EXPECT_EQ(home_feed_source(false, true), "account");
  EXPECT_EQ(home_feed_source(false, false), "local");
}

struct HomeCacheRow : ::testing::Test {
  // Declared before db on purpose: members are built in order and destroyed in reverse, so the
  // directory and the clock exist when the store opens and outlast it.
  test::TempDir dir;
  ManualClock clock{kNow};
  std::unique_ptr<Store> db = std::move(Store::open(dir.path() / "kelvarin.db", clock).value());
  std::atomic<bool> tried{false};
  std::string source = "local";

  // The callbacks capture this and the pointers lead into the fixture, so the result must not
  // outlive the test.
  HomeCacheStore cache() {
    HomeCacheStore s;
    s.get = [this] { return db->kv_get(kHomeCacheKey); };
    s.set = [this](const std::string& text) { (void)db->kv_set(kHomeCacheKey, text); };
    s.source = [this] { return std::string_view(source); };
    s.clock = &clock;
    s.tried = &tried;
    return s;
  }
};

TEST_F(HomeCacheRow, WritesTheFirstSixtyItemsAndReadsThemBackOnce) {
  std::vector<Item> items = test::videos(1, 100);
  // With the channel at index 1, video n sits at index n from 2 on, which is why entry 59 is
  // expected to be video 59 below.
  items.insert(items.begin() + 1, test::channel_item("UCxxxxxxxxxxxxxxxxxxxxxx"));
  write_home_cache(cache(), items);
  const std::optional<std::string> row = db->kv_get(kHomeCacheKey);
  ASSERT_TRUE(row);
  // Pins the key order and the unquoted time as well as the values.
  EXPECT_TRUE(row->starts_with(R"({"source":"local","at":1800000000,"items":[{"Video":{"id":"vid00000001")"));
  EXPECT_EQ(row->find(": "), std::string::npos);  // compact
  EXPECT_EQ(row->find(", "), std::string::npos);

  // Nothing is written for an empty answer; the row stays.
  write_home_cache(cache(), {});
  EXPECT_EQ(db->kv_get(kHomeCacheKey), row);

  std::optional<std::vector<Item>> read = read_home_cache(cache());
  ASSERT_TRUE(read);
  // Asserted rather than expected, because indexes 1 and 59 are read next.
  ASSERT_EQ(read->size(), kHomeCacheItems);
  EXPECT_EQ((*read)[1], items[1]);
  EXPECT_EQ(test::ids(*read)[59], test::vid(59));
  // Once per process: a second read finds nothing, though the row is there.
  EXPECT_FALSE(read_home_cache(cache()));
}

TEST_F(HomeCacheRow, AFirstReadWithoutARowStillUsesUpTheAttempt) {
  EXPECT_FALSE(read_home_cache(cache()));
  EXPECT_TRUE(tried.load());
  write_home_cache(cache(), test::videos(1, 3));
  // The row exists by now, but the first read has already set the flag, so a feed written later in
  // the same process is not taken for a cached first screen.
  EXPECT_FALSE(read_home_cache(cache()));
}

TEST_F(HomeCacheRow, AForeignRowNeverFailsTheRead) {
  // Bug guarded: outside data in the row (another kind, a bad time) must be ignored, not fail.
  (void)db->kv_set(kHomeCacheKey, R"({"source":"local","at":-1,"items":[{"Video":{"id":1}}]})");
  EXPECT_FALSE(read_home_cache(cache()));
  // Without this reset the second read would come back empty because of the flag and never look at
  // the new text.
  tried = false;
  (void)db->kv_set(kHomeCacheKey, "\xff\xfe not text");
  EXPECT_FALSE(read_home_cache(cache()));
}

}  // namespace
}  // namespace kelvarin::ui::home
