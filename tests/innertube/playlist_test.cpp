// Playlist pages: every recorded playlist answer, then the header rules on small answers.

#include "api/innertube/Playlist.h"

#include "InnerTubeTestSupport.h"

namespace kelvarin {
namespace {

using test::json;
using test::ResponseKind;

// Checks read_playlist_page alone: an answer is parsed, its root is handed over with a playlist
// id, and the returned PlaylistInfo is compared. Recorded pages come from fixture files, while the
// small answers are put together as text by header_part and page_header and go through the helper
// here. No host or request takes part.
PlaylistInfo read(const std::string& answer) {
  auto doc = json(answer);
  return read_playlist_page("PLrequested", doc.root());
}

TEST(PlaylistRecorded, EveryPlaylistPageGivesATitleAndVideos) {
  for (const auto& recorded : test::recorded_of({ResponseKind::Playlist})) {
    SCOPED_TRACE(recorded.relative);
    auto doc = test::load_json(recorded.path);
    PlaylistInfo info = read_playlist_page("PLrequested", doc.root());
    // The same made-up id is passed for each recording, so the id has to come from the argument
    // and not from the page.
    EXPECT_EQ(info.playlist.id, "PLrequested");
    EXPECT_FALSE(info.playlist.title.empty());
    // Stops the test on an empty list, because front() below is undefined on an empty vector.
    ASSERT_FALSE(info.videos.empty());
    for (const VideoItem& video : info.videos) {
      EXPECT_TRUE(test::is_video_id(video.id)) << video.id;
      EXPECT_FALSE(video.thumbnail.empty());
    }
    EXPECT_EQ(info.playlist.first_video_id, info.videos.front().id);
    EXPECT_EQ(info.playlist.thumbnail, info.videos.front().thumbnail);
    // A page without a channel id passes; one that has it must give the "UC" form.
    if (info.playlist.channel_id) {
      EXPECT_TRUE(info.playlist.channel_id->starts_with("UC"));
    }
  }
}

TEST(PlaylistRecorded, ChosenPagesGiveTheirHeaders) {
  {
    auto doc = test::load_json(test::fixture_path("innertube/browse/playlist-2024-11.json"));
    PlaylistInfo info = read_playlist_page("PLWwAypAcFRgKAIIFqBr9oy-ZYZnixa_Fj", doc.root());
    EXPECT_TRUE(info.playlist.title.starts_with("I Wanna Rock Super Gigantic Playlist 1"));
    // The owner's part carries its text inside the owner's avatar stack.
    EXPECT_EQ(info.playlist.channel_name, "Tomas Nilsson TOMPA571");
    // These members are optionals compared with plain text. An empty optional is unequal to any
    // text, so presence is checked as well.
    EXPECT_EQ(info.playlist.channel_id, "UCHSPWoY1J5fbDVbcnyeqwdw");
    EXPECT_EQ(info.playlist.video_count_text, "5,000 videos");
    // The left side guards the dereference: a missing description fails the check instead of being
    // read.
    EXPECT_TRUE(info.description && info.description->starts_with("UPDATED INFO"));
    EXPECT_EQ(info.videos.size(), 102u);
    EXPECT_TRUE(info.continuation);
  }
  {
    // A first page fetched by its own token: items in a reload command next to an empty "contents".
    auto doc = test::load_json(test::fixture_path("innertube/browse/playlist-first-page-reload-2026-01.json"));
    PlaylistInfo info = read_playlist_page("PLWwAypAcFRgKAIIFqBr9oy-ZYZnixa_Fj", doc.root());
    EXPECT_EQ(info.videos.size(), 100u);
    EXPECT_TRUE(info.continuation);
  }
  {
    auto doc = test::load_json(test::fixture_path("innertube/browse/playlist-unavailable-2026-01.json"));
    PlaylistInfo info = read_playlist_page("PL11111111111111111111111111111111", doc.root());
    // An unavailable playlist still gives a PlaylistInfo and no error, so callers can tell it by
    // the empty title and the empty list.
    EXPECT_TRUE(info.playlist.title.empty());
    EXPECT_TRUE(info.videos.empty());
    EXPECT_FALSE(info.playlist.thumbnail || info.playlist.first_video_id || info.continuation);
  }
}

// Builds one metadata part; header_part("x") gives {"text":{"content":"x"}}. The text is pasted in
// without escaping, so a quote or backslash in it would break the JSON. An empty browse_id leaves
// the whole rendererContext out.
std::string header_part(const std::string& text, const std::string& browse_id = "") {
  std::string part = R"({"text":{"content":")" + text + R"("})";
  if (!browse_id.empty()) {
    part += R"(,"rendererContext":{"commandContext":{"onTap":{"innertubeCommand":{"browseEndpoint":{"browseId":")" +
            browse_id + R"("}}}}})";
  }
  return part + "}";
}

// Returns a bare "header" member, so the caller adds the outer braces. The parts share a single
// row and are joined by the caller with commas. The extra text lands beside "metadata" in the view
// model and must start with its own comma.
std::string page_header(const std::string& parts, const std::string& extra = "") {
  return R"("header":{"pageHeaderRenderer":{"pageTitle":"Header title","content":{"pageHeaderViewModel":{"metadata":{
    "contentMetadataViewModel":{"metadataRows":[{"metadataParts":[)" +
         parts + "]}]}}" + extra + "}}}}";
}

TEST(PlaylistReading, PageHeaderParts) {
  PlaylistInfo info = read("{" +
                           page_header(header_part("by by Some Channel", "UCsome") + "," + header_part("12 videos") +
                                       "," + header_part("1,234 views") + "," + header_part("by Not A Channel", "VLx") +
                                       "," + header_part("1 Video")) +
                           "}");
  EXPECT_EQ(info.playlist.title, "Header title");
  // Both leading "by " are taken off, not just the first.
  EXPECT_EQ(info.playlist.channel_name, "Some Channel");
  // The later "by Not A Channel" part links to "VLx", and it must not replace the channel already
  // read.
  EXPECT_EQ(info.playlist.channel_id, "UCsome");
  EXPECT_EQ(info.playlist.video_count_text, "1 Video") << "a later video count wins";
  EXPECT_FALSE(info.description);
}

TEST(PlaylistReading, MetadataTitleWinsAndTheOlderHeaderIsReadOnlyAlone) {
  const std::string metadata = R"("metadata":{"playlistMetadataRenderer":{"title":"Meta title"}})";
  const std::string old_header =
      R"("playlistHeaderRenderer":{"numVideosText":{"runs":[{"text":"3"},{"text":" videos"}]},
    "ownerText":{"simpleText":""},"descriptionText":{"simpleText":"old description"}})";

  PlaylistInfo newer =
      read("{" + metadata + "," +
           page_header(header_part("x"),
                       R"(,"description":{"descriptionPreviewViewModel":{"description":{"content":""}}})") +
           "}");
  EXPECT_EQ(newer.playlist.title, "Meta title");
  // An absent description would be an empty optional and unequal to "", so this tells present but
  // empty from missing.
  EXPECT_EQ(newer.description, "") << "present, though empty";

  PlaylistInfo older = read(R"({"header":{)" + old_header + "}}");
  // The runs "3" and " videos" are joined as they stand, the space being part of the second run.
  EXPECT_EQ(older.playlist.video_count_text, "3 videos");
  EXPECT_FALSE(older.playlist.channel_name) << "an empty owner is absent";
  EXPECT_EQ(older.description, "old description");
  EXPECT_TRUE(older.playlist.title.empty()) << "the older header has no title to give";
}

TEST(PlaylistReading, TheCoverIsTheFirstVideosNotTheFirstItems) {
  // The playlist item comes first and has no thumbnail. It is left out of videos, so the cover
  // must be taken from that list and not from the raw items.
  PlaylistInfo info = read(R"({"contents":[
    {"playlistRenderer":{"playlistId":"PLother","title":{"simpleText":"p"}}},
    {"playlistVideoRenderer":{"videoId":"aaaaaaaaaaa","title":{"simpleText":"first video"},
      "thumbnail":{"thumbnails":[{"url":"https://i.ytimg.com/vi/aaaaaaaaaaa/hq.jpg","width":480,"height":360}]}}}]})");
  ASSERT_EQ(info.videos.size(), 1u);
  EXPECT_EQ(info.playlist.first_video_id, "aaaaaaaaaaa");
  EXPECT_EQ(info.playlist.thumbnail, info.videos[0].thumbnail);
}

}  // namespace
}  // namespace kelvarin
