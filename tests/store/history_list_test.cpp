/*
 * Checks the compact history list, which takes videos in as full items and has to give back equal
 * ones. Entries go in with push_back and are read as whole videos, single texts or full history
 * entries, all by position. Reordering and truncating change what a position means, so the tests
 * compare contents again afterwards. The samples vary in which fields are present and how long the
 * texts are, where a compact form could go wrong.
 */
#include "store/HistoryList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelvarin {
namespace {

// Sets every optional field and flag, so a case can clear just the ones it is about.
VideoItem full_video() {
  VideoItem v;
  v.id = "dQw4w9WgXcQ";
  v.title = "Обзор — a title past the small-string size";
  v.channel_name = "Channel";
  v.channel_id = "UC0123456789012345678901";
  v.channel_avatar = "https://yt3.ggpht.com/a=s88";
  v.thumbnail = "https://i.ytimg.com/vi/dQw4w9WgXcQ/hqdefault.jpg";
  v.compact_thumbnail = "https://i.ytimg.com/vi/dQw4w9WgXcQ/default.jpg";
  v.duration_text = "3:33";
  v.duration_secs = 213;
  v.views_text = "1.2B views";
  v.published_text = "15 years ago";
  v.published_ts = 1'256'000'000;
  v.description_snippet = "A snippet";
  v.is_live = true;
  v.is_short = true;
  v.is_upcoming = true;
  return v;
}

TEST(HistoryList, KeepsEveryFieldOfEveryShapeOfVideo) {
  struct Case {
    const char* name;
    VideoItem video;
  };
  std::vector<Case> cases;
  cases.push_back({"every field", full_video()});
  cases.push_back({"only the required texts, all empty", VideoItem{}});
  {
    VideoItem v = full_video();  // present but empty is not absent; zero numbers are not absent
    v.channel_id = "";
    v.description_snippet = "";
    v.duration_secs = 0;
    v.published_ts = 0;
    v.is_live = false;
    cases.push_back({"empty optional texts and zero numbers", v});
  }
  {
    VideoItem v = full_video();  // lengths on each side of the one-byte limit and past 16 bits
    v.title = std::string(253, 't');
    v.channel_name = std::string(254, 'c');
    // These three lengths, 253 to 255, and the 70,000 below sit in one video, so a wrongly read
    // length would also shift the texts after it.
    v.thumbnail = std::string(255, 'h');
    v.description_snippet = std::string(70'000, 'd');
    v.published_ts = -86'400;
    cases.push_back({"long texts and a time before 1970", v});
  }
  {
    VideoItem v = full_video();
    v.channel_avatar.reset();
    v.duration_secs.reset();
    v.views_text.reset();
    v.is_short = false;
    cases.push_back({"some fields absent", v});
  }

  HistoryList list;
  for (size_t i = 0; i < cases.size(); ++i)
    list.push_back(cases[i].video, 1000 + static_cast<int64_t>(i), 10.5 * static_cast<double>(i), 60);
  ASSERT_EQ(list.size(), cases.size());
  // Starts full and then carries each case into the next. The second case has no optional fields,
  // so video_into must clear what the first one left there or the comparison fails.
  VideoItem reused = full_video();  // filled over a video holding other values
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    const VideoItem& v = cases[i].video;
    EXPECT_EQ(list.video(i), v);
    list.video_into(i, reused);
    EXPECT_EQ(reused, v);
    EXPECT_EQ(list.video_id(i), v.id);
    EXPECT_EQ(list.title(i), v.title);
    EXPECT_EQ(list.channel_name(i), v.channel_name);
    EXPECT_EQ(list.entry(i), (HistoryEntry{v, 1000 + static_cast<int64_t>(i), 10.5 * static_cast<double>(i), 60}));
  }
}

TEST(HistoryList, EntriesOfTheSameChannelShareItsTextsAndReadBackExactly) {
  // Channels that differ only in an absent or empty id, an avatar, an empty or a long name, each
  // seen several times among the others; then put in another order.
  std::vector<VideoItem> channels;
  channels.push_back(full_video());
  {
    VideoItem v = full_video();
    v.channel_id = "";
    // The same v is changed step by step, so each push differs from the one before in few fields
    // and the last one has no id, no avatar and a 300-byte name.
    channels.push_back(v);
    v.channel_id.reset();
    channels.push_back(v);
    v.channel_avatar = "https://yt3.ggpht.com/b=s88";
    channels.push_back(v);
    v.channel_name = "";
    v.channel_avatar.reset();
    channels.push_back(v);
    v.channel_name = std::string(300, 'n');
    channels.push_back(v);
  }
  std::vector<VideoItem> videos;
  HistoryList list;
  for (int i = 0; i < 40; ++i) {
    // Six channels and a step of seven mean entry i uses channel i % 6, so the same channel
    // returns every sixth entry, with others in between.
    VideoItem v = channels[static_cast<size_t>(i * 7) % channels.size()];
    v.id = "v" + std::to_string(i);
    // Title lengths run from 0 to 39, giving entries of different sizes around the shared channel
    // texts.
    v.title = std::string(static_cast<size_t>(i), 't');
    videos.push_back(v);
    list.push_back(v, i, i, i);
  }
  for (size_t i = 0; i < videos.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(list.video(i), videos[i]);
    EXPECT_EQ(list.channel_name(i), videos[i].channel_name);
  }
  std::vector<uint32_t> order;
  // Reverses the list: order[0] is 39 and order[39] is 0. Position k then holds what was at
  // order[k].
  for (uint32_t i = 0; i < videos.size(); ++i) order.push_back(static_cast<uint32_t>(videos.size()) - 1 - i);
  list.reorder(order);
  // Copied after the reorder, so the copy has to carry both the new order and the channel texts
  // the entries share.
  const HistoryList copy = list;
  for (size_t k = 0; k < videos.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(copy.video(k), videos[order[k]]);
  }
}

TEST(HistoryList, ReorderAndTruncateMoveWholeEntries) {
  HistoryList list;
  for (int i = 0; i < 4; ++i) {
    VideoItem v;
    v.id = "v" + std::to_string(i);
    v.title = std::string(static_cast<size_t>(i) * 100, 'x');  // entries of different sizes
    list.push_back(v, i, i, i);
  }
  // The argument lists old positions in their new order, and a position not named is dropped, so
  // this also shortens the list to three.
  list.reorder({3, 1, 0});  // one left out
  ASSERT_EQ(list.size(), 3u);
  const char* ids[] = {"v3", "v1", "v0"};
  for (size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(list.video_id(k), ids[k]);
    // The digit in the id gives the expected values: "v3" needs a title of 300 bytes and a watch
    // time of 3, so a mix of two entries would show.
    EXPECT_EQ(list.title(k).size(), static_cast<size_t>(ids[k][1] - '0') * 100);
    EXPECT_EQ(list.watched_at(k), ids[k][1] - '0');
  }
  // A length beyond the end changes nothing.
  list.truncate(5);
  EXPECT_EQ(list.size(), 3u);
  list.truncate(1);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list.entries().front().video.id, "v3");
}

}  // namespace
}  // namespace kelvarin
