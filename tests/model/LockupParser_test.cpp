/*
 * Checks how lockup and tile JSON turns into video, playlist and channel items: which text becomes
 * the channel, the view count or the age, what badges and overlays say about live state and
 * length, and which input gives no item. String builders wrap the few parts a test varies in the
 * deep nesting the parsers expect; the text is then parsed and its root view handed to the parser
 * under test. The builders paste their arguments in without escaping, so each must already be
 * valid at its place in the JSON.
 */
#include "model/LockupParser.h"

#include "JsonTestUtil.h"
#include "core/Endpoints.h"

#include <gtest/gtest.h>

#include <string>

namespace kelvarin {
namespace {

using test::json;

// A lockup of `type` with the given metadata rows (JSON arrays of parts) and badge texts.
std::string lockup(const std::string& type, const std::vector<std::vector<std::string>>& rows,
                   const std::vector<std::string>& badges = {}, bool image = true) {
  std::string r = R"({"contentId":"vid","contentType":")" + type + R"(",)";
  // Badges sit inside the image, so with `image` false the `badges` argument has no effect.
  if (image) {
    // This single source is the only candidate for the main thumbnail and also has a width that
    // suits the compact one, so tests expect the same URL in both fields.
    r += R"("contentImage":{"thumbnailViewModel":{"image":{"sources":[{"url":"https://i/x.jpg","width":336,"height":188}]},)";
    r += R"("overlays":[{"thumbnailOverlayBadgeViewModel":{"thumbnailBadges":[)";
    for (size_t i = 0; i < badges.size(); ++i) {
      if (i) r += ',';
      r += R"({"thumbnailBadgeViewModel":{"text":")" + badges[i] + R"("}})";
    }
    // Closes the badge array, its view model, the overlay, the overlay list, thumbnailViewModel
    // and contentImage. Overlays are therefore siblings of `image`.
    r += "]}}]}},";
  }
  r += R"("metadata":{"lockupMetadataViewModel":{"title":{"content":"Title"},"metadata":{"contentMetadataViewModel":{"metadataRows":[)";
  // Without rows the array stays empty but the metadata view model is still there, which is enough
  // for an item.
  for (size_t i = 0; i < rows.size(); ++i) {
    if (i) r += ',';
    r += R"({"metadataParts":[)";
    for (size_t j = 0; j < rows[i].size(); ++j) {
      if (j) r += ',';
      r += rows[i][j];
    }
    r += "]}";
  }
  r += "]}}}}}";
  return r;
}

std::string part(const std::string& text) { return R"({"text":{"content":")" + text + R"("}})"; }
// Like part(), with a tap target added. The target's browse id becomes the channel id for "UCchan"
// but not for "FEmusic".
std::string linked(const std::string& text, const std::string& browse_id) {
  return R"({"text":{"content":")" + text +
         R"(","commandRuns":[{"onTap":{"innertubeCommand":{"browseEndpoint":{"browseId":")" + browse_id + R"("}}}}]}})";
}

// Returns a copy, since the item ends with this function. If no video comes out, it records a
// failure and returns an empty one, so the caller's checks go on instead of following a null
// pointer.
VideoItem video_of(const std::string& text) {
  auto doc = json(text);
  auto item = parse_lockup_item(doc.root());
  if (!item || !as_video(*item)) {
    ADD_FAILURE() << "no video from " << text;
    return {};
  }
  return *as_video(*item);
}

TEST(LockupItem, SortsMetadataPartsByContent) {
  auto v = video_of(lockup("LOCKUP_CONTENT_TYPE_VIDEO",
                           {{linked("Channel", "UCchan")}, {part("1.2M views"), part("3 days ago")}}));
  EXPECT_EQ(v.title, "Title");
  EXPECT_EQ(v.channel_name, "Channel");
  EXPECT_EQ(v.channel_id, "UCchan");
  EXPECT_EQ(v.views_text, "1.2M views");
  EXPECT_EQ(v.published_text, "3 days ago");
  EXPECT_TRUE(v.published_ts);
  EXPECT_EQ(v.thumbnail, "https://i/x.jpg");
  EXPECT_EQ(v.compact_thumbnail, "https://i/x.jpg");
  EXPECT_FALSE(v.is_short);

  // Here the count shares a row with the channel and the age has its own, so position does not
  // decide. " 1.2K " is trimmed and then gets the suffix, giving "1.2K views".
  auto bare = video_of(lockup("LOCKUP_CONTENT_TYPE_VIDEO", {{part("Some Channel"), part(" 1.2K ")}, {part("5 years ago")}}));
  EXPECT_EQ(bare.channel_name, "Some Channel");
  EXPECT_FALSE(bare.channel_id);
  EXPECT_EQ(bare.views_text, "1.2K views");
  EXPECT_EQ(bare.published_text, "5 years ago");

  // An age without "ago" is still found by reading it; a part linked elsewhere is not the channel.
  auto other = video_of(lockup("LOCKUP_CONTENT_TYPE_MUSIC", {{linked("Topic", "FEmusic"), part("vor 3 Tagen")}}));
  EXPECT_EQ(other.channel_name, "Topic");
  EXPECT_EQ(other.published_text, "vor 3 Tagen");
  EXPECT_FALSE(other.channel_id);
}

TEST(LockupItem, BadgesGiveLiveUpcomingAndDuration) {
  // The two badges are read independently: LIVE sets the flag, and 12:34 still gives 12 * 60 + 34
  // = 754 seconds.
  auto live = video_of(lockup("LOCKUP_CONTENT_TYPE_VIDEO", {}, {"12:34", "LIVE"}));
  EXPECT_TRUE(live.is_live);
  EXPECT_EQ(live.duration_text, "12:34");
  EXPECT_EQ(live.duration_secs, 754u);
  auto upcoming = video_of(lockup("LOCKUP_CONTENT_TYPE_VIDEO", {}, {"Upcoming"}));
  EXPECT_TRUE(upcoming.is_upcoming);
  // The badge text sets the flag and is not taken for a duration.
  EXPECT_FALSE(upcoming.duration_text);
  auto short_video = video_of(lockup("LOCKUP_CONTENT_TYPE_SHORT", {}, {}, false));
  EXPECT_TRUE(short_video.is_short);
  // Without an image the URL is built from the content id and the configured thumbnail base; the
  // compact thumbnail has no such fallback.
  EXPECT_EQ(short_video.thumbnail, endpoints()->thumbnails + "/vi/vid/hqdefault.jpg");
  EXPECT_FALSE(short_video.compact_thumbnail);
}

TEST(LockupItem, KindsByContentType) {
  for (const char* type : {"LOCKUP_CONTENT_TYPE_UNKNOWN", ""}) {
    SCOPED_TRACE(type);
    EXPECT_FALSE(parse_lockup_item(json(lockup(type, {})).root()));
  }
  EXPECT_FALSE(parse_lockup_item(json(R"({"contentId":"x","contentType":"LOCKUP_CONTENT_TYPE_VIDEO"})").root()))
      << "no metadata view model";
  // This one has the metadata view model but no contentId.
  EXPECT_FALSE(parse_lockup_item(json(R"({"contentType":"LOCKUP_CONTENT_TYPE_VIDEO","metadata":{"lockupMetadataViewModel":{}}})").root()));
  EXPECT_FALSE(parse_lockup_item(json(R"([1])").root()));

  auto ad = lockup("LOCKUP_CONTENT_TYPE_VIDEO", {});
  // Position 1 is just behind the opening brace, and the fragment brings its own comma, so the
  // text stays valid JSON. The marker is then the only difference from lockups that do give a
  // video.
  ad.insert(1, R"("adSlotLoggingData":{},)");
  EXPECT_FALSE(parse_lockup_item(json(ad).root()));

  auto mix = lockup("LOCKUP_CONTENT_TYPE_PLAYLIST", {{linked("Owner", "UCown")}}, {"25 videos", "Mix"}, false);
  mix.insert(1, R"("rendererContext":{"commandContext":{"onTap":{"innertubeCommand":{"watchEndpoint":{"videoId":"first"}}}}},)");
  // The document is a temporary that is gone after this statement, so the item must own its
  // strings by then.
  auto item = parse_lockup_item(json(mix).root());
  ASSERT_TRUE(item && as_playlist(*item));
  auto* p = as_playlist(*item);
  EXPECT_EQ(p->id, "vid");
  EXPECT_FALSE(p->thumbnail) << "playlists get no fallback still";
  EXPECT_FALSE(p->video_count_text) << "badges are read from the image, and there is none";
  EXPECT_EQ(p->channel_name, "Owner");
  EXPECT_EQ(p->first_video_id, "first");

  // A podcast becomes a playlist too, and of its two badges only "25 videos" is taken as the
  // count.
  auto counted = parse_lockup_item(json(lockup("LOCKUP_CONTENT_TYPE_PODCAST", {}, {"25 videos", "Mix"})).root());
  ASSERT_TRUE(counted && as_playlist(*counted));
  EXPECT_EQ(as_playlist(*counted)->video_count_text, "25 videos");

  auto channel = parse_lockup_item(json(lockup("LOCKUP_CONTENT_TYPE_CHANNEL", {{part("1M subscribers")}})).root());
  ASSERT_TRUE(channel && as_channel(*channel));
  // The expected channel has an id, a name and an avatar and leaves the rest at their defaults, so
  // the "1M subscribers" part must not end up in a field.
  EXPECT_EQ(*as_channel(*channel), (ChannelItem{"vid", "Title", "https://i/x.jpg"}));
}

TEST(AppendViewsSuffix, OnlyBareCounts) {
  // The suffix is added to ASCII digits with a comma, a point or a capital unit. A small "m", a
  // space before the unit, other digits or any further word leave the text alone, so "views" is
  // not added twice.
  const std::pair<const char*, const char*> cases[] = {
      {"12,345", "12,345 views"}, {"1.5M", "1.5M views"},   {"1.2K views", "1.2K views"},
      {"1.5m", "1.5m"},           {"1.5 M", "1.5 M"},       {"١٢", "١٢"},
      {"3 watching", "3 watching"},
  };
  for (const auto& [in, out] : cases) {
    SCOPED_TRACE(in);
    EXPECT_EQ(append_views_suffix(in), out);
  }
}

// `extra` is a run of whole members and must end with a comma; `overlay` is one JSON object or
// nothing. All line texts become items of a single line.
std::string tile(const std::string& extra, const std::vector<std::string>& line_texts,
                 const std::string& overlay = "") {
  std::string t = R"({"contentId":"tid",)" + extra + R"("header":{"tileHeaderRenderer":{"thumbnail":{"thumbnails":[)"
                  R"({"url":"https://i/t.jpg","width":480,"height":270}]},"thumbnailOverlays":[)" +
                  overlay + R"(]}},"metadata":{"tileMetadataRenderer":{"title":{"simpleText":"Tile"},"lines":[{"lineRenderer":{"items":[)";
  for (size_t i = 0; i < line_texts.size(); ++i) {
    if (i) t += ',';
    t += R"({"lineItemRenderer":{"text":{"simpleText":")" + line_texts[i] + R"("}}})";
  }
  return t + "]}}]}}}";
}

TEST(TileItem, LinesBecomeChannelViewsAndAge) {
  // The bullet is a mere separator and fills no field.
  auto doc = json(tile("", {"Channel A", "\u2022", "1.2M views", "2 years ago"}));
  auto v = parse_tile_item(doc.root());
  ASSERT_TRUE(v);
  EXPECT_EQ(v->id, "tid");
  EXPECT_EQ(v->title, "Tile");
  EXPECT_EQ(v->channel_name, "Channel A");
  EXPECT_EQ(v->views_text, "1.2M views");
  EXPECT_EQ(v->published_text, "2 years ago");
  EXPECT_FALSE(v->published_ts) << "tiles keep the text only";
  EXPECT_EQ(v->thumbnail, "https://i/t.jpg");
  EXPECT_EQ(v->compact_thumbnail, "https://i/t.jpg");

  // The first text is taken as the channel even if it is a number, so a lone "123" does not count
  // as views.
  auto lone = parse_tile_item(json(tile("", {"123"})).root());
  ASSERT_TRUE(lone);
  EXPECT_FALSE(lone->views_text);
  EXPECT_EQ(lone->channel_name, "123");

  // With the channel already filled, the bare number becomes the views, without the suffix that
  // lockups add. Bullets and spaces around the age are stripped.
  auto counted = parse_tile_item(json(tile("", {"Chan", "456", "\u2022 3 weeks ago \u2022"})).root());
  ASSERT_TRUE(counted);
  EXPECT_EQ(counted->views_text, "456");
  EXPECT_EQ(counted->published_text, "3 weeks ago");
}

TEST(TileItem, OverlaysAndContentTypes) {
  auto live = parse_tile_item(
      json(tile("", {}, R"({"thumbnailOverlayTimeStatusRenderer":{"text":{"simpleText":"LIVE"},"style":"LIVE"}})")).root());
  ASSERT_TRUE(live);
  EXPECT_TRUE(live->is_live);
  EXPECT_FALSE(live->duration_text);
  auto timed = parse_tile_item(
      json(tile("", {}, R"({"thumbnailOverlayTimeStatusRenderer":{"text":{"simpleText":"1:02:03"},"style":"DEFAULT"}})")).root());
  ASSERT_TRUE(timed);
  EXPECT_FALSE(timed->is_live);
  EXPECT_EQ(timed->duration_text, "1:02:03");
  // 1 * 3600 + 2 * 60 + 3 = 3723.
  EXPECT_EQ(timed->duration_secs, 3'723u);

  // Of these three content types only the shorts one is refused; an empty one or a number does not
  // stop the tile from being read.
  EXPECT_FALSE(parse_tile_item(json(tile(R"("contentType":"TILE_CONTENT_TYPE_SHORTS",)", {})).root()));
  EXPECT_TRUE(parse_tile_item(json(tile(R"("contentType":"",)", {})).root()));
  EXPECT_TRUE(parse_tile_item(json(tile(R"("contentType":3,)", {})).root()));
  EXPECT_FALSE(parse_tile_item(json(R"({"contentId":"x"})").root())) << "no tileMetadataRenderer";
  // With no contentId the id comes from the watch endpoint, and with no header the thumbnail is
  // built from that id.
  auto by_endpoint = parse_tile_item(
      json(R"({"onSelectCommand":{"watchEndpoint":{"videoId":"w"}},"metadata":{"tileMetadataRenderer":{}}})").root());
  ASSERT_TRUE(by_endpoint);
  EXPECT_EQ(by_endpoint->id, "w");
  EXPECT_EQ(by_endpoint->thumbnail, endpoints()->thumbnails + "/vi/w/hqdefault.jpg");
}

TEST(MapTileItems, KeepsNonEmptyTextsUntrimmed) {
  auto doc = json(R"([{"text":{"simpleText":" A "}},{"text":{"simpleText":""}},{"text":{"simpleText":" \u2022 "}},
                      {"other":1},5,{"text":{"runs":[{"text":"B"}]}}])");
  // The views point into `doc`, which must outlive them.
  std::vector<JsonView> items;
  for (auto e : doc.root().elements()) items.emplace_back(e);
  EXPECT_EQ(map_tile_items(items), (std::vector<std::string>{" A ", "B"}));
}

}  // namespace
}  // namespace kelvarin
