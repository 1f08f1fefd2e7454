// Lists through the fake web host: every recorded search and feed page, channels found by name and
// channel avatars.

#include "api/innertube/Browse.h"
#include "core/Text.h"

#include "InnerTubeTestSupport.h"

namespace kelvarin {
namespace {

using test::ResponseKind;

class Lists : public test::FakeYouTube {};

// Each recorded list answer, served as the answer to the request that fetches its kind of page.
TEST_F(Lists, EveryRecordedSearchAndFeedPageGivesItsItemsAndNextToken) {
  for (const auto& recorded : test::recorded_of({ResponseKind::Search, ResponseKind::BrowseList})) {
    SCOPED_TRACE(recorded.relative);
    const std::string text = test::read_text(recorded.path);
    auto doc = test::load_json(recorded.path);
    // This is read straight from the raw JSON, without the reader under test, so the check on the
    // page's continuation below compares two independent findings.
    const bool offers_more = static_cast<bool>(json_find_key(doc.root(), "continuationItemRenderer"));
    bool has_entries = false;
    // These keys are what counts as an entry in this test. The comparison with them goes both
    // ways: a page with none of them must give no items. If the readers learn a further kind of
    // entry, its key belongs here too, or a page holding just that kind would fail.
    for (const char* key :
         {"videoRenderer", "gridVideoRenderer", "compactVideoRenderer", "playlistVideoRenderer", "reelItemRenderer",
          "lockupViewModel", "shortsLockupViewModel", "channelRenderer", "playlistRenderer"}) {
      has_entries |= static_cast<bool>(json_find_key(doc.root(), key));
    }

    // The starting error is a placeholder that one of the two branches replaces. The list above
    // holds two kinds of recording, so whatever is not a search is a browse page.
    Result<ItemPage> page = Error("not fetched");
    if (recorded.kind == ResponseKind::Search) {
      answer("search", text);
      page = innertube_search(locale, "test", {});
    } else {
      answer("browse", text);
      page = browse_continuation(locale, "token");
    }
    ASSERT_TRUE(page.ok()) << page.error().to_string();
    EXPECT_EQ(!page->items.empty(), has_entries);
    EXPECT_EQ(page->continuation.has_value(), offers_more);
    for (const Item& item : page->items) {
      // Each cast gives a null pointer for another kind of item, which is why the checks can be
      // chained this way.
      if (const VideoItem* video = as_video(item)) {
        EXPECT_TRUE(test::is_video_id(video->id)) << video->id;
        EXPECT_FALSE(video->title.empty()) << video->id;
      } else if (const ChannelItem* channel = as_channel(item)) {
        EXPECT_TRUE(channel->id.starts_with("UC")) << channel->id;
      } else if (const PlaylistItem* playlist = as_playlist(item)) {
        EXPECT_FALSE(playlist->id.empty());
      }
    }
  }
}

TEST_F(Lists, AnErrorBodyIsTheRefusalsError) {
  for (const auto& recorded : test::recorded_of({ResponseKind::Error})) {
    SCOPED_TRACE(recorded.relative);
    answer("browse", test::read_text(recorded.path), 400);
    auto page = browse_items(locale, "FEtrending");
    ASSERT_FALSE(page.ok());
    // Just the status prefix is pinned, because the text after it may differ from one recorded
    // body to the next.
    EXPECT_TRUE(page.error().to_string().starts_with("HTTP 400: ")) << page.error().to_string();
  }
}

// Three channels and a video, ordered to catch a loose match. "Cats Daily" comes first but merely
// begins with the name, the video has the exact title but is no channel, "  cats  " matches once
// case and outer spaces are ignored, and the last "Cats" matches too but comes too late.
const char* kTwoChannels = R"({"contents":[
  {"channelRenderer":{"channelId":"UCprefix","title":{"simpleText":"Cats Daily"}}},
  {"videoRenderer":{"videoId":"aaaaaaaaaaa","title":{"simpleText":"Cats"}}},
  {"channelRenderer":{"channelId":"UCfirst","title":{"simpleText":"  cats  "},
    "thumbnail":{"thumbnails":[{"url":"//yt3.ggpht.com/first=s88","width":88,"height":88}]}}},
  {"channelRenderer":{"channelId":"UCsecond","title":{"simpleText":"Cats"}}}]})";

TEST_F(Lists, FindChannelByNameTakesTheFirstExactNameOfAChannelSearch) {
  answer("search", kTwoChannels);
  auto found = find_channel_by_name(locale, "  CATS ");
  ASSERT_TRUE(found.ok()) << found.error().to_string();
  ASSERT_TRUE(found->has_value());
  EXPECT_EQ((*found)->id, "UCfirst");
  // The answer gives the address without a scheme, as "//yt3.ggpht.com/...", and the reader must
  // add "https:" to it.
  EXPECT_EQ((*found)->avatar, "https://yt3.ggpht.com/first=s88");
  // The name goes out as typed, with its spaces and capitals. Ignoring them is part of comparing
  // the answers, not of building the query.
  EXPECT_EQ(only_post_to("search").body, test::with_context(R"("query":"  CATS ","params":"EgIQAg==")"));

  // "Cat" begins both "Cats" and "Cats Daily", yet neither is taken. Finding nothing is a success
  // without a value, so callers must check for both an error and an empty result.
  auto none = find_channel_by_name(locale, "Cat");
  ASSERT_TRUE(none.ok());
  EXPECT_FALSE(none->has_value()) << "a partial name never matches";
}

TEST_F(Lists, FindChannelByNameOnARecordedChannelSearch) {
  answer_with_fixture("search", "innertube/search/search-channels-test-2026-01.json");
  auto all = innertube_search(locale, "test", {});
  ASSERT_TRUE(all.ok());
  ASSERT_FALSE(all->items.empty());
  const ChannelItem* wanted = nullptr;
  for (const Item& item : all->items) {
    // Keeping the first channel matters: the lookup also returns the first match, so the ids agree
    // even if a later channel in the recording has the same name.
    if (const ChannelItem* c = as_channel(item); c && !wanted) wanted = c;
  }
  ASSERT_TRUE(wanted);
  // Changing the case and adding uneven spaces makes sure that the name from the recording cannot
  // match by plain equality.
  const std::string shouted = "  " + ascii_upper(wanted->name) + " ";
  auto found = find_channel_by_name(locale, shouted);
  ASSERT_TRUE(found.ok());
  ASSERT_TRUE(found->has_value());
  EXPECT_EQ((*found)->id, wanted->id);
}

TEST_F(Lists, ChannelAvatarFromTheMetadataElseTheHeader) {
  struct Case {
    const char* name;
    std::string answer;
    std::optional<std::string> avatar;
  };
  // A fragment without its outer braces, so that a case can place it after its own metadata and
  // close the object with "}".
  const std::string header =
      R"("header":{"pageHeaderRenderer":{"content":{"pageHeaderViewModel":{"image":{"decoratedAvatarViewModel":
    {"avatar":{"avatarViewModel":{"image":{"sources":[{"url":"https://yt3.ggpht.com/header=s160"}]}}}}}}}}})";
  // The cases walk down the order of preference. With both images present the metadata wins, an
  // empty thumbnail list counts as no image and lets the header supply it, and a page with neither
  // gives no avatar.
  const std::vector<Case> cases = {
      {"metadata",
       R"({"metadata":{"channelMetadataRenderer":{"avatar":{"thumbnails":[{"url":"https://yt3.ggpht.com/meta=s900"}]}}},)" +
           header + "}",
       "https://yt3.ggpht.com/meta=s900"},
      {"metadata without an image",
       R"({"metadata":{"channelMetadataRenderer":{"avatar":{"thumbnails":[]}}},)" + header + "}",
       "https://yt3.ggpht.com/header=s160"},
      {"neither", R"({"alerts":[]})", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The same server serves each case, so earlier requests are dropped before the request body of
    // this one is checked.
    server.clear_requests();
    answer("browse", c.answer);
    auto avatar = fetch_channel_avatar(locale, "UCx");
    ASSERT_TRUE(avatar.ok());
    // The result holds an optional: a page without an avatar is a successful answer with no value,
    // not an error.
    EXPECT_EQ(*avatar, c.avatar);
    EXPECT_EQ(only_post_to("browse").body, test::with_context(R"("browseId":"UCx")"));
  }
  auto recorded = test::load_json(test::fixture_path("innertube/browse/channel-home-kurzgesagt-2026-01.json"));
  // The reader works on parsed JSON alone, so the recorded page goes to it directly without
  // passing through the fake server.
  auto avatar = read_channel_avatar(recorded.root());
  ASSERT_TRUE(avatar);
  EXPECT_TRUE(avatar->starts_with("https://yt3.googleusercontent.com/")) << *avatar;
}

}  // namespace
}  // namespace kelvarin

#include "api/innertube/Channel.h"
#include "api/innertube/Comments.h"
#include "api/innertube/LiveChat.h"
#include "api/innertube/Playlist.h"
#include "api/innertube/Shorts.h"
#include "api/innertube/WatchNext.h"

#include <functional>
#include <map>

namespace kelvarin {
namespace {

TEST(AlertOnlyPages, GiveEmptyReadingsWhateverTheyAreReadAs) {
  for (const auto& recorded : test::recorded_of({test::ResponseKind::AlertOnly})) {
    SCOPED_TRACE(recorded.relative);
    auto doc = test::load_json(recorded.path);
    // Comparing with a default page covers its continuation as well as its items, so an alert must
    // not leave a next-page token behind.
    EXPECT_EQ(read_item_page(doc.root()), ItemPage{});
    EXPECT_TRUE(read_playlist_page("PLx", doc.root()).videos.empty());
    EXPECT_TRUE(read_channel_page("UCx", doc.root()).tabs.empty());
    EXPECT_TRUE(read_watch_next("v", doc.root()).title.empty());
  }
}

// Every reader takes any answer, of whatever kind, without a fault: what another kind of page holds
// is simply not found.
TEST(AnyRecordedAnswer, IsReadByEveryReaderWithoutFault) {
  for (const auto& recorded : test::recorded_responses()) {
    SCOPED_TRACE(recorded.relative);
    auto doc = test::load_json(recorded.path);
    JsonView root = doc.root();
    WatchNext next = read_watch_next("v", root);
    EXPECT_EQ(next.id, "v");
    // The channel id has to be filled even for answers that are not channel pages, so it cannot
    // depend on what the page holds.
    EXPECT_EQ(read_channel_page("UCx", root).channel.id.empty(), false);
    EXPECT_EQ(read_playlist_page("PLx", root).playlist.id, "PLx");
    CommentsPage comments = read_comments_page(root);
    // The check runs one way: other kinds must give no comments, while a recorded comments answer
    // is still allowed to be empty.
    if (recorded.kind != test::ResponseKind::Comments) {
      EXPECT_TRUE(comments.comments.empty());
    }
    auto chat = read_live_chat_batch(root);
    // Unlike the readers above, this one reports an answer of another kind as an error instead of
    // an empty reading.
    EXPECT_EQ(chat.ok(), recorded.kind == test::ResponseKind::LiveChat);
    std::vector<std::string> ids;
    read_sequence_entries(root, ids);
    EXPECT_EQ(!ids.empty(), recorded.kind == test::ResponseKind::ReelSequence);
    (void)read_resolved_url(root);
    (void)read_item_page(root);
  }
}

// Regression: the page readers estimated publish times from the system clock whatever the caller's
// clock, so two readings of one page could differ when a second passed between them.
TEST(AnyRecordedAnswer, EveryReaderCountsAgesBackFromTheClockItIsGiven) {
  using Times = std::vector<std::optional<int64_t>>;
  // Channels and playlists are skipped, but a video without a time still adds an empty entry, so
  // that positions in two readings of one page line up.
  auto of_items = [](const std::vector<Item>& items) {
    Times t;
    for (const Item& item : items)
      if (const VideoItem* v = as_video(item)) t.push_back(v->published_ts);
    return t;
  };
  auto of_videos = [](const std::vector<VideoItem>& videos) {
    Times t;
    for (const VideoItem& v : videos) t.push_back(v.published_ts);
    return t;
  };
  const std::vector<std::pair<const char*, std::function<Times(JsonView, const Clock&)>>> readers = {
      {"watch next", [&](JsonView root, const Clock& c) {
         WatchNext next = read_watch_next("v", root, c);
         Times t = of_items(next.related);
         // The playlist panel is a second source of times on this page, and they are appended
         // after those of the related videos.
         if (next.playlist) {
           Times panel = of_videos(next.playlist->videos);
           t.insert(t.end(), panel.begin(), panel.end());
         }
         return t;
       }},
      {"channel", [&](JsonView root, const Clock& c) { return of_items(read_channel_page("UCx", root, c).page.items); }},
      {"playlist", [&](JsonView root, const Clock& c) { return of_videos(read_playlist_page("PLx", root, c).videos); }},
      {"item page", [&](JsonView root, const Clock& c) { return of_items(read_item_page(root, c).items); }},
  };
  constexpr int64_t kYear = 365 * 86'400;
  // The clocks are a whole year apart so that any use of the system clock shows. If "1 day ago" is
  // taken as 86,400 seconds, it reads as 1,699,913,600 with the first and 1,731,449,600 with the
  // second, exactly kYear apart. With the system clock the two would be nearly equal.
  const ManualClock now(1'700'000'000), later(1'700'000'000 + kYear);
  std::map<std::string, size_t> estimated;
  for (const auto& recorded : test::recorded_responses()) {
    SCOPED_TRACE(recorded.relative);
    auto doc = test::load_json(recorded.path);
    for (const auto& [name, read] : readers) {
      SCOPED_TRACE(name);
      const Times first = read(doc.root(), now), second = read(doc.root(), later);
      // This must stop the test on failure, since the loop indexes the second list by the size of
      // the first.
      ASSERT_EQ(first.size(), second.size());
      for (size_t i = 0; i < first.size(); ++i) {
        // Both sides must agree on having a time before either is dereferenced below.
        ASSERT_EQ(first[i].has_value(), second[i].has_value());
        if (!first[i]) continue;
        EXPECT_EQ(*second[i] - *first[i], kYear);
        ++estimated[name];
      }
    }
  }
  // Without this count the test would pass even if a reader never produced a time. A reader
  // missing from the map gets a fresh zero here and so fails.
  for (const auto& [name, read] : readers) EXPECT_GT(estimated[name], 0u) << name << " estimated no time";
}

}  // namespace
}  // namespace kelvarin
