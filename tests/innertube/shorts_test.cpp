// Shorts sequences and link resolution through the fake web host, signed out and with a browser session.

#include "api/innertube/Shorts.h"

#include <mutex>
#include <nlohmann/json.hpp>
#include <set>

#include "InnerTubeTestSupport.h"
#include "api/innertube/InnerTube.h"
#include "api/innertube/SignedIn.h"
#include "model/JsonView.h"

namespace kelvarin {
namespace {

using test::ResponseKind;

// Checks how a batch of shorts is put together from one or two posts, and how a link's answer
// becomes a channel, playlist or video. A start without a seed first asks reel_item_watch, which
// names the first short and hands over the token for reel_watch_sequence; a continuation, or a
// seed sent anonymously, goes straight to the sequence. With a browser session the same two steps
// run through the installed services and the fake host sees nothing. Link resolution is tested
// through the host and then on its reader alone, with small hand-written answers.
class Shorts : public test::FakeYouTube {
 protected:
  // The start's answer: one short, and the SEQ token that has to come back as sequenceParams in
  // the second post.
  const std::string kSeedless = R"({"replacementEndpoint":{"reelWatchEndpoint":{"videoId":"firstshort1"}},
    "sequenceContinuation":"SEQ"})";
  // Five entries that must yield three ids: one has no reelWatchEndpoint and secondshort comes
  // twice. The first entry repeats the short of kSeedless, so a start without a seed meets that id
  // in both answers.
  const std::string kSequence = R"({"entries":[
    {"command":{"reelWatchEndpoint":{"videoId":"firstshort1"}}},
    {"command":{"reelWatchEndpoint":{"videoId":"secondshort"}}},
    {"command":{"other":{}}},
    {"command":{"reelWatchEndpoint":{"videoId":"secondshort"}}},
    {"command":{"reelWatchEndpoint":{"videoId":"thirdshort1"}}}],
    "continuationEndpoint":{"continuationCommand":{"token":"NEXT"}}})";

  // Keeps order and repeats, so comparing the result also catches a wrong order or a short listed
  // twice.
  std::vector<std::string> ids(const ShortsSequence& batch) {
    std::vector<std::string> out;
    for (const auto& v : batch.items) out.push_back(v.id);
    return out;
  }
};

TEST_F(Shorts, RecordedSequencesGiveDistinctShorts) {
  for (const auto& recorded : test::recorded_of({ResponseKind::ReelSequence})) {
    SCOPED_TRACE(recorded.relative);
    answer("reel/reel_watch_sequence", test::read_text(recorded.path));
    // The second argument is the continuation and the third the seed; both are optional, and
    // leaving both out asks for a start without a seed.
    auto batch = fetch_shorts_sequence(locale, std::string_view("TOKEN"));
    ASSERT_TRUE(batch.ok()) << batch.error().to_string();
    ASSERT_FALSE(batch->items.empty());
    std::set<std::string> seen;
    for (const VideoItem& v : batch->items) {
      EXPECT_TRUE(test::is_video_id(v.id)) << v.id;
      // insert reports false in second when the id was already there, which catches a repeat
      // within one batch.
      EXPECT_TRUE(seen.insert(v.id).second) << v.id;
      EXPECT_TRUE(v.is_short);
    }
    EXPECT_TRUE(batch->continuation);
  }
  EXPECT_TRUE(posts_to("reel/reel_item_watch").empty()) << "a continuation needs no start";
}

TEST_F(Shorts, ASeededStartSendsTheSeedAsSequenceParameters) {
  answer("reel/reel_watch_sequence", kSequence);
  auto batch = fetch_shorts_sequence(locale, std::nullopt, std::string_view("dQw4w9WgXcQ"));
  ASSERT_TRUE(batch.ok()) << batch.error().to_string();
  EXPECT_TRUE(posts_to("reel/reel_item_watch").empty());
  // 0x0A, 11, then the id: 13 bytes, 20 characters of URL-safe Base64.
  EXPECT_EQ(seeded_sequence_params("dQw4w9WgXcQ"), "CgtkUXc0dzlXZ1hjUQ==");
  EXPECT_EQ(only_post_to("reel/reel_watch_sequence").body,
            test::with_context(R"("sequenceParams":"CgtkUXc0dzlXZ1hjUQ==")"));
  // The seed itself is not put into the batch; the list holds just the shorts of the answer.
  EXPECT_EQ(ids(*batch), (std::vector<std::string>{"firstshort1", "secondshort", "thirdshort1"}));
  EXPECT_EQ(batch->continuation, "NEXT");
}

TEST_F(Shorts, ASeedlessStartLeadsWithItsFirstShortOnce) {
  answer("reel/reel_item_watch", kSeedless);
  answer("reel/reel_watch_sequence", kSequence);
  auto batch = fetch_shorts_sequence(locale, std::nullopt);
  ASSERT_TRUE(batch.ok()) << batch.error().to_string();
  EXPECT_EQ(only_post_to("reel/reel_item_watch").body,
            test::with_context(
                R"("params":"CA8%3D","disablePlayerResponse":true,"inputType":"REEL_WATCH_INPUT_TYPE_SEEDLESS")"));
  EXPECT_EQ(only_post_to("reel/reel_watch_sequence").body, test::with_context(R"("sequenceParams":"SEQ")"));
  // firstshort1 comes from the start and again from the sequence's first entry, yet it must appear
  // once, at the front.
  EXPECT_EQ(ids(*batch), (std::vector<std::string>{"firstshort1", "secondshort", "thirdshort1"}));
}

// A malformed id costs only its own item: the start's short is dropped, but its SEQ token still
// leads to the sequence.
TEST_F(Shorts, IdsThatAreNoVideoIdsAreLeftOut) {
  // Ids of answers end up in addresses and routes: only the real form gets through.
  answer("reel/reel_item_watch", R"({"replacementEndpoint":{"reelWatchEndpoint":{"videoId":"../../x?y=1"}},
    "sequenceContinuation":"SEQ"})");
  // Length alone does not decide: bad/../id11 has the 11 characters of a video id but fails on its
  // slashes and dots, while twelvechars1 is one character too long. The empty id goes too, which
  // leaves two of five.
  answer("reel/reel_watch_sequence", R"({"entries":[
    {"command":{"reelWatchEndpoint":{"videoId":"firstshort1"}}},
    {"command":{"reelWatchEndpoint":{"videoId":"bad/../id11"}}},
    {"command":{"reelWatchEndpoint":{"videoId":"twelvechars1"}}},
    {"command":{"reelWatchEndpoint":{"videoId":""}}},
    {"command":{"reelWatchEndpoint":{"videoId":"thirdshort1"}}}]})");
  auto batch = fetch_shorts_sequence(locale, std::nullopt);
  ASSERT_TRUE(batch.ok()) << batch.error().to_string();
  EXPECT_EQ(ids(*batch), (std::vector<std::string>{"firstshort1", "thirdshort1"}));
}

TEST_F(Shorts, RecordedSeedlessStartLeadsToASequence) {
  answer_with_fixture("reel/reel_item_watch", "innertube/reel/reel-item-watch-web-shorts-start-2023-04-28.json");
  answer_with_fixture("reel/reel_watch_sequence", "innertube/reel/reel-watch-sequence-web-2023-04-28.json");
  auto batch = fetch_shorts_sequence(locale, std::nullopt);
  ASSERT_TRUE(batch.ok()) << batch.error().to_string();
  EXPECT_GE(batch->items.size(), 10u);
  auto sequence = only_post_to("reel/reel_watch_sequence");
  // The token is whatever the recording holds, so only the member's presence is checked.
  EXPECT_NE(sequence.body.find(R"("sequenceParams":")"), std::string::npos);
}

TEST_F(Shorts, StartFailures) {
  // A token that is a number counts as missing, and without one the second post must not be made.
  answer("reel/reel_item_watch", R"({"sequenceContinuation":7})");
  auto no_sequence = fetch_shorts_sequence(locale, std::nullopt);
  ASSERT_FALSE(no_sequence.ok());
  EXPECT_EQ(no_sequence.error().to_string(), "no shorts sequence");
  EXPECT_TRUE(posts_to("reel/reel_watch_sequence").empty());

  // This takes the place of the answer set above for the same endpoint.
  answer("reel/reel_item_watch", "{}", 500);
  auto refused = fetch_shorts_sequence(locale, std::nullopt);
  ASSERT_FALSE(refused.ok());
  EXPECT_TRUE(refused.error().to_string().starts_with("HTTP 500")) << refused.error().to_string();

  // A sequence without entries is a success with an empty list, not an error, so a caller can
  // still go on with the MORE token. The failing start set above does not matter, as a
  // continuation skips that step.
  answer("reel/reel_watch_sequence", R"({"continuationEndpoint":{"continuationCommand":{"token":"MORE"}}})");
  auto empty = fetch_shorts_sequence(locale, std::string_view("T"));
  ASSERT_TRUE(empty.ok());
  EXPECT_TRUE(empty->items.empty());
  EXPECT_EQ(empty->continuation, "MORE");
}

// A browser session that records what it was asked to post and answers from a table.
struct FakeSession {
  // Guards posts while a call is recorded; the test reads the list without the lock once the fetch
  // has returned.
  std::mutex mutex;
  std::vector<std::pair<std::string, std::string>> posts;  // endpoint, body
  std::map<std::string, std::string> answers;

  SignedInServices services() {
    SignedInServices s;
    s.browser_session_connected = [] { return true; };
    // The lambda keeps a pointer to this FakeSession, so the session must outlive the services
    // made from it.
    s.innertube_post_signed_in = [this](std::string_view endpoint,
                                        nlohmann::ordered_json body) -> Result<JsonDocument> {
      std::lock_guard lock(mutex);
      // Recorded before the lookup, so a post to an endpoint missing from the table still shows up
      // in the list.
      posts.emplace_back(std::string(endpoint), body.dump());
      auto it = answers.find(std::string(endpoint));
      // An endpoint without a table entry fails like a refused request, so an unexpected post
      // cannot pass as a success.
      if (it == answers.end()) return Error("HTTP 404");
      return JsonDocument::parse(it->second);
    };
    return s;
  }
};

TEST_F(Shorts, WithABrowserSessionEveryRequestIsSignedInAndTheSeedIsNotUsed) {
  FakeSession session;
  session.answers["reel/reel_item_watch"] = kSeedless;
  session.answers["reel/reel_watch_sequence"] = kSequence;
  // Declared after the session and so destroyed before it, which keeps the pointer inside the
  // services valid for as long as they are installed.
  ScopedSignedInServices signed_in(session.services());

  // A seed is passed, yet the posts below are those of a start without one: reel_item_watch comes
  // first and the sequence gets SEQ, not the encoded seed.
  auto batch = fetch_shorts_sequence(locale, std::nullopt, std::string_view("dQw4w9WgXcQ"));
  ASSERT_TRUE(batch.ok()) << batch.error().to_string();
  EXPECT_TRUE(server.requests().empty()) << "nothing goes out anonymously";
  ASSERT_EQ(session.posts.size(), 2u);
  EXPECT_EQ(session.posts[0].first, "reel/reel_item_watch");
  // The signed-in poster is handed the bare members; unlike the anonymous bodies, these carry no
  // context.
  EXPECT_EQ(session.posts[0].second,
            R"({"params":"CA8%3D","disablePlayerResponse":true,"inputType":"REEL_WATCH_INPUT_TYPE_SEEDLESS"})");
  EXPECT_EQ(session.posts[1].first, "reel/reel_watch_sequence");
  EXPECT_EQ(session.posts[1].second, R"({"sequenceParams":"SEQ"})");
  EXPECT_EQ(ids(*batch).front(), "firstshort1");
}

TEST(ShortsItems, AShortKnownByItsIdAlone) {
  // Thumbnail addresses are built from the configured endpoints, so pointing them at a local
  // address makes the expected text predictable.
  ScopedEndpoints hosts(endpoints_at("http://127.0.0.1:9"));
  VideoItem v = video_item_from_id("abcdefghijk");
  VideoItem expected;
  expected.id = "abcdefghijk";
  expected.thumbnail = "http://127.0.0.1:9/vi/abcdefghijk/hqdefault.jpg";
  expected.is_short = true;
  // Compares whole items, so a field that is not set above must still have its default value.
  EXPECT_EQ(v, expected);
  // An id that is not a real one cannot change the address's path.
  EXPECT_EQ(video_item_from_id("../x?y").thumbnail, "http://127.0.0.1:9/vi/..%2Fx%3Fy/hqdefault.jpg");
  // No id is filtered out here: "a" and "b" are far too short for video ids, and both still become
  // items.
  EXPECT_EQ(short_ids_to_videos({"a", "b"}).size(), 2u);
}

// GoogleTest names a TEST_F suite after its fixture class, so this empty class gives link
// resolution its own suite on the same fake host.
class ResolveUrl : public test::FakeYouTube {};

TEST_F(ResolveUrl, RecordedAnswersNameChannelsAndAMissingHandleIsRefused) {
  for (const auto& recorded : test::recorded_of({ResponseKind::Resolved})) {
    SCOPED_TRACE(recorded.relative);
    answer("navigation/resolve_url", test::read_text(recorded.path));
    auto resolved = resolve_url(locale, "https://www.youtube.com/@x");
    ASSERT_TRUE(resolved.ok()) << resolved.error().to_string();
    EXPECT_EQ(resolved->kind, ResolvedUrl::Kind::Channel);
    // A channel id is UC followed by 22 more characters.
    EXPECT_TRUE(resolved->id.starts_with("UC") && resolved->id.size() == 24) << resolved->id;
  }
  answer("navigation/resolve_url",
         test::read_fixture("innertube/resolve_url/error-resolve-unknown-handle-404-2026-01.json"), 404);
  auto missing = resolve_url(locale, "https://www.youtube.com/@nonExistingHandleThatWillNeverExist15464");
  ASSERT_FALSE(missing.ok());
  EXPECT_TRUE(missing.error().to_string().starts_with("HTTP 404: ")) << missing.error().to_string();
}

TEST(ResolveUrlReading, EndpointKinds) {
  struct Case {
    // When resolved is set the answer must be read successfully and error is ignored; otherwise
    // error is the exact message expected.
    std::string answer;
    std::optional<ResolvedUrl> resolved;
    std::string error;
  };
  using K = ResolvedUrl::Kind;
  // browseEndpoint wins over watchEndpoint when its id is text; with the number 5 as id the reader
  // moves on to the video. A VL prefix marks a playlist and is cut off, so VLPLabc gives PLabc and
  // a bare VL gives an empty id, while the other browse ids shown count as channels. An endpoint
  // of another sort is "unsupported url"; an answer with no endpoint, or one that is no object, is
  // "unresolvable url".
  const std::vector<Case> cases = {
      {R"({"endpoint":{"browseEndpoint":{"browseId":"VLPLabc"}}})", ResolvedUrl{K::Playlist, "PLabc"}, ""},
      {R"({"endpoint":{"browseEndpoint":{"browseId":"VL"}}})", ResolvedUrl{K::Playlist, ""}, ""},
      {R"({"endpoint":{"browseEndpoint":{"browseId":"FEwhat_to_watch"}}})", ResolvedUrl{K::Channel, "FEwhat_to_watch"},
       ""},
      {R"({"endpoint":{"browseEndpoint":{"browseId":"UCa"},"watchEndpoint":{"videoId":"v"}}})",
       ResolvedUrl{K::Channel, "UCa"}, ""},
      {R"({"endpoint":{"browseEndpoint":{"browseId":5},"watchEndpoint":{"videoId":"v"}}})", ResolvedUrl{K::Video, "v"},
       ""},
      {R"({"endpoint":{"urlEndpoint":{"url":"https://example.com"}}})", std::nullopt, "unsupported url"},
      {R"({"other":{}})", std::nullopt, "unresolvable url"},
      {R"([1])", std::nullopt, "unresolvable url"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    auto doc = test::json(c.answer);
    auto resolved = read_resolved_url(doc.root());
    if (c.resolved) {
      // ASSERT ends the whole test at the first failing case, before the result is dereferenced.
      ASSERT_TRUE(resolved.ok()) << resolved.error().to_string();
      EXPECT_EQ(*resolved, *c.resolved);
    } else {
      ASSERT_FALSE(resolved.ok());
      EXPECT_EQ(resolved.error().to_string(), c.error);
    }
  }
}

}  // namespace
}  // namespace kelvarin
