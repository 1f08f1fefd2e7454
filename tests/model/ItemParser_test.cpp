/*
 * Small hand-written JSON answers go through parse_items and extract_continuation, and the
 * resulting records are compared field by field. Most tests go through parse, which walks a
 * document against a fixed clock; ids then flattens the page into one string, so that kind, order
 * and omissions are checked together, and only_video takes out a single record for closer checks.
 * Tests that expect a still address built from a video id first point the endpoints at a local
 * host with ScopedEndpoints, which has to be alive while the parse runs.
 */
#include "model/ItemParser.h"

#include "JsonTestUtil.h"
#include "core/Endpoints.h"

#include <gtest/gtest.h>

#include <string>

namespace kelvarin {
namespace {

using test::json;

// Ages are counted back from this clock, which stands still.
const ManualClock kNow(1'700'000'000);

// The document is destroyed when this returns while the page lives on, so the tests read the
// page's texts after their JSON is gone.
ItemPage parse(std::string_view text) {
  auto doc = json(text);
  ItemPage page;
  parse_items(doc.root(), page, kNow);
  return page;
}

// The ids of the page's entries, in order, each led by its kind's letter: "v:a c:b p:c".
std::string ids(const ItemPage& page) {
  std::string out;
  for (const auto& item : page.items) {
    if (!out.empty()) out += ' ';
    // The last branch takes whatever is neither a video nor a channel as a playlist and
    // dereferences it unchecked; a new kind of item needs its own branch here before any test can
    // list it.
    if (auto* v = as_video(item)) out += "v:" + v->id;
    else if (auto* c = as_channel(item)) out += "c:" + c->id;
    else out += "p:" + as_playlist(item)->id;
  }
  return out;
}

// Returns a copy, so callers may pass a temporary page. ADD_FAILURE does not stop the test: on a
// wrong count or kind the caller goes on with an empty record, and its own checks then fail as
// well instead of reading a missing item.
VideoItem only_video(const ItemPage& page) {
  if (page.items.size() != 1 || !as_video(page.items[0])) {
    ADD_FAILURE() << "expected one video, got " << ids(page);
    return {};
  }
  return *as_video(page.items[0]);
}

TEST(ParseItems, WalksEverythingButFurnitureAndAds) {
  // The first four keys each hold a well-formed video, so their absence from the result shows that
  // the whole subtree is skipped. Renderers are found under arbitrary keys such as "x" and "more".
  // A matched renderer is not searched further, which is why "inner" inside the playlist yields no
  // entry.
  auto page = parse(R"({
    "header":{"videoRenderer":{"videoId":"h"}},
    "engagementPanels":[{"videoRenderer":{"videoId":"e"}}],
    "frameworkUpdates":{"videoRenderer":{"videoId":"f"}},
    "adSlotRenderer":{"videoRenderer":{"videoId":"ad"}},
    "contents":[{"videoRenderer":{"videoId":"a"}},{"x":{"y":[{"gridVideoRenderer":{"videoId":"b"}}]}}],
    "more":{"playlistRenderer":{"playlistId":"PL","videoRenderer":{"videoId":"inner"}}},
    "channels":[{"channelRenderer":{"channelId":"UC1"}}]
  })");
  EXPECT_EQ(ids(page), "v:a v:b p:PL c:UC1");
}

// Search continuations put their results under onResponseReceivedCommands; skipping that key left
// page 2 of every search empty.
TEST(ParseItems, CollectsSearchContinuationResults) {
  // The results and the next token are siblings in one array, so a single walk has to pick up
  // both.
  auto page = parse(R"({"onResponseReceivedCommands":[{"appendContinuationItemsAction":{"continuationItems":[
      {"itemSectionRenderer":{"contents":[{"videoRenderer":{"videoId":"p2"}}]}},
      {"continuationItemRenderer":{"continuationEndpoint":{"continuationCommand":{"token":"NEXT"}}}}]}}]})");
  EXPECT_EQ(ids(page), "v:p2");
  EXPECT_EQ(page.continuation, "NEXT");
}

TEST(ParseItems, AdvertisementsInsideRenderers) {
  // Either advertisement mark, the badge style or logging data at some depth, drops a
  // videoRenderer. The same marks do not drop a reel or a playlist, so "reel" and "PL" stay.
  auto page = parse(R"([
    {"videoRenderer":{"videoId":"badge","badges":[{"metadataBadgeRenderer":{"style":"BADGE_STYLE_TYPE_AD"}}]}},
    {"videoRenderer":{"videoId":"logged","a":{"b":{"adSlotLoggingData":{}}}}},
    {"reelItemRenderer":{"videoId":"reel","a":{"adSlotLoggingData":{}}}},
    {"playlistRenderer":{"playlistId":"PL","badges":[{"style":"BADGE_STYLE_TYPE_AD"}]}},
    {"videoRenderer":{"videoId":"ok"}}
  ])");
  EXPECT_EQ(ids(page), "v:reel p:PL v:ok");
}

TEST(ParseItems, AppendsToThePageAndKeepsTheLastToken) {
  ItemPage page;
  // The page starts out filled, to show that parsing adds to it and does not clear it first.
  page.items.emplace_back(ChannelItem{"UCold", "Old"});
  page.continuation = "OLD";
  auto doc = json(R"([
    {"continuationItemRenderer":{"continuationEndpoint":{"continuationCommand":{"token":"A"}}}},
    {"videoRenderer":{"videoId":"x"}},{"videoRenderer":{"videoId":"x"}},
    {"continuationItemRenderer":{"button":{"buttonRenderer":{"command":{"continuationCommand":{"token":"B"}}}}}},
    {"nextContinuationData":{"continuation":7}},
    {"continuationItemRenderer":{"nothing":true}}
  ])");
  parse_items(doc.root(), page);
  // The repeated "x" stays twice: the parser does not remove duplicates.
  EXPECT_EQ(ids(page), "c:UCold v:x v:x");
  // "OLD" gives way to "A" and then to "B". The numeric continuation and the item without a token
  // come later but leave "B" in place, since a token that can't be read does not erase an earlier
  // one.
  EXPECT_EQ(page.continuation, "B");

  // Two other token shapes, with the later one winning again. Inside the view model the numeric
  // token under "x" is passed over and the search goes on to the text under "y".
  auto tv = parse(R"({"a":{"nextContinuationData":{"continuation":"TV"}},
                      "b":{"continuationItemViewModel":{"continuationCommand":{"x":{"token":1},"y":{"token":"VM"}}}}})");
  EXPECT_EQ(tv.continuation, "VM");
  EXPECT_FALSE(parse(R"({"contents":[]})").continuation);
}

TEST(ExtractContinuation, FirstPresentPathDecides) {
  // The direct endpoint is tried first, then the button, then a search at any depth. A path that
  // is present settles the result even when its token is not a text: in the second case the 5
  // gives nothing, although the button holds a usable "b".
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {R"({"continuationEndpoint":{"continuationCommand":{"token":"a"}}})", "a"},
      {R"({"continuationEndpoint":{"continuationCommand":{"token":5}},
           "button":{"buttonRenderer":{"command":{"continuationCommand":{"token":"b"}}}}})",
       std::nullopt},
      {R"({"button":{"buttonRenderer":{"command":{"continuationCommand":{"token":"b"}}}}})", "b"},
      {R"({"x":[{"continuationCommand":{"token":"deep"}}]})", "deep"},
      {R"({"x":{"continuationCommand":"not an object"}})", std::nullopt},
      {R"({})", std::nullopt},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(extract_continuation(json(text).root()), expected);
  }
}

TEST(VideoRenderer, FieldsAndTheirFallbacks) {
  // Must be set before the parse, because the thumbnail address is built from the id and this host
  // during it.
  ScopedEndpoints hosts(endpoints_at("http://127.0.0.1:9"));
  const auto v = only_video(parse(R"({"videoRenderer":{
    "videoId":"abcdefghijk",
    "title":{"runs":[]},"headline":{"simpleText":"Clip"},
    "ownerText":{"runs":[{"text":"","navigationEndpoint":{"browseEndpoint":{"browseId":"UCowner"}}}]},
    "longBylineText":{"simpleText":"Byline name"},
    "channelThumbnail":{"thumbnails":[{"url":"//yt3.ggpht.com/x=s68"}]},
    "thumbnailOverlays":[{"thumbnailOverlayTimeStatusRenderer":{"text":{"simpleText":"12:34"}}},
                         {"thumbnailOverlayTimeStatusRenderer":{"text":{"simpleText":"9:99"}}}],
    "viewCountText":{"simpleText":"5 views"},"shortViewCountText":{"simpleText":""},
    "publishedTimeText":{"simpleText":"2 days ago"},
    "detailedMetadataSnippets":[{"snippetText":{"runs":[]}}],"descriptionSnippet":{"simpleText":"unused"},
    "navigationEndpoint":{"reelWatchEndpoint":{}},
    "upcomingEventData":null
  }})"));
  // A title with empty runs counts as missing and falls back to the headline. The snippet below
  // has the same empty runs but is kept as an empty text, so the two fields follow different
  // rules.
  EXPECT_EQ(v.title, "Clip");
  EXPECT_EQ(v.channel_name, "") << "the first present byline counts even when empty";
  EXPECT_EQ(v.channel_id, "UCowner");
  EXPECT_EQ(v.channel_avatar, "https://yt3.ggpht.com/x=s68");
  EXPECT_EQ(v.thumbnail, "http://127.0.0.1:9/vi/abcdefghijk/hqdefault.jpg");
  EXPECT_FALSE(v.compact_thumbnail);
  EXPECT_EQ(v.duration_text, "12:34");
  // The first overlay decides: 12 * 60 + 34 = 754. The later "9:99" is not used.
  EXPECT_EQ(v.duration_secs, 754u);
  EXPECT_EQ(v.views_text, "5 views");
  EXPECT_EQ(v.published_text, "2 days ago");
  ASSERT_TRUE(v.published_ts);
  // Two days of 86,400 seconds before the fixed clock.
  EXPECT_EQ(*v.published_ts, kNow.unix_seconds() - 172'800);
  EXPECT_EQ(v.description_snippet, "") << "a present snippet path is kept even when empty";
  EXPECT_TRUE(v.is_short);
  // The key's presence is enough; its value here is null.
  EXPECT_TRUE(v.is_upcoming);
  EXPECT_FALSE(v.is_live);

  // With nothing but an id, the title and channel name are empty texts, while the optional fields
  // stay unset.
  const auto bare = only_video(parse(R"({"videoRenderer":{"videoId":"b"}})"));
  EXPECT_EQ(bare.title, "");
  EXPECT_EQ(bare.channel_name, "");
  EXPECT_FALSE(bare.channel_id);
  EXPECT_FALSE(bare.duration_text);
  EXPECT_FALSE(bare.description_snippet);
  // An id that is not a text yields no item at all, rather than one with an empty id.
  EXPECT_EQ(ids(parse(R"({"videoRenderer":{"videoId":5}})")), "");
}

TEST(VideoRenderer, LiveRules) {
  struct Case {
    const char* renderer;
    bool live;
    std::optional<std::string> duration_text;
    std::optional<uint64_t> duration_secs;
  };
  // A live badge removes the duration text but not the seconds, so "1:00" still gives 60. A length
  // text marks a video live when it is "Live"; "LIVE NOW" stays an ordinary duration text that has
  // no seconds.
  const Case cases[] = {
      {R"("badges":[{"metadataBadgeRenderer":{"style":"BADGE_STYLE_TYPE_LIVE_NOW"}}],"lengthText":{"simpleText":"1:00"})",
       true, std::nullopt, 60},
      {R"("badges":[{"label":"LIVE"}],"lengthText":{"simpleText":"2:00"})", true, std::nullopt, 120},
      {R"("badges":[{"label":"LIVELY"}],"lengthText":{"simpleText":"2:00"})", false, "2:00", 120},
      // The badges' JSON text holds LIVE_NOW or "LIVE": in a key too, or where an escaped quote
      // and a text's closing quote enclose the word; not where the quotes are both escaped.
      {R"("badges":{"LIVE":1},"lengthText":{"simpleText":"2:00"})", true, std::nullopt, 120},
      {R"("badges":[[{"x":"xLIVE_NOWx"}]],"lengthText":{"simpleText":"2:00"})", true, std::nullopt, 120},
      {R"("badges":[{"label":"on \"LIVE"}],"lengthText":{"simpleText":"2:00"})", true, std::nullopt, 120},
      {R"("badges":[{"label":"\"LIVE\""},"LIVE\"",7,"live"],"lengthText":{"simpleText":"2:00"})", false, "2:00", 120},
      {R"("lengthText":{"simpleText":"Live"})", true, std::nullopt, std::nullopt},
      {R"("lengthText":{"simpleText":"LIVE NOW"})", false, "LIVE NOW", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.renderer);
    const auto v = only_video(parse(std::string(R"({"videoRenderer":{"videoId":"x",)") + c.renderer + "}}"));
    EXPECT_EQ(v.is_live, c.live);
    EXPECT_EQ(v.duration_text, c.duration_text);
    EXPECT_EQ(v.duration_secs, c.duration_secs);
  }
}

TEST(ShortsAndReels, IdsAndStills) {
  ScopedEndpoints hosts(endpoints_at("http://127.0.0.1:9"));
  // The id in the tap command wins over the entity id. From an entity id the shelf prefix is
  // stripped repeatedly, so a doubled prefix still gives "abc", and an id without it is used as it
  // stands.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"onTap":{"innertubeCommand":{"reelWatchEndpoint":{"videoId":"tap"}}},"entityId":"shorts-shelf-item-e"})",
       "v:tap"},
      {R"({"entityId":"shorts-shelf-item-abc"})", "v:abc"},
      {R"({"entityId":"shorts-shelf-item-shorts-shelf-item-abc"})", "v:abc"},
      {R"({"entityId":"plain"})", "v:plain"},
      {R"({"entityId":7})", ""},
  };
  for (const auto& [lockup, expected] : cases) {
    SCOPED_TRACE(lockup);
    EXPECT_EQ(ids(parse(std::string(R"({"shortsLockupViewModel":)") + lockup + "}")), expected);
  }
  const auto s = only_video(parse(R"({"shortsLockupViewModel":{"entityId":"s1",
      "overlayMetadata":{"primaryText":{"content":"T"},"secondaryText":{"content":""}}}})"));
  EXPECT_EQ(s.title, "T");
  EXPECT_EQ(s.views_text, "");
  EXPECT_EQ(s.thumbnail, "http://127.0.0.1:9/vi/s1/oar2.jpg");
  EXPECT_TRUE(s.is_short);

  const auto r = only_video(parse(R"({"reelItemRenderer":{"videoId":"r1","headline":{"simpleText":"H"},
      "viewCountText":{"simpleText":"3 views"},"thumbnail":{"thumbnails":[{"url":"ignored","width":900}]}}})"));
  EXPECT_EQ(r.title, "H");
  // The still is built from the id even though the renderer carries a thumbnail of its own, 900
  // wide.
  EXPECT_EQ(r.thumbnail, "http://127.0.0.1:9/vi/r1/oar2.jpg");
  EXPECT_EQ(r.views_text, "3 views");
  EXPECT_TRUE(r.is_short);
}

TEST(PlaylistRenderer, CountsOwnersAndFirstVideo) {
  auto page = parse(R"([
    {"playlistRenderer":{"playlistId":"PL1","videoCount":"12",
       "shortBylineText":{"runs":[{"text":"Owner","navigationEndpoint":{"browseEndpoint":{"browseId":"UCo"}}}]},
       "thumbnails":[{"thumbnails":[{"url":"//first","width":10}]}],
       "navigationEndpoint":{"watchEndpoint":{"videoId":"v1"}}}},
    {"gridPlaylistRenderer":{"playlistId":"PL2","videoCount":12,
       "thumbnailRenderer":{"playlistVideoThumbnailRenderer":{"thumbnail":{"thumbnails":[{"url":"deep"}]}}}}},
    {"radioRenderer":{"playlistId":"RD","videoCountText":{"runs":[{"text":"50+"}]},"videoCount":"9"}}
  ])");
  // Fatal on a mismatch, because the lines below index the page and dereference the playlists
  // unchecked.
  ASSERT_EQ(ids(page), "p:PL1 p:PL2 p:RD");
  auto* p1 = as_playlist(page.items[0]);
  EXPECT_EQ(p1->video_count_text, "12") << "the bare count, for the interface to write in its language";
  EXPECT_EQ(p1->channel_name, "Owner");
  EXPECT_EQ(p1->channel_id, "UCo");
  EXPECT_EQ(p1->thumbnail, "https://first");
  EXPECT_EQ(p1->first_video_id, "v1");
  auto* p2 = as_playlist(page.items[1]);
  EXPECT_FALSE(p2->video_count_text) << "a numeric videoCount is not a count text";
  EXPECT_EQ(p2->thumbnail, "deep");
  EXPECT_FALSE(p2->channel_name);
  // The ready-made count text is preferred to the bare "9" beside it.
  EXPECT_EQ(as_playlist(page.items[2])->video_count_text, "50+");
}

TEST(ChannelRenderer, HandleTakesTheSubscriberSlot) {
  auto page = parse(R"([
    {"channelRenderer":{"channelId":"UC1","title":{"simpleText":"A"},
       "subscriberCountText":{"simpleText":"@name"},"videoCountText":{"simpleText":"1.2M subscribers"},
       "thumbnail":{"thumbnails":[{"url":"//yt3.ggpht.com/a=s176-c","width":176,"height":176}]}}},
    {"gridChannelRenderer":{"channelId":"UC2","subscriberCountText":{"simpleText":"1.2M subscribers"},
       "videoCountText":{"runs":[{"text":"50 videos"}]},"descriptionSnippet":{"runs":[{"text":"d"}]}}},
    {"channelRenderer":{"channelId":null}}
  ])");
  // The channel with a null id is left out.
  ASSERT_EQ(ids(page), "c:UC1 c:UC2");
  auto* a = as_channel(page.items[0]);
  EXPECT_EQ(a->name, "A");
  // A subscriber text that starts with "@" is the handle, and the real subscriber count then sits
  // in the video count slot. The texts move over by one and no video count remains; the second
  // channel shows the usual layout.
  EXPECT_EQ(a->handle, "@name");
  EXPECT_EQ(a->subscribers_text, "1.2M subscribers");
  EXPECT_FALSE(a->video_count_text);
  EXPECT_EQ(a->avatar, "https://yt3.ggpht.com/a=s176-c");
  auto* b = as_channel(page.items[1]);
  EXPECT_FALSE(b->handle);
  EXPECT_EQ(b->subscribers_text, "1.2M subscribers");
  EXPECT_EQ(b->video_count_text, "50 videos");
  EXPECT_EQ(b->description, "d");
}

TEST(ParseItems, DeepDocumentsAreCutOffNotOverflowed) {
  // Far deeper than any answer; within the parser's cap. The walk stops at its bound.
  std::string text;
  // Each round opens an object and an array, so the video lies inside 800 nested containers. It is
  // dropped without an error, and the page comes back empty.
  const int depth = 400;
  for (int i = 0; i < depth; ++i) text += R"({"a":[)";
  text += R"({"videoRenderer":{"videoId":"deep"}})";
  for (int i = 0; i < depth; ++i) text += "]}";
  EXPECT_EQ(ids(parse(text)), "");
}

}  // namespace
}  // namespace kelvarin
