// The Shorts page's plain rules: the first feed's sources and their fallbacks, the frame sizes and
// layout switches, the wheel's pixels, and the texts and links around the current Short.
#include "SettingsKeys.h"
#include "ShortsFakes.h"

#include "settings/SettingsHolder.h"
#include "ui/pages/shorts/ShortsFeed.h"
#include "ui/pages/shorts/ShortsRules.h"

#include <gtest/gtest.h>

namespace kelvarin::ui::shorts {
namespace {

using test::sid;

// The return converts the video to an Item, so a page's braced list can hold it next to a
// ChannelItem.
Item as_item(VideoItem v) { return v; }

// Stands in for the loader's four sources and logs the order in which they are asked. The
// callbacks from sources() capture this object's address, so it has to outlive them and must not
// be moved or copied in between.
struct FakeSources {
  std::vector<VideoItem> history;
  // A seed with no entry and one mapped to an empty optional both end in the same error.
  std::map<std::string, std::optional<Result<ShortsSequence>>> sequences;  // by seed, "-" for none
  std::vector<VideoItem> cached;
  // Fails unless a test sets a page, so a case that fills nothing runs through every fallback.
  Result<ItemPage> search = Error("search failed");
  std::vector<std::string> asked;
  // Reading the history leaves no entry in asked; this limit is its only trace, and stays 0 if the
  // history is never read.
  uint64_t history_limit = 0;

  ShortsFeedSources sources() {
    ShortsFeedSources s;
    s.recent_history = [this](uint64_t limit) {
      history_limit = limit;
      std::vector<VideoItem> out = history;
      // Cutting the copy to the limit is what hides a 61st entry from the loader while history
      // itself stays whole.
      if (out.size() > limit) out.resize(limit);
      return out;
    };
    s.start_sequence = [this](std::optional<std::string> seed) -> Result<ShortsSequence> {
      // Logged before the lookup, so failed attempts show up in asked too.
      asked.push_back("sequence " + seed.value_or("-"));
      auto it = sequences.find(seed.value_or("-"));
      if (it == sequences.end() || !it->second) return Error("no shorts sequence");
      return *it->second;
    };
    s.cached_feed = [this] {
      asked.push_back("feed");
      return cached;
    };
    s.search_shorts = [this] {
      asked.push_back("search");
      return search;
    };
    return s;
  }
};

// Differs from test::short_video(n) in the flag alone and keeps the id sid(n), which the search
// case below relies on.
VideoItem regular(int n) {
  VideoItem v = test::short_video(n);
  v.is_short = false;
  return v;
}

TEST(ShortsFeed, TheFirstSequenceThatGivesShortsWinsElseTheFeedAndTheSearch) {
  // The newest Short among the 60 newest history entries seeds the sequence.
  {
    FakeSources f;
    // Newest first: taking the newest entry of any kind would seed with sid(1), taking the oldest
    // Short with sid(3).
    f.history = {regular(1), test::short_video(2), test::short_video(3)};
    f.sequences[sid(2)] = ShortsSequence{{test::short_video(10)}, "seq-2"};
    ShortsFeed feed = load_shorts_feed(std::nullopt, f.sources());
    EXPECT_EQ(f.history_limit, 60u);
    // Comparing the whole log also proves that the feed and the search were not asked once a
    // sequence gave items.
    EXPECT_EQ(f.asked, std::vector<std::string>{"sequence " + sid(2)});
    EXPECT_EQ(test::ids_of(feed.items), std::vector<std::string>{sid(10)});
    EXPECT_EQ(feed.continuation, "seq-2");
    EXPECT_TRUE(feed.from_sequence);
  }
  // The only Short is the 61st entry: the seedless sequence; a given seed is used as it is.
  {
    FakeSources f;
    // These 60 regular videos use up the limit, so the Short pushed after them is cut off.
    for (int i = 0; i < 60; ++i) f.history.push_back(regular(i));
    f.history.push_back(test::short_video(61));
    f.sequences["-"] = ShortsSequence{{test::short_video(11)}, std::nullopt};
    ShortsFeed feed = load_shorts_feed(std::nullopt, f.sources());
    EXPECT_EQ(f.asked, std::vector<std::string>{"sequence -"});
    EXPECT_TRUE(feed.from_sequence);
    // A second fake, because asked keeps growing over an object's life. Its history is empty, so
    // sid(5) can only come from the argument.
    FakeSources g;
    g.sequences[sid(5)] = ShortsSequence{{test::short_video(12)}, std::nullopt};
    load_shorts_feed(sid(5), g.sources());
    EXPECT_EQ(g.asked, std::vector<std::string>{"sequence " + sid(5)});
  }
  // A seeded sequence without items gives way to the seedless one.
  {
    FakeSources f;
    // A successful answer with a continuation but no items: the token "empty" has to be dropped
    // along with it, as the check for "seq-3" shows.
    f.sequences[sid(5)] = ShortsSequence{{}, "empty"};
    f.sequences["-"] = ShortsSequence{{test::short_video(13)}, "seq-3"};
    ShortsFeed feed = load_shorts_feed(sid(5), f.sources());
    EXPECT_EQ(f.asked, (std::vector<std::string>{"sequence " + sid(5), "sequence -"}));
    EXPECT_EQ(feed.continuation, "seq-3");
  }
  // Both sequences fail: the first 30 Shorts of the followed channels' feed, then the search's
  // videos as Shorts (channels and playlists left out), with the search's continuation.
  {
    FakeSources f;
    // Odd steps are Shorts: 101, 103, up to 179, which makes 40, more than the 30 that are kept.
    // The 30th is 101 + 2 * 29 = 159.
    for (int i = 0; i < 80; ++i) f.cached.push_back(i % 2 ? test::short_video(100 + i) : regular(100 + i));
    ItemPage page;
    page.items = {as_item(regular(300)), Item(ChannelItem{}), as_item(regular(301))};
    page.continuation = "search-2";
    f.search = page;
    ShortsFeed feed = load_shorts_feed(sid(5), f.sources());
    // The search is asked even though the feed already gave 30 Shorts; its items are appended
    // rather than used as a replacement.
    EXPECT_EQ(f.asked, (std::vector<std::string>{"sequence " + sid(5), "sequence -", "feed", "search"}));
    // 30 from the feed plus the search's two videos. This has to be an ASSERT, since the lines
    // below index up to 31.
    ASSERT_EQ(feed.items.size(), 32u);
    EXPECT_EQ(feed.items[0].id, sid(101));
    EXPECT_EQ(feed.items[29].id, sid(159));
    EXPECT_EQ(feed.items[30].id, sid(300));
    // regular(301) went in with is_short false, so the loader itself sets the flag on the search's
    // videos.
    EXPECT_TRUE(feed.items[31].is_short);
    EXPECT_EQ(feed.continuation, "search-2");
    EXPECT_FALSE(feed.from_sequence);
  }
  // Nothing anywhere: an empty list that continues nowhere.
  {
    FakeSources f;
    ShortsFeed feed = load_shorts_feed(std::nullopt, f.sources());
    EXPECT_TRUE(feed.items.empty());
    EXPECT_FALSE(feed.continuation);
  }
}

TEST(ShortsRules, FrameSizesAndLayoutSwitches) {
  // The height is the window's less 88, but at least 400, and the width is 0.5625 of it: 300 - 88
  // = 212 is raised to 400, giving 225; 988 - 88 = 900 gives 506.25.
  EXPECT_EQ(normal_frame(300), (FrameSize{225, 400}));
  EXPECT_EQ(normal_frame(988), (FrameSize{506.25f, 900}));
  EXPECT_EQ(fullscreen_frame(1920, 1080), (FrameSize{607.5f, 1080}));
  // Fullscreen takes the whole height, here raised from 200 to the minimum of 240, and 240 *
  // 0.5625 = 135.
  EXPECT_EQ(fullscreen_frame(300, 200), (FrameSize{135, 240}));
  // The full width would be 607.5; it is cut to the window's 100 while the height stays, so the
  // 9:16 shape gives way.
  EXPECT_EQ(fullscreen_frame(100, 1080), (FrameSize{100, 1080}));

  struct Case {
    bool yt, edge, subscribe, dislike;
    LayoutSwitches expected;
  };
  // In the first row the YouTube layout is off: edge and subscribe come out false although they
  // are set, and the last switch is true although dislike is off. The other rows have it on, and
  // there the settings pass through.
  const std::vector<Case> cases = {
      {false, true, true, false, {false, false, false, true}},
      {true, true, true, false, {true, true, true, false}},
      {true, false, false, true, {true, false, false, true}},
  };
  for (const auto& c : cases) {
    ShortsSettings s;
    s.youtube_layout = c.yt;
    s.edge_navigation = c.edge;
    s.show_subscribe = c.subscribe;
    s.show_dislike = c.dislike;
    EXPECT_EQ(layout_switches(s), c.expected) << c.yt << c.edge << c.subscribe << c.dislike;
  }
}

// Each key reaches its own member, and the defaults' record gives the struct's defaults.
TEST(ShortsRules, TheSettingsKeysReachTheirMembers) {
  // The expect function applies to a default struct the one change that the keys should make.
  struct Case {
    const char* keys;
    std::function<void(ShortsSettings&)> expect;
  };
  const Case cases[] = {
      {"{}", [](ShortsSettings&) {}},
      {R"({"shorts_autoadvance": true})", [](ShortsSettings& s) { s.autoadvance = true; }},
      {R"({"ryd": false})", [](ShortsSettings& s) { s.ryd = false; }},
      {R"({"loop_video": true})", [](ShortsSettings& s) { s.loop_video = true; }},
      {R"({"shorts_yt_layout": true})", [](ShortsSettings& s) { s.youtube_layout = true; }},
      {R"({"shorts_edge_nav": false})", [](ShortsSettings& s) { s.edge_navigation = false; }},
      {R"({"shorts_show_subscribe": false})", [](ShortsSettings& s) { s.show_subscribe = false; }},
      {R"({"shorts_show_dislike": false})", [](ShortsSettings& s) { s.show_dislike = false; }},
      {R"({"hide_shorts": true, "blocked_keywords": ["x"]})",
       [](ShortsSettings& s) {
         s.filters.hide_shorts = true;
         s.filters.blocked_keywords = {"x"};
       }},
  };
  for (const Case& c : cases) {
    ShortsSettings expected;
    c.expect(expected);
    // The whole struct is compared, so a key that also changed another member, or landed in the
    // wrong one, fails here.
    EXPECT_EQ(shorts_settings_of(*kelvarin::test::settings_with(c.keys)), expected) << c.keys;
  }
}

TEST(ShortsRules, WheelPixels) {
  // A pixel delta other than zero wins, and the angle of -120 is ignored.
  EXPECT_FLOAT_EQ(wheel_delta_px(-120, -7, 20, 3), -7);  // a touchpad's pixels
  EXPECT_FLOAT_EQ(wheel_delta_px(-120, 0, 20, 3), -60);  // one notch of three lines
  // Half a notch: 60 / 120 * 3 lines * 16 px = 24.
  EXPECT_FLOAT_EQ(wheel_delta_px(60, 0, 16, 3), 24);
}

TEST(ShortsRules, RailTextsChannelAndLink) {
  ScopedSettings settings;
  EXPECT_EQ(like_label(std::nullopt), "Like");
  EXPECT_EQ(dislike_label(std::nullopt), "Dislike");
  // Counts from a thousand up are shortened, 1234 to "1.2K"; 56 is shown in full.
  EXPECT_EQ(like_label(DislikeVotes{1234, 56, 0, 0}), "1.2K");
  EXPECT_EQ(dislike_label(DislikeVotes{1234, 56, 0, 0}), "56");

  WatchNext d = test::details_of(sid(1));
  EXPECT_EQ(comments_label(nullptr), "Comments");
  EXPECT_EQ(comments_label(&d), "345");
  // Details that exist but hold no comment count fall back to the word, just as a null pointer
  // does.
  WatchNext fetching;
  EXPECT_EQ(comments_label(&fetching), "Comments");

  struct Meta {
    std::string views, date, line;
  };
  // The bullet appears only between two non-empty parts, so a missing views or date text leaves no
  // stray separator.
  for (const Meta& m : std::vector<Meta>{{"", "2 days ago", "2 days ago"},
                                         {"1M views", "", "1M views"},
                                         {"", "", ""},
                                         {"1M views", "2 days ago", "1M views \u2022 2 days ago"}}) {
    WatchNext w;
    w.views_text = m.views;
    w.date_text = m.date;
    EXPECT_EQ(metadata_line(w), m.line);
  }

  // The channel: the details' when it has an id, else the item's, else none.
  VideoItem item = test::short_video(1);
  item.channel_id = "UCitem";
  item.channel_name = "Item channel";
  auto from_details = short_channel(item, &d);
  ASSERT_TRUE(from_details);
  EXPECT_EQ(from_details->id, "UCowner");
  EXPECT_EQ(from_details->subscribers_text, "12K subscribers");
  // Only the id is cleared; the copy keeps its subscribers text. The missing text further down
  // thus shows that the id decides for the whole channel and the two sources are not mixed.
  WatchNext ownerless = d;
  ownerless.channel_id.clear();
  auto from_item = short_channel(item, &ownerless);
  ASSERT_TRUE(from_item);
  EXPECT_EQ(from_item->id, "UCitem");
  EXPECT_EQ(from_item->name, "Item channel");
  EXPECT_FALSE(from_item->subscribers_text);
  item.channel_id.reset();
  EXPECT_FALSE(short_channel(item, &ownerless));
  EXPECT_FALSE(short_channel(item, nullptr));

  EXPECT_EQ(share_link("aB3_-xyz123"), "https://youtube.com/shorts/aB3_-xyz123");
  // This id has the right length of 11, so it is the dots and slashes that get it refused. The
  // next one has valid characters but only 10 of them.
  EXPECT_FALSE(share_link("abc/../../x"));
  EXPECT_FALSE(share_link("aB3_-xyz12"));
  EXPECT_FALSE(placeholder_short("aB3_-xyz12?"));
}

}  // namespace
}  // namespace kelvarin::ui::shorts
