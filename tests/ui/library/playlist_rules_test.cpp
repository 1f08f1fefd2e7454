// The playlist page's rules as tables: the search that keeps playlist places, the five stable sorts
// under full Unicode lower-casing, the count and duration line, which buttons a playlist has, the
// texts of "Remove watched", and where playing a row starts.
#include "LibraryFixture.h"

#include "ui/pages/playlist/PlaylistRules.h"

namespace kelvarin::ui::playlist {
namespace {

using test::lib_video;

std::vector<size_t> positions(const std::vector<PlaylistEntry>& entries) {
  std::vector<size_t> out;
  for (const auto& e : entries) out.push_back(e.first);
  return out;
}

TEST(PlaylistRules, TheSearchKeepsPlaylistPlaces) {
  const std::vector<VideoItem> videos = {
      lib_video("a", "Intro"),
      lib_video("b", "Lofi MIX", "Beats"),
      lib_video("c", "STRASSE"),
      lib_video("d", "Straße"),
      lib_video("e", "\u039f\u0394\u039f\u03a3"),
      lib_video("f", "talk", "Remix Radio"),
      lib_video("g", "D\u0130YARBAKIR \u0131l\u0131k"),
  };
  struct Case {
    const char* search;
    std::vector<size_t> kept;
  };
  const Case cases[] = {
      {"", {0, 1, 2, 3, 4, 5, 6}},
      {"  MiX  ", {1, 5}},  // trimmed and lower-cased; the channel name too
      {"strasse", {2}},     // lower-casing keeps ß: Straße is not "strasse"
      {"straße", {3}},
      {"\u03bf\u03b4\u03bf\u03c2", {4}},  // the capital sigma at the word's end lowers to the final one
      {"\u039f\u0394\u039f\u03a3", {4}},
      {"\u03bf\u03b4\u03bf\u03c3", {}},
      {"\u0131l\u0131k", {6}},  // dotless i stays itself
      {"diyarbakir", {}},       // the dotted capital lowers to i with a combining dot
      {"di\u0307yarbakir", {6}},
      {"nothing", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.search);
    EXPECT_EQ(positions(playlist_rows(videos, c.search, PlaylistSort::Default)), c.kept);
  }
}

TEST(PlaylistRules, FiveStableSorts) {
  const std::vector<VideoItem> videos = {
      lib_video("0", "intro", "beta", 30),
      lib_video("1", "Ab", "Alpha", std::nullopt),
      lib_video("2", "abc", "beta", 0),
      lib_video("3", "Intro", "ALPHA", 30),
      lib_video("4", "AA", "Émile", 600),
      lib_video("5", "Zoe", "zoe", 5),
      lib_video("6", "Émile", "Zoe", std::nullopt),
  };
  struct Case {
    PlaylistSort sort;
    std::vector<size_t> order;
  };
  const Case cases[] = {
      {PlaylistSort::Default, {0, 1, 2, 3, 4, 5, 6}},
      // "AA" < "Ab" < "abc"; intro and Intro keep their order; Émile (é above every ASCII letter) last.
      {PlaylistSort::Title, {4, 1, 2, 0, 3, 5, 6}},
      // No duration counts 0: after every positive one, in playlist order with the zero-length one.
      {PlaylistSort::Longest, {4, 0, 3, 5, 1, 2, 6}},
      // No duration counts as the longest: after every video with one, even 0 s.
      {PlaylistSort::Shortest, {2, 5, 0, 3, 4, 1, 6}},
      {PlaylistSort::Channel, {1, 3, 0, 2, 5, 6, 4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.sort));
    EXPECT_EQ(positions(playlist_rows(videos, "", c.sort)), c.order);
  }
  // Searched and sorted, each row keeps its place in the playlist.
  EXPECT_EQ(positions(playlist_rows(videos, "INTRO", PlaylistSort::Title)), (std::vector<size_t>{0, 3}));
  EXPECT_TRUE(playlist_rows({}, "", PlaylistSort::Title).empty());
}

TEST(PlaylistRules, CountAndDurationLine) {
  auto lasting = [](std::vector<std::optional<uint64_t>> durations) {
    std::vector<VideoItem> out;
    for (size_t i = 0; i < durations.size(); ++i) out.push_back(lib_video(std::to_string(i), "", "", durations[i]));
    return out;
  };
  std::vector<std::optional<uint64_t>> twelve(12, 300);
  twelve[0] = 425;  // 11 x 300 + 425 = 3,725 s
  EXPECT_EQ(count_line(std::nullopt, lasting(twelve)), "12 videos, 1 h 2 min");
  EXPECT_EQ(count_line(std::string("12 videos"), lasting(twelve)), "12 videos, 1 h 2 min");
  EXPECT_EQ(count_line(std::nullopt, lasting({59})), "1 video, 0 min");  // one video, not "1 videos"
  EXPECT_EQ(count_line(std::nullopt, lasting({std::nullopt, std::nullopt})), "2 videos");
  EXPECT_EQ(count_line(std::string("1,234 videos"), {}), "1,234 videos");
  EXPECT_EQ(count_line(std::nullopt, lasting({3600})), "1 video, 1 h 0 min");
}

TEST(PlaylistRules, WhichButtonsAPlaylistHas) {
  struct Case {
    const char* name;
    PlaylistSource source;
    bool is_protected;
    std::string title;
    bool has_record;
    bool save, remove_watched, rename, rows;
  };
  const Case cases[] = {
      {"local Watch later", LocalSource{1}, true, "Watch later", false, false, true, false, true},
      {"local Favorites", LocalSource{2}, true, "Favorites", false, false, false, false, true},
      {"user list named Watch later", LocalSource{3}, false, "Watch later", false, false, false, true, true},
      {"account WL", YouTubeSource{"WL"}, false, "Watch later", true, true, true, false, false},
      {"an id beginning with WL", YouTubeSource{"WLx"}, false, "x", true, true, false, false, false},
      {"YouTube before its record", YouTubeSource{"PL1"}, false, "Playlist", false, false, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const HeaderButtons b = header_buttons(c.source, c.is_protected, c.title, c.has_record);
    EXPECT_EQ(b.save, c.save);
    EXPECT_EQ(b.remove_watched, c.remove_watched);
    EXPECT_EQ(b.rename, c.rename);
    EXPECT_EQ(b.row_buttons, c.rows);
  }
  EXPECT_EQ(shown_title("Playlist", false, true), "Playlist");
  EXPECT_EQ(list_id(LocalSource{7}), "local:7");
  EXPECT_EQ(list_id(YouTubeSource{"PL1"}), "PL1");
  EXPECT_EQ(playlist_link(YouTubeSource{"PL1"}, "https://www.youtube.com"),
            "https://www.youtube.com/playlist?list=PL1");
  EXPECT_EQ(playlist_link(LocalSource{7}, "https://www.youtube.com"), std::nullopt);
}

TEST(PlaylistRules, RemoveWatchedTexts) {
  EXPECT_EQ(remove_watched_question(2, "Watch later"), "2 watched videos will be removed from Watch later.");
  EXPECT_EQ(remove_watched_question(1, "Watch later"), "1 watched video will be removed from Watch later.");
  EXPECT_EQ(removed_watched_toast(2), "Removed 2 watched videos");
  EXPECT_EQ(removed_watched_toast(1), "Removed 1 watched video");
  EXPECT_EQ(no_watched_toast("Watch later"), "No watched videos in Watch later");
  const std::vector<VideoItem> videos = {lib_video("a"), lib_video("b"), lib_video("c")};
  EXPECT_EQ(watched_video_ids(videos, [](const std::string& id) { return id != "b"; }),
            (std::vector<std::string>{"a", "c"}));
  EXPECT_TRUE(watched_video_ids(videos, {}).empty()) << "no watch positions: nothing is watched";
}

// Regression: playing a row of a searched or sorted list started at its row on screen.
TEST(PlaylistRules, PlayingARowStartsAtItsPlaceInThePlaylist) {
  const std::vector<VideoItem> videos = {lib_video("a", "c"), lib_video("b", "a"), lib_video("c", "b")};
  const auto rows = playlist_rows(videos, "", PlaylistSort::Title);
  ASSERT_EQ(rows[0].second.id, "b");
  auto request = play_entry(videos, rows[0].first, LocalSource{4});
  ASSERT_TRUE(request);
  EXPECT_EQ(test::video_ids(request->queue), (std::vector<std::string>{"a", "b", "c"})) << "the playlist's order";
  EXPECT_EQ(request->position, 1u);
  EXPECT_EQ(request->queue[request->position].id, "b");
  EXPECT_EQ(request->list_id, "local:4");
  EXPECT_FALSE(play_entry(videos, 3, LocalSource{4}));

  auto all = play_all(videos, YouTubeSource{"PL1"}, false, {});
  ASSERT_TRUE(all);
  EXPECT_EQ(all->position, 0u);
  EXPECT_EQ(all->list_id, "PL1");
  auto shuffled = play_all(videos, YouTubeSource{"PL1"}, true, [](uint64_t) { return uint64_t{0}; });
  ASSERT_TRUE(shuffled);
  EXPECT_EQ(test::video_ids(shuffled->queue), (std::vector<std::string>{"b", "c", "a"}));
  EXPECT_EQ(shuffled->list_id, std::nullopt) << "a shuffled queue is no playlist";
  EXPECT_FALSE(play_all({}, YouTubeSource{"PL1"}, false, {}));
}

}  // namespace
}  // namespace kelvarin::ui::playlist
