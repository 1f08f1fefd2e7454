// What the Channel page shows: which entries stay (a blocked channel's own page keeps its videos),
// the grid's layout by tab, the widths, the about preview and the speed label.

#include "HomeFakes.h"
#include "ui/kit/ContentFilter.h"
#include "ui/pages/channel/ChannelRules.h"

#include <gtest/gtest.h>

namespace kelvarin::ui::channel {
namespace {

// Every entry is video number 1; only the channel, the Short flag and the title differ, so these
// alone decide whether it is kept.
VideoItem of(std::string channel_id, bool is_short = false, std::string title = "A title") {
  VideoItem v = test::video(1, is_short);
  v.channel_id = std::move(channel_id);
  v.title = std::move(title);
  return v;
}

// All the filters are on at once. On the blocked channel's own entries none of them applies, not
// even the ones for Shorts, live and keywords, while the same entries from another channel go.
TEST(ChannelRules, KeepChannelVideo) {
  FilterRules s;
  s.hide_shorts = true;
  s.hide_live = true;
  s.blocked_channels = {{"UCblocked", "Blocked"}};
  // Matched without regard to case and inside a longer title: "Spoiler alert" is dropped.
  s.blocked_keywords = {"spoiler"};
  VideoItem live = of("UCother");
  live.is_live = true;
  VideoItem blocked_live = of("UCblocked");
  blocked_live.is_live = true;
  VideoItem no_channel = test::video(2, true);
  struct Case {
    const char* name;
    Item item;
    bool kept;
  };
  const std::vector<Case> cases = {
      {"a plain video", of("UCother"), true},
      {"a Short while Shorts are hidden", of("UCother", true), false},
      {"a live video while live is hidden", live, false},
      {"a blocked keyword", of("UCother", false, "Spoiler alert"), false},
      {"the blocked channel's Short", of("UCblocked", true), true},
      {"the blocked channel's live video", blocked_live, true},
      {"the blocked channel's keyword title", of("UCblocked", false, "spoiler"), true},
      {"a Short without a channel id", no_channel, false},
      {"a channel", test::channel_item("UCblocked"), true},
      {"a playlist", PlaylistItem{}, true},
  };
  for (const auto& c : cases) EXPECT_EQ(keep_channel_video(c.item, s), c.kept) << c.name;
  EXPECT_TRUE(is_blocked_channel(s, "UCblocked"));
  EXPECT_FALSE(is_blocked_channel(s, "UCother"));
}

TEST(ChannelRules, GridByTabAndSearch) {
  // The Shorts layout needs the Shorts tab and no search. Cards name their channel during a search
  // on any tab listed here, and on "featured" without one.
  struct Case {
    std::string_view key;
    bool search;
    bool shorts;
    bool show_channel;
  };
  const std::vector<Case> cases = {
      {"shorts", false, true, false},  {"shorts", true, false, true}, {"featured", false, false, true},
      {"videos", false, false, false}, {"", false, false, false},     {"videos", true, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + (c.search ? " searching" : ""));
    EXPECT_EQ(shorts_layout(c.key, c.search), c.shorts);
    EXPECT_EQ(cards_show_channel(c.key, c.search), c.show_channel);
  }
  EXPECT_EQ(min_card_width(true), 200);
  EXPECT_EQ(min_card_width(false), 280);

  FilterRules s;
  s.hide_shorts = true;
  VideoItem bad = test::video(7);
  bad.id = "bad id here";
  // With Shorts hidden, video 1 and channel UCc remain, the channel written as "-" by ids(). The
  // Short goes by the filter, and the last two go for the space and the slash in their ids.
  const std::vector<Item> items = {test::video_item(1), test::video_item(2, true), test::channel_item("UCc"), bad,
                                   test::channel_item("UC/x")};
  // Hidden Shorts and bad ids go; in the Shorts layout only videos, all drawn as Shorts.
  EXPECT_EQ(test::ids(channel_grid_items(items, s, false)), (std::vector<std::string>{test::vid(1), "-"}));
  // Default rules hide nothing, so Short 2 stays; UCc goes because it is no video.
  const auto shorts = channel_grid_items(items, FilterRules{}, true);
  ASSERT_EQ(test::ids(shorts), (std::vector<std::string>{test::vid(1), test::vid(2)}));
  // Item 1 was an ordinary video, so the flag was set by the layout.
  EXPECT_TRUE(as_video(shorts[0])->is_short);
}

TEST(ChannelRules, WidthsAboutAndSpeed) {
  // 100 is still replaced by a fixed 1000, 101 is taken as it is, and 2000 is capped at 1284.
  EXPECT_EQ(channel_column_width(100), 1000);
  EXPECT_EQ(channel_column_width(101), 101);
  EXPECT_EQ(channel_column_width(2000), 1284);
  EXPECT_FLOAT_EQ(banner_height(1240), 200);

  EXPECT_EQ(about_text(std::nullopt), std::nullopt);
  EXPECT_EQ(about_text(std::string(" \n\t ")), std::nullopt);
  EXPECT_EQ(about_text(std::string("  Hello\nworld  ")), "Hello\nworld");
  // No preview means the text is short enough to show whole.
  EXPECT_EQ(about_preview("Two short\nlines"), std::nullopt);
  // The first 180 characters hold 150 a's, a space and 29 b's. The space, at index 150, lies past
  // 90, so the cut falls there and the broken word is left out.
  const std::string long_text = std::string(150, 'a') + " " + std::string(100, 'b') + "\nmore";
  const auto preview = about_preview(long_text);
  ASSERT_TRUE(preview);
  // Cut at the last white space past half of the 180 characters, then "…".
  EXPECT_EQ(*preview, std::string(150, 'a') + "\u2026");
  // Far below 180 characters, but a third line is enough to cut.
  EXPECT_EQ(about_preview("one\ntwo\nthree"), "one\ntwo\u2026");

  // Only the decimals needed are written: 2 gives "2x", 1.25 keeps both.
  EXPECT_EQ(speed_label(1.5), "1.5x speed");
  EXPECT_EQ(speed_label(2), "2x speed");
  EXPECT_EQ(speed_label(1.25), "1.25x speed");
}

}  // namespace
}  // namespace kelvarin::ui::channel
