/*
 * Checks how settings reach the feed and the store. The first test maps Settings to FeedFlags case
 * by case; the others open a store with and without a recording_flags function and read its tables
 * to see which writes left a row. The tables have to be read because a write that is switched off
 * still reports success.
 */
#include "settings/SettingsHolder.h"
#include "store/Feed.h"
#include "store/History.h"

#include "StoreTestSupport.h"
#include "settings/Settings.h"

namespace kelvarin::test {
namespace {

TEST(FeedFlagsFromSettings, FollowFeedSourceShortsAndLive) {
  struct Case {
    const char* feed_source;
    bool include_shorts, hide_shorts, include_live;
    FeedFlags expected;
  };
  const Case cases[] = {
      {"full", false, false, true, {true, false, true}},
      {"rss", true, false, false, {false, true, false}},
      {"full", true, true, true, {true, false, true}},   // hidden Shorts are never fetched
      {"RSS", false, false, true, {true, false, true}},  // only the exact text "rss" switches
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.feed_source);
    // Each case starts again from the defaults, so no field set for one case carries over to the
    // next.
    Settings s = default_settings();
    s.feed_source = c.feed_source;
    s.feed_include_shorts = c.include_shorts;
    s.hide_shorts = c.hide_shorts;
    s.feed_include_live = c.include_live;
    FeedFlags f = feed_flags_of(s);
    EXPECT_EQ(f.full, c.expected.full);
    EXPECT_EQ(f.shorts, c.expected.shorts);
    EXPECT_EQ(f.live, c.expected.live);
  }
}

// The switches its owner reads from a holder's snapshots (as the composition root does) are obeyed
// at each operation; without any the store records both, whatever the process's settings say.
class StoreSettingsTest : public StoreTest {};

TEST_F(StoreSettingsTest, RecordingFollowsTheOwnersSettings) {
  SettingsHolder holder(default_settings());
  StoreOptions o = options();
  // The function asks for the current snapshot at each call, so later updates are seen without
  // reopening the store. It holds the holder by reference, so the holder must be alive whenever
  // the store records.
  o.recording_flags = [&holder] { return recording_flags_of(*holder.current()); };
  Store& s = open(o);
  ASSERT_TRUE(holder.update([](Settings& off) {
    off.history_enabled = false;
    off.search_history_enabled = false;
  }));
  EXPECT_TRUE(s.record_history(video("hidden")));
  EXPECT_TRUE(s.add_search_history("hidden"));
  ASSERT_TRUE(holder.update([](Settings& on) {
    on.history_enabled = true;
    on.search_history_enabled = true;
  }));
  EXPECT_TRUE(s.record_history(video("shown")));
  EXPECT_TRUE(s.add_search_history("shown"));
  // Only the writes made after the second update left rows, in both tables.
  EXPECT_EQ(rows("SELECT video_id FROM history"), std::vector<std::string>{"shown"});
  EXPECT_EQ(rows("SELECT query FROM search_history"), std::vector<std::string>{"shown"});
}

TEST_F(StoreSettingsTest, WithoutSwitchesEverythingIsRecorded) {
  StoreOptions o = options();
  o.recording_flags = nullptr;
  Settings off = default_settings();
  off.history_enabled = false;
  off.search_history_enabled = false;
  // The process's settings are off before the store opens and stay off through both writes, so a
  // store that consulted them at either moment would leave the rows missing.
  ScopedSettings process(off);
  Store& s = open(o);
  EXPECT_TRUE(s.record_history(video("kept")));
  EXPECT_TRUE(s.add_search_history("kept"));
  EXPECT_EQ(rows("SELECT video_id FROM history"), std::vector<std::string>{"kept"});
  EXPECT_EQ(rows("SELECT query FROM search_history"), std::vector<std::string>{"kept"});
}

}  // namespace
}  // namespace kelvarin::test
