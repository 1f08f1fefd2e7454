/*
 * Checks that settings steer the store at the moment they are needed. The first test turns sets of
 * settings into feed flags, and the second opens one store and changes the settings around its
 * writes. ScopedSettings puts a set in force for one block, so the order of scopes and calls
 * decides what is seen.
 */
#include "settings/SettingsHolder.h"
#include "store/Feed.h"
#include "store/History.h"

#include "StoreTestSupport.h"

namespace kelvarin::test {
namespace {

TEST(FeedFlagsFromSettings, FollowFeedSourceShortsAndLive) {
  struct Case {
    const char* feed_source;
    bool include_shorts, hide_shorts, include_live;
    FeedFlags expected;
  };
  // Shorts need include_shorts on and hide_shorts off: the second row has true and false and gives
  // true, the third has true and true and gives false.
  const Case cases[] = {
      {"full", false, false, true, {true, false, true}},
      {"rss", true, false, false, {false, true, false}},
      {"full", true, true, true, {true, false, true}},   // hidden Shorts are never fetched
      {"RSS", false, false, true, {true, false, true}},  // only the exact text "rss" switches
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.feed_source);
    Settings s = default_settings();
    s.feed_source = c.feed_source;
    s.feed_include_shorts = c.include_shorts;
    s.hide_shorts = c.hide_shorts;
    s.feed_include_live = c.include_live;
    ScopedSettings scope(s);
    FeedFlags f = feed_flags_from_settings();
    EXPECT_EQ(f.full, c.expected.full);
    EXPECT_EQ(f.shorts, c.expected.shorts);
    EXPECT_EQ(f.live, c.expected.live);
  }
}

// Without injected switches the store obeys the current settings.
class StoreSettingsTest : public StoreTest {};

TEST_F(StoreSettingsTest, RecordingFollowsTheCurrentSettings) {
  StoreOptions o = options();
  // With the injected switches removed, the store has to look at the settings in force. It is
  // opened before either scope begins, so a value remembered from opening would fail one half of
  // the test.
  o.recording_flags = nullptr;
  Store& s = open(o);
  Settings off = default_settings();
  off.history_enabled = false;
  off.search_history_enabled = false;
  {
    ScopedSettings scope(off);
    // A write that is switched off still returns success, so only the rows read at the end tell
    // the two scopes apart.
    EXPECT_TRUE(s.record_history(video("hidden")));
    EXPECT_TRUE(s.add_search_history("hidden"));
  }
  {
    ScopedSettings scope(default_settings());
    EXPECT_TRUE(s.record_history(video("shown")));
    EXPECT_TRUE(s.add_search_history("shown"));
  }
  EXPECT_EQ(rows("SELECT video_id FROM history"), std::vector<std::string>{"shown"});
  EXPECT_EQ(rows("SELECT query FROM search_history"), std::vector<std::string>{"shown"});
}

}  // namespace
}  // namespace kelvarin::test
