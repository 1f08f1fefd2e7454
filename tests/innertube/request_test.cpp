// The anonymous request: what goes on the wire for every operation, checked at a fake web host.

#include <functional>
#include <nlohmann/json.hpp>

#include "InnerTubeTestSupport.h"
#include "api/innertube/Browse.h"
#include "api/innertube/Comments.h"
#include "api/innertube/InnerTube.h"
#include "api/innertube/LiveChat.h"
#include "api/innertube/Shorts.h"
#include "api/innertube/WatchNext.h"

namespace kelvarin {
namespace {

using test::with_context;

// Checks the exact text that InnerTube operations post, and how refused or malformed answers come
// back as errors. A test on the fake host first sets an answer for an endpoint, then runs the
// operation, then reads the recorded request back and compares its body as text with what
// with_context builds, so member order counts as much as content. The answer has to be in place
// before the call, because the operation returns its finished result from that same call. The
// filter encoding test at the end needs no host and compares the encoder's bytes and Base64 text
// directly.
class InnerTubeRequest : public test::FakeYouTube {};

TEST_F(InnerTubeRequest, PostsTheBodyWithTheWebContextHeadersAndNothingElse) {
  const ContentLocale locale{"de", "AT"};  // the caller's, whatever the process's settings say
  answer("browse", R"({"ok":true})");
  // ordered_json keeps members in insertion order, while plain nlohmann::json sorts them by key;
  // the body comparisons depend on that order.
  nlohmann::ordered_json body;
  body["browseId"] = "FEwhat_to_watch";
  auto result = innertube_post(locale, "browse", std::move(body));
  ASSERT_TRUE(result.ok()) << result.error().to_string();
  EXPECT_EQ(result->root()["ok"].boolean(), true);

  auto request = only_post_to("browse");
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.query, "prettyPrint=false");
  EXPECT_EQ(request.body, with_context(R"("browseId":"FEwhat_to_watch")", "de", "AT"));

  EXPECT_EQ(request.header("Content-Type"), "application/json");
  EXPECT_EQ(request.header("X-YouTube-Client-Name"), "1");
  EXPECT_EQ(request.header("X-YouTube-Client-Version"), "2.20251120.01.00");
  // Origin follows the host the request goes to, here the fake one; innertube_headers takes it as
  // an argument, so the check below can pass another address.
  EXPECT_EQ(request.header("Origin"), server.origin());
  // The fake host files headers by name, so their order is checked where it is made.
  auto headers = innertube_headers("https://www.youtube.com");
  // The checks below index the list, so a wrong count has to end the test first.
  ASSERT_EQ(headers.size(), 3u);
  EXPECT_EQ(headers[0], std::make_pair(std::string("X-YouTube-Client-Name"), std::string("1")));
  EXPECT_EQ(headers[1], std::make_pair(std::string("X-YouTube-Client-Version"), std::string("2.20251120.01.00")));
  EXPECT_EQ(headers[2], std::make_pair(std::string("Origin"), std::string("https://www.youtube.com")));
  for (const char* absent : {"Cookie", "Authorization", "X-Goog-Visitor-Id", "X-Goog-Api-Key", "Referer"}) {
    EXPECT_FALSE(request.has_header(absent)) << absent;
  }
}

// An empty language must still reach the body as an empty "hl"; dropping the member or falling
// back to a default would change what the caller asked for.
TEST_F(InnerTubeRequest, SendsAnEmptyLanguageAsAnEmptyText) {
  const ContentLocale locale{"", "US"};
  answer("browse", "{}");
  nlohmann::ordered_json body;
  body["browseId"] = "x";
  ASSERT_TRUE(innertube_post(locale, "browse", std::move(body)).ok());
  EXPECT_EQ(only_post_to("browse").body, with_context(R"("browseId":"x")", "", "US"));
}

// The context is replaced whole, not merged: the caller's clientName and its empty user object are
// gone afterwards. It also keeps its place between a and b, so the existing key is overwritten
// where it stands, not removed and appended.
TEST_F(InnerTubeRequest, ReplacesACallersContextInPlace) {
  answer("next", "{}");
  auto body = nlohmann::ordered_json::parse(R"({"a":1,"context":{"client":{"clientName":"TVHTML5"},"user":{}},"b":2})");
  ASSERT_TRUE(innertube_post(locale, "next", std::move(body)).ok());
  EXPECT_EQ(
      only_post_to("next").body,
      R"({"a":1,"context":{"client":{"clientName":"WEB","clientVersion":"2.20251120.01.00","hl":"en","gl":"US"}},"b":2})");
}

TEST_F(InnerTubeRequest, ARefusalCarriesTheStatusAndTheStartOfTheAnswer) {
  std::string refusal = test::read_fixture("innertube/browse/error-channel-invalid-id-400-2026-01.json");
  // The number in the message must be the HTTP status set here, followed by the body, of which at
  // least the first 40 bytes have to survive.
  answer("browse", refusal, 403);
  auto result = browse_items(locale, "DOESNT-EXIST");
  ASSERT_FALSE(result.ok());
  std::string message = result.error().to_string();
  EXPECT_TRUE(message.starts_with("HTTP 403: ")) << message;
  EXPECT_NE(message.find(refusal.substr(0, 40)), std::string::npos) << message;
}

TEST_F(InnerTubeRequest, AnAnswerThatIsNotJsonIsAnError) {
  // No failing status is set here, so the error has to come from parsing the body.
  answer("search", "<html>consent</html>");
  auto result = innertube_search(locale, "x", {});
  ASSERT_FALSE(result.ok());
  EXPECT_NE(result.error().to_string().find("invalid json"), std::string::npos) << result.error().to_string();
}

// Every operation's endpoint and members, in order. Ids, queries and tokens come from outside (links,
// imports, pages): they travel through the JSON writer byte for byte, quotes and all.
TEST_F(InnerTubeRequest, EveryOperationSendsItsMembersInOrder) {
  const std::string odd = "tok\"en\\/%3D=\xC3\xA9";  // a quote, a backslash, an escaped "=", an é
  // In JSON only the quote and the backslash gain a backslash; the slash, %3D, = and é stay as
  // they are. Turning %3D into = on the way would fail the comparisons.
  const std::string odd_json = R"(tok\"en\\/%3D=é)";
  struct Case {
    const char* name;
    std::function<bool()> call;  // true when the call succeeded
    std::string endpoint;
    std::string members;
  };
  // A sort of 2 alone encodes to the bytes 08 02, which is CAI= in Base64, the params text
  // expected below.
  SearchFilters only_sort;
  only_sort.sort = 2;
  // The lambdas capture by reference and run in the loop below, while odd and only_sort are still
  // in scope.
  const std::vector<Case> cases = {
      {"browse items", [&] { return browse_items(locale, "FEtrending").ok(); }, "browse", R"("browseId":"FEtrending")"},
      {"browse with params", [&] { return innertube_browse(locale, "UCx", "EgZ2aWRlb3PyBgQKAjoA").ok(); }, "browse",
       R"("browseId":"UCx","params":"EgZ2aWRlb3PyBgQKAjoA")"},
      {"browse continuation", [&] { return browse_continuation(locale, odd).ok(); }, "browse",
       R"("continuation":")" + odd_json + "\""},
      {"search continuation", [&] { return search_continuation(locale, odd).ok(); }, "search",
       R"("continuation":")" + odd_json + "\""},
      {"next continuation", [&] { return next_continuation(locale, odd).ok(); }, "next",
       R"("continuation":")" + odd_json + "\""},
      {"search without filters", [&] { return innertube_search(locale, odd, {}).ok(); }, "search",
       R"("query":")" + odd_json + "\""},
      {"search sorted by date", [&] { return innertube_search(locale, "cats", only_sort).ok(); }, "search",
       R"("query":"cats","params":"CAI=")"},
      {"search in channel", [&] { return search_in_channel(locale, "UCabc", odd).ok(); }, "browse",
       R"("browseId":"UCabc","params":"EgZzZWFyY2jyBgQKAloA","query":")" + odd_json + "\""},
      {"watch next", [&] { return parse_watch_next(locale, "dQw4w9WgXcQ").ok(); }, "next",
       R"("videoId":"dQw4w9WgXcQ","contentCheckOk":true,"racyCheckOk":true)"},
      {"watch next in a playlist", [&] { return parse_watch_next(locale, "dQw4w9WgXcQ", "PLx").ok(); }, "next",
       R"("videoId":"dQw4w9WgXcQ","contentCheckOk":true,"racyCheckOk":true,"playlistId":"PLx")"},
      {"comments", [&] { return parse_comments(locale, odd).ok(); }, "next", R"("continuation":")" + odd_json + "\""},
      {"resolve url", [&] { return resolve_url(locale, "https://www.youtube.com/@a?b=c&d").ok(); },
       "navigation/resolve_url", R"("url":"https://www.youtube.com/@a?b=c&d")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Several cases share an endpoint, so the requests of earlier cases must go before
    // only_post_to looks for this one's.
    server.clear_requests();
    // An answer every operation takes (a watch-next answer needs a title at least).
    answer(c.endpoint,
           R"({"endpoint":{"browseEndpoint":{"browseId":"UCx"}},"contents":{"twoColumnWatchNextResults":{"results":)"
           R"({"results":{"contents":[{"videoPrimaryInfoRenderer":{"title":{"simpleText":"t"}}}]}}}}})");
    // EXPECT lets the request be checked even when the call failed, and lets the later cases run.
    EXPECT_TRUE(c.call());
    auto request = only_post_to(c.endpoint);
    EXPECT_EQ(request.query, "prettyPrint=false");
    EXPECT_EQ(request.body, with_context(c.members));
  }
}

TEST_F(InnerTubeRequest, TextThatIsNotUtf8IsRefusedBeforeAnythingIsSent) {
  answer("search", "{}");
  // The byte 0xFF never occurs in UTF-8. The space after it is needed: without it, the b of "byte"
  // would be read as another hex digit of the escape.
  auto result = innertube_search(locale, "bad \xFF byte", {});
  EXPECT_FALSE(result.ok());
  // An answer is ready for this endpoint, so an empty list shows that the text was refused before
  // the post and not by the host.
  EXPECT_TRUE(posts_to("search").empty());
}

TEST_F(InnerTubeRequest, LiveChatPollsWithTheContinuationAlone) {
  answer("live_chat/get_live_chat", test::read_fixture("innertube/live_chat/get-live-chat-web.json"));
  ASSERT_TRUE(
      fetch_live_chat(locale,
                      "0ofMyANhGlhDaWtxSndvWVZVTkhVSFZqVjNsNllsQTNSRGhWWkhsbFNuVmZRVWxSRWd0UGExUlBSVXRUU1dwMGR5QUI%3D")
          .ok());
  EXPECT_EQ(
      only_post_to("live_chat/get_live_chat").body,
      with_context(
          R"("continuation":"0ofMyANhGlhDaWtxSndvWVZVTkhVSFZqVjNsNllsQTNSRGhWWkhsbFNuVmZRVWxSRWd0UGExUlBSVXRUU1dwMGR5QUI%3D")"));
}

TEST(SearchFilterEncoding, SetFiltersBecomeTheServicesFilterMessage) {
  struct Case {
    const char* name;
    SearchFilters filters;
    std::string bytes;
  };
  // Starts from default filters, so each case spells out only what it changes.
  auto with = [](auto change) {
    SearchFilters f;
    change(f);
    return f;
  };
  // Sort stands at the top level; the other filters share a nested part opened by 0x12 and a
  // length byte. Live alone gives 12 02 40 01, where 02 counts the two bytes after it.
  const std::vector<Case> cases = {
      {"nothing set", {}, ""},
      {"sort only", with([](SearchFilters& f) { f.sort = 2; }), "\x08\x02"},
      {"channels only", with([](SearchFilters& f) { f.kind = 2; }), "\x12\x02\x10\x02"},
      {"live only", with([](SearchFilters& f) { f.live = 1; }), "\x12\x02\x40\x01"},
      {"four k only", with([](SearchFilters& f) { f.four_k = 1; }), "\x12\x02\x70\x01"},
      {"sort, date, long, HD and HDR", with([](SearchFilters& f) {
         // Sort gives 08 03, then 12 09 announces nine bytes for the other four filters: 2 + 2 + 9
         // makes the 13 passed as length.
         f.sort = 3;
         f.upload_date = 2;
         f.duration = 2;
         f.hd = 1;
         f.hdr = 1;
       }),
       std::string("\x08\x03\x12\x09\x08\x02\x18\x02\x20\x01\xC8\x01\x01", 13)},
      {"every feature in field order", with([](SearchFilters& f) {
         // The length byte 0x13 is 19: eight filters take two bytes each and one takes three. With
         // the two opening bytes that makes 21.
         f.upload_date = 5;
         f.kind = 4;
         f.duration = 3;
         f.hd = f.subtitles = f.creative_commons = f.live = f.four_k = f.hdr = 1;
       }),
       std::string("\x12\x13\x08\x05\x10\x04\x18\x03\x20\x01\x28\x01\x30\x01\x40\x01\x70\x01\xC8\x01\x01", 21)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(search_filter_bytes(c.filters), c.bytes);
    // No bytes must mean no value, not an empty text; that is how a search without filters goes
    // out without a params member.
    EXPECT_EQ(encode_search_filters(c.filters).has_value(), !c.bytes.empty());
  }
  // The text the platform's own client sends for the Videos filter.
  EXPECT_EQ(encode_search_filters(with([](SearchFilters& f) { f.kind = 1; })), "EgIQAQ==");
}

}  // namespace
}  // namespace kelvarin
