// The job bodies: request numbers, signed-in sources, playlist fallbacks and the joining jobs'
// empty results, through the fake web host and a fake sign-in.

#include "api/innertube/Jobs.h"

#include <fmt/format.h>

#include <atomic>
#include <mutex>

#include "InnerTubeTestSupport.h"
#include "api/innertube/SignedIn.h"

namespace kelvarin {
namespace {

class Jobs : public test::FakeYouTube {};

// Builds a page whose videos have an id and nothing else, which is enough to tell which source it
// came from.
ItemPage page_with(std::vector<std::string> ids, std::optional<std::string> continuation) {
  ItemPage page;
  for (auto& id : ids) {
    VideoItem v;
    v.id = std::move(id);
    page.items.emplace_back(std::move(v));
  }
  page.continuation = std::move(continuation);
  return page;
}

// A sign-in whose calls are recorded.
struct FakeSignIn {
  std::mutex mutex;
  std::vector<std::string> calls;
  // These two switches are independent: device is what the sign-in reports about itself, while
  // tv_playlist_ok decides whether a playlist call succeeds. A test can therefore have a TV call
  // refused whether signed in or not.
  bool device = false;
  bool tv_playlist_ok = true;

  void record(std::string call) {
    std::lock_guard lock(mutex);
    calls.push_back(std::move(call));
  }

  // The returned functions point back to this object, so it must outlive them. The tests declare
  // it before the scoped installation, which is then destroyed first.
  SignedInServices services() {
    SignedInServices s;
    s.device_signed_in = [this] { return device; };
    s.web_home_feed_continuation = [this](std::string_view token) -> Result<ItemPage> {
      record("web:" + std::string(token));
      // The token "last" ends the paging and any other leads to "n2". The fake returns bare
      // tokens, so a prefix seen by a test was added by the job.
      return page_with({"webvideo001"}, token == "last" ? std::nullopt : std::optional<std::string>("n2"));
    };
    s.tv_browse_continuation = [this](std::string_view token) -> Result<ItemPage> {
      record("tv:" + std::string(token));
      return page_with({"tvvideo0001"}, "t2");
    };
    s.tv_browse_playlist = [this](std::string_view id) -> Result<PlaylistInfo> {
      // The call is recorded before it can be refused, so a failed attempt still shows up as a
      // call to the TV client.
      record("tv-playlist:" + std::string(id));
      if (!tv_playlist_ok) return Error("TV refused");
      PlaylistInfo info;
      info.playlist.id = std::string(id);
      // The title marks where a playlist came from, which is how the cases below tell a TV answer
      // from a web one.
      info.playlist.title = "from TV";
      return info;
    };
    return s;
  }
};

TEST_F(Jobs, PagedLoadsCarryTheirRequestNumberBackFirstAndNextPagesAlike) {
  // Regression: next-page loads of search and channel pages carried no request number, so a page
  // for an older query could land on a newer one.
  answer("search", test::read_fixture("innertube/search/search-page2-cirque-du-soleil-2026-01.json"));
  answer("browse", test::read_fixture("innertube/browse/channel-tab-videos-2026-05.json"));
  // Each call gets a different number, so a job that returned a fixed number or that of an earlier
  // request would be noticed.
  EXPECT_EQ(search_job(locale, 41, "cirque", {}).request, 41u);
  EXPECT_EQ(search_continuation_job(locale, 42, "page2").request, 42u);
  EXPECT_EQ(channel_page_job(locale, 43, "UCx", std::nullopt).request, 43u);
  EXPECT_EQ(channel_videos_job(locale, 44, "UCx").request, 44u);
  EXPECT_EQ(channel_search_job(locale, 45, "UCx", "q").request, 45u);
  EXPECT_EQ(browse_continuation_job(locale, 46, "more").request, 46u);
  EXPECT_EQ(browse_feed_job(locale, 47, "more").request, 47u);

  auto next = search_continuation_job(locale, 48, "page2");
  ASSERT_TRUE(next.result.ok());
  EXPECT_FALSE(next.result->items.empty());

  // From here on the search fails. The number must come back with the error too, or the receiver
  // could not tell which request had failed.
  answer("search", "{}", 503);
  auto failed = search_continuation_job(locale, 49, "page3");
  EXPECT_EQ(failed.request, 49u) << "a failure is numbered too";
  EXPECT_FALSE(failed.result.ok());
}

TEST_F(Jobs, ChannelVideosOpenTheVideosTab) {
  answer("browse", test::read_fixture("innertube/browse/channel-tab-videos-2026-05.json"));
  auto info = channel_videos_job(locale, 1, "UCTwECeGqMZee77BjdoYtI2Q");
  ASSERT_TRUE(info.result.ok());
  EXPECT_EQ(info.result->page.items.size(), 30u);
  EXPECT_EQ(only_post_to("browse").body,
            test::with_context(R"("browseId":"UCTwECeGqMZee77BjdoYtI2Q","params":"EgZ2aWRlb3PyBgQKAjoA")"));
}

TEST_F(Jobs, HomeNextPagesGoToTheSourceTheTokenNames) {
  struct Case {
    std::string token;
    std::string signed_in_call;  // "" when the anonymous continuation is used
    std::optional<std::string> next;
  };
  // The prefix counts only with its colon. "web:abc" goes to the browser sign-in as "abc",
  // "acct:xyz" to the TV client as "xyz", and the next token gets the same prefix again so that
  // the page after it finds the same source. "acct:" has an empty rest but still goes to the TV
  // client, while a bare "web" or "acct" is an ordinary token.
  const std::vector<Case> cases = {
      {"web:abc", "web:abc", "web:n2"},  {"web:last", "web:last", std::nullopt},
      {"acct:xyz", "tv:xyz", "acct:t2"}, {"acct:", "tv:", "acct:t2"},
      {"web", "", std::nullopt},         {"acct", "", std::nullopt},
      {"xyz", "", std::nullopt},
  };
  // An empty object reads as a page without items or a next token, so the anonymous cases expect
  // no continuation.
  answer("browse", "{}");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.token);
    FakeSignIn sign_in;
    ScopedSignedInServices installed(sign_in.services());
    server.clear_requests();
    auto page = browse_feed_job(locale, 7, c.token);
    ASSERT_TRUE(page.result.ok()) << page.result.error().to_string();
    EXPECT_EQ(page.result->continuation, c.next);
    if (c.signed_in_call.empty()) {
      EXPECT_TRUE(sign_in.calls.empty());
      // An ordinary token is sent whole, so "web" arrives at the server as "web".
      EXPECT_EQ(only_post_to("browse").body, test::with_context(R"("continuation":")" + c.token + "\""));
    } else {
      EXPECT_EQ(sign_in.calls, std::vector<std::string>{c.signed_in_call});
      EXPECT_TRUE(server.requests().empty());
    }
  }
}

TEST_F(Jobs, SignedOutAWebFeedTokenFailsWithoutASession) {
  // No services are installed here. A prefixed token must then fail with this message and not be
  // tried as an anonymous continuation.
  auto page = browse_feed_job(locale, 1, "web:abc");
  ASSERT_FALSE(page.result.ok());
  EXPECT_EQ(page.result.error().to_string(), "browser sign-in not connected");
}

TEST_F(Jobs, PlaylistPagesChooseBetweenTheWebAndTheSignedInTvClient) {
  enum class Web { Videos, Empty, Fails };
  // This says whose answer the caller ends up with, which can differ from who was called last: if
  // the web list is empty and the TV client then fails, the empty web page is returned.
  enum class Sent { Web, WebError, Tv, TvError };
  struct Case {
    const char* name;
    std::string id;
    bool signed_in;
    Web web;
    bool tv_ok;
    bool web_called;
    bool tv_called;
    Sent sent;
  };
  // Signed in, "WL" and ids starting with "LL" go to the TV client without trying the web. Signed
  // out, exactly "WL" and "LL" try the web and turn to the TV client if it fails, whereas "LLabc"
  // is treated like a public list. Public lists start with the web. The TV client steps in when
  // that is empty or fails, but only while signed in.
  const std::vector<Case> cases = {
      {"own list signed in", "WL", true, Web::Videos, true, false, true, Sent::Tv},
      {"liked signed in", "LL", true, Web::Videos, true, false, true, Sent::Tv},
      {"LL and more signed in", "LLabc", true, Web::Videos, true, false, true, Sent::Tv},
      {"own list signed out, web fails", "WL", false, Web::Fails, false, true, true, Sent::TvError},
      {"own list signed out, web works", "LL", false, Web::Empty, false, true, false, Sent::Web},
      {"LL and more signed out", "LLabc", false, Web::Fails, true, true, false, Sent::WebError},
      {"public signed in with videos", "PLx", true, Web::Videos, true, true, false, Sent::Web},
      {"public signed in, web empty", "PLx", true, Web::Empty, true, true, true, Sent::Tv},
      {"public signed in, web empty, TV fails", "PLx", true, Web::Empty, false, true, true, Sent::Web},
      {"public signed in, both fail", "PLx", true, Web::Fails, false, true, true, Sent::TvError},
      {"public signed out, web empty", "PLx", false, Web::Empty, true, true, false, Sent::Web},
      // Regression: signed out, a failing public playlist was reported with the TV client's error.
      {"public signed out, web fails", "PLx", false, Web::Fails, true, true, false, Sent::WebError},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeSignIn sign_in;
    sign_in.device = c.signed_in;
    sign_in.tv_playlist_ok = c.tv_ok;
    ScopedSignedInServices installed(sign_in.services());
    server.clear_requests();
    switch (c.web) {
      case Web::Videos: answer_with_fixture("browse", "innertube/browse/playlist-2024-11.json"); break;
      case Web::Empty:
        answer("browse", test::read_fixture("innertube/browse/playlist-unavailable-2026-01.json"));
        break;
      case Web::Fails:
        answer("browse", test::read_fixture("innertube/browse/error-channel-invalid-id-400-2026-01.json"), 400);
        break;
    }

    auto result = playlist_page_job(locale, c.id);
    [&] {  // a failed assertion ends this case only
      EXPECT_EQ(!posts_to("browse").empty(), c.web_called);
      if (c.web_called) {
        // The web request puts "VL" in front of the playlist id, so "PLx" is asked for as "VLPLx".
        EXPECT_EQ(only_post_to("browse").body, test::with_context(R"("browseId":"VL)" + c.id + "\""));
      }
      EXPECT_EQ(!sign_in.calls.empty(), c.tv_called);
      switch (c.sent) {
        case Sent::Web:
          ASSERT_TRUE(result.ok());
          EXPECT_NE(result->playlist.title, "from TV");
          EXPECT_EQ(result->videos.empty(), c.web == Web::Empty);
          EXPECT_FALSE(result->via_account);
          break;
        case Sent::Tv:
          ASSERT_TRUE(result.ok());
          EXPECT_EQ(result->playlist.title, "from TV");
          EXPECT_TRUE(result->via_account) << "its next pages go through the TV client too";
          break;
        case Sent::WebError:
          ASSERT_FALSE(result.ok());
          EXPECT_TRUE(result.error().to_string().starts_with("HTTP 400: ")) << result.error().to_string();
          break;
        case Sent::TvError:
          ASSERT_FALSE(result.ok());
          EXPECT_EQ(result.error().to_string(), "TV refused");
          break;
      }
    }();
  }
}

TEST_F(Jobs, ShortsMoreContinuesASequenceOrAShortsSearch) {
  answer("reel/reel_watch_sequence", test::read_fixture("innertube/reel/reel-watch-sequence-web-2023-04-28.json"));
  // The flag tells what the token belongs to: true continues a Shorts sequence, false continues a
  // search. Each kind has its own endpoint and its own field in the body.
  auto sequence = shorts_more_job(locale, "SEQ", true);
  ASSERT_TRUE(sequence.ok());
  EXPECT_EQ(only_post_to("reel/reel_watch_sequence").body, test::with_context(R"("sequenceParams":"SEQ")"));

  answer("search", test::read_fixture("innertube/search/search-all-test-2026-01.json"));
  auto search = shorts_more_job(locale, "PAGE2", false);
  ASSERT_TRUE(search.ok());
  EXPECT_EQ(only_post_to("search").body, test::with_context(R"("continuation":"PAGE2")"));
  ASSERT_FALSE(search->items.empty());
  // Entries of the search page that are not Shorts must not come through, while the page's token
  // for the next one is kept.
  for (const auto& v : search->items) EXPECT_TRUE(v.is_short);
  EXPECT_TRUE(search->continuation);

  answer("search", "{}", 500);
  // This job passes its error on, unlike the joining jobs tested below, which turn a failure into
  // an empty result.
  EXPECT_FALSE(shorts_more_job(locale, "PAGE3", false).ok());
}

std::string video_renderer(int n, bool is_short) {
  // Six digits after "video" make 11 characters, the length of the other video ids in these tests;
  // 3 becomes "video000003".
  std::string id = fmt::format("video{:06}", n);
  std::string text = R"({"videoRenderer":{"videoId":")" + id + R"(","title":{"simpleText":"v"})";
  // The link to the reel player is the one thing that marks the entry as a Short.
  if (is_short) text += R"(,"navigationEndpoint":{"reelWatchEndpoint":{"videoId":")" + id + R"("}})";
  return text + "}}";
}

TEST_F(Jobs, SearchVideosKeepsTheFirstEightThatAreNotShorts) {
  std::string items;
  // Of the twelve entries 1, 4 and 6 are Shorts, which leaves nine videos. The limit of eight then
  // drops the last, number 11. If the list were cut to eight before filtering, just 0, 2, 3, 5 and
  // 7 would remain.
  for (int i = 0; i < 12; ++i) items += (i ? "," : "") + video_renderer(i, i == 1 || i == 4 || i == 6);
  answer("search", R"({"contents":[)" + items + "]}");
  auto videos = search_videos_job(locale, "q");
  std::vector<std::string> ids;
  for (const auto& v : videos) ids.push_back(v.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"video000000", "video000002", "video000003", "video000005", "video000007",
                                           "video000008", "video000009", "video000010"}));
  EXPECT_EQ(only_post_to("search").body, test::with_context(R"("query":"q")"));
}

TEST_F(Jobs, JoiningJobsTurnFailuresIntoEmptyResults) {
  answer("next", "{}", 500);
  answer("search", "{}", 500);
  answer("browse", "{}", 500);
  EXPECT_TRUE(related_videos_job(locale, "v").empty());
  EXPECT_TRUE(search_videos_job(locale, "q").empty());
  EXPECT_TRUE(browse_items_job(locale, "FEx").empty());
  EXPECT_TRUE(channel_avatar_job(locale, "UCx").empty());
  // A failed search gives no entry at all, which differs from a name that was searched and not
  // found: that one gets an entry with an empty value, as the avatar cache test shows.
  EXPECT_TRUE(find_channel_job(locale, "name").empty());
}

TEST_F(Jobs, RelatedVideosLeaveOutShortsAndUpcoming) {
  answer_with_fixture("next", "innertube/next/next-mix-2026-01.json");
  auto videos = related_videos_job(locale, "FAqYW76GLPA");
  // The list must not be empty, or the loop below would check nothing and pass.
  ASSERT_FALSE(videos.empty());
  for (const auto& v : videos) EXPECT_FALSE(v.is_short || v.is_upcoming) << v.id;
  EXPECT_EQ(only_post_to("next").body,
            test::with_context(R"("videoId":"FAqYW76GLPA","contentCheckOk":true,"racyCheckOk":true)"));

  answer_with_fixture("browse", "innertube/browse/trending-live-2026-01.json");
  EXPECT_EQ(browse_items_job(locale, "UC4R8DWoMoI7CAwX8_LjQHig").size(), 15u);
}

TEST_F(Jobs, AvatarCacheEntries) {
  answer("search", R"({"contents":[{"channelRenderer":{"channelId":"UCcats","title":{"simpleText":"Cats"},
    "thumbnail":{"thumbnails":[{"url":"https://yt3.ggpht.com/cats=s88","width":88,"height":88}]}}},
    {"channelRenderer":{"channelId":"UCdogs","title":{"simpleText":"Dogs"}}}]})");
  // A hit gives two entries. The first is keyed by the trimmed, lower-case name and holds the id
  // and the avatar joined by "|", the second is keyed by the channel id and holds the avatar
  // alone.
  EXPECT_EQ(find_channel_job(locale, "  CATS "),
            (AvatarCacheEntries{{"name:cats", "UCcats|https://yt3.ggpht.com/cats=s88"},
                                {"id:UCcats", "https://yt3.ggpht.com/cats=s88"}}));
  EXPECT_EQ(find_channel_job(locale, "Dogs"), (AvatarCacheEntries{{"name:dogs", ""}})) << "found without an avatar";
  // The key shows that lower-casing reaches beyond ASCII, since "Ü" becomes "ü". The empty value
  // is the same as for a channel found without an avatar, so the cache does not tell the two
  // apart.
  EXPECT_EQ(find_channel_job(locale, "Ünïcode"), (AvatarCacheEntries{{"name:ünïcode", ""}})) << "not found";

  answer(
      "browse",
      R"({"metadata":{"channelMetadataRenderer":{"avatar":{"thumbnails":[{"url":"https://yt3.ggpht.com/a=s900"}]}}}})");
  EXPECT_EQ(channel_avatar_job(locale, "UCx"), (AvatarCacheEntries{{"id:UCx", "https://yt3.ggpht.com/a=s900"}}));
  answer("browse", "{}");
  // Looking up by id leaves no entry when the page has no avatar, whereas a lookup by name stores
  // an empty one.
  EXPECT_TRUE(channel_avatar_job(locale, "UCx").empty());
}

TEST_F(Jobs, WatchAndCommentJobsPassTheirCallsResultsOn) {
  answer_with_fixture("next", "innertube/next/next-video-chapters-2024-11.json");
  auto next = watch_next_job(locale, "ud9d5cMDP_0", std::string("PLlist"));
  ASSERT_TRUE(next.ok());
  EXPECT_EQ(next->id, "ud9d5cMDP_0");
  EXPECT_NE(only_post_to("next").body.find(R"("playlistId":"PLlist")"), std::string::npos);

  server.clear_requests();
  // Comments are fetched from the same endpoint as the watch page, so this replaces the answer set
  // above.
  answer_with_fixture("next", "innertube/comments/comments-top-pinned-2026-01.json");
  auto comments = comments_job(locale, "TOKEN");
  ASSERT_TRUE(comments.ok());
  EXPECT_EQ(comments->comments.size(), 20u);

  answer("live_chat/get_live_chat", "{}");
  auto chat = live_chat_job(locale, "C");
  ASSERT_FALSE(chat.ok());
  // An answer without any chat content is reported as the end of the chat, so the caller gets an
  // error and not an empty batch.
  EXPECT_EQ(chat.error().to_string(), "chat has ended");
}

}  // namespace
}  // namespace kelvarin
