/*
 * Checks the filters that thin out lists of mixed items: picking videos by kind, dropping entries
 * already seen, and finding a channel by its name. Small builders wrap videos, channels and
 * playlists as Item, and a helper joins the ids of a result into one string, so a single
 * comparison covers both which entries stay and their order. For repeats across pages, the caller
 * owns the set of seen ids and passes it along.
 */
#include "model/ItemFilters.h"

#include <gtest/gtest.h>

#include <string>

namespace kelvarin {
namespace {

Item video(const std::string& id, bool is_short = false, bool is_upcoming = false, bool is_live = false) {
  VideoItem v;
  v.id = id;
  v.is_short = is_short;
  v.is_upcoming = is_upcoming;
  v.is_live = is_live;
  return v;
}
Item channel(const std::string& id, const std::string& name = "") { return ChannelItem{id, name}; }
Item playlist(const std::string& id) { return PlaylistItem{id, ""}; }

template <typename Records>
std::string ids(const Records& records) {
  std::string out;
  for (const auto& r : records) {
    if (!out.empty()) out += ' ';
    if constexpr (std::is_same_v<typename Records::value_type, Item>) {
      std::visit([&](const auto& x) { out += x.id; }, r);
    } else {
      out += r.id;
    }
  }
  return out;
}

TEST(ItemFilters, KeepVideosByKind) {
  std::vector<Item> mixed = {channel("C"), video("a"), video("s", true), playlist("P"), video("u", false, true),
                             video("l", false, false, true)};
  EXPECT_EQ(ids(videos_only(mixed)), "a s u l");
  EXPECT_TRUE(videos_only({channel("C"), playlist("P")}).empty());
  auto shorts = videos_as_shorts(mixed);
  EXPECT_EQ(ids(shorts), "a s u l");
  for (const auto& v : shorts) EXPECT_TRUE(v.is_short);
  EXPECT_EQ(ids(videos_not_short_or_upcoming(mixed)), "a l");
}

TEST(ItemFilters, FirstOccurrenceAcrossPages) {
  // The set must outlive the page loop: "b" is recorded on the first page and refused on the
  // second. The channel "b" is dropped for not being a video.
  IdSet seen;
  std::vector<VideoItem> kept;
  for (auto page : {std::vector<Item>{video("a"), video("b")}, std::vector<Item>{video("b"), channel("b"), video("c")}}) {
    for (auto& item : page) {
      if (auto v = keep_first_video_by_id(std::move(item), seen)) kept.push_back(std::move(*v));
    }
  }
  EXPECT_EQ(ids(kept), "a b c");
}

TEST(ItemFilters, FurtherPagesWithoutWhatIsShown) {
  std::vector<Item> next = {channel("X"), video("a"), video("b")};
  EXPECT_EQ(ids(filter_unseen_items(next, {"a"})), "X b");
  EXPECT_EQ(ids(filter_videos_not_in_set(next, {"a"})), "b");
  EXPECT_EQ(ids(filter_unseen_items(next, {})), "X a b");
  EXPECT_EQ(ids(filter_videos_not_in_set(next, {"A"})), "a b") << "ids compare byte for byte";

  struct Message {
    std::string id;
    std::string text;
  };
  // Two messages share the empty id and both stay, since records are compared with the given set
  // and not with each other.
  std::vector<Message> chat = {{"", "1"}, {"m1", "2"}, {"", "3"}, {"m2", "4"}};
  auto kept = filter_records_not_in_set(chat, {"m1"});
  ASSERT_EQ(kept.size(), 3u);
  EXPECT_EQ(kept[0].text + kept[1].text + kept[2].text, "134");
}

TEST(ItemFilters, FirstChannelNamed) {
  // Names match regardless of case and of blanks at the ends, including a no-break space, but the
  // doubled blank inside this one counts, so UC2 is passed over and UC1 is found before UC3.
  ChannelItem two_blanks{"UC2", "Foo  Bar"};
  ChannelItem padded{"UC1", " \u00a0FOO Bar\t", "https://a"};
  std::vector<Item> items = {video("foo bar"), Item(two_blanks), Item(padded), channel("UC3", "foo bar")};
  auto match = first_channel_named(items, "foo bar");
  ASSERT_TRUE(match);
  EXPECT_EQ(match->id, "UC1");
  EXPECT_EQ(match->avatar, "https://a");
  EXPECT_FALSE(first_channel_named(items, "nobody"));
  EXPECT_EQ(first_channel_named({channel("UCé", "ÉCOLE")}, "école")->id, "UCé");
}

}  // namespace
}  // namespace kelvarin
