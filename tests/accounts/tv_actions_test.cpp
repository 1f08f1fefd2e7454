// Account actions through the TV client against a fake server: bodies, answers, playlist chunks,
// history removal with its tokens, and live chat.
#include "AccountsTestSupport.h"
#include "TvTestSupport.h"
#include "model/JsonView.h"

#include "api/accounts/TvActions.h"
#include "api/accounts/TvFeeds.h"
#include "core/Crypto.h"
#include "core/Url.h"

namespace kelvarin::test {
namespace {

// Runs the account actions of the TV client (ratings, subscriptions, playlist edits, history
// removal, live chat) and checks both what they send and how they judge the answer. The server's
// fallback logs the path and parsed body of a request in `bodies` and then asks `next` for the
// answer, so a test sets `next` first, calls the action, and reads `bodies` afterwards. Sign-in
// happens in SetUp, after the base fixture's own. The live chat parameter test needs no server and
// checks the encoding alone.
class TvActionsTest : public AccountsTest {
 protected:
  void SetUp() override {
    AccountsTest::SetUp();
    // The remembered tokens live outside the fixture, so one left by an earlier test would let the
    // "no token yet" case succeed.
    auth::reset_history_tokens_for_tests();
    sign_in_device();
    server.fallback([this](const FakeRequest& r) {
      // Logged before `next` runs, so an answer function already finds its own request counted:
      // `bodies.size()` is 2 while the second one is answered.
      bodies.emplace_back(r.path, body_of(r));
      return next(r);
    });
  }
  std::vector<std::pair<std::string, Json>> bodies;
  // An empty object is a good answer to these actions, so tests that only look at the requests can
  // leave this in place.
  std::function<FakeResponse(const FakeRequest&)> next = [](const FakeRequest&) { return json(Json::object()); };
};

TEST_F(TvActionsTest, RatingAndFollowing) {
  ASSERT_TRUE(auth::job_tv_rate_video("vid", "removelike").ok());
  ASSERT_TRUE(auth::tv_set_subscription("UCx", true).ok());
  ASSERT_TRUE(auth::tv_set_subscription("UCx", false).ok());
  ASSERT_EQ(bodies.size(), 3u);
  EXPECT_EQ(bodies[0].first, "/youtubei/v1/like/removelike");
  EXPECT_EQ(bodies[0].second["target"].dump(), R"({"videoId":"vid"})");
  EXPECT_EQ(bodies[1].first, "/youtubei/v1/subscription/subscribe");
  EXPECT_EQ(bodies[2].first, "/youtubei/v1/subscription/unsubscribe");
  EXPECT_EQ(bodies[2].second["channelIds"].dump(), R"(["UCx"])");
  EXPECT_EQ(bodies[2].second.begin().key(), "channelIds") << "the caller's members come before the context";

  next = [](const FakeRequest&) { return json({{"error", 1}}, 403); };
  auto refused = auth::tv_rate_video("vid", "like");
  ASSERT_FALSE(refused.ok());
  // `rfind(prefix, 0) == 0` means "starts with"; the text after the status code is left open.
  EXPECT_EQ(refused.error().to_string().rfind("HTTP 403", 0), 0u);
}

TEST_F(TvActionsTest, AddToPlaylistJudgesTheStatus) {
  struct Case {
    Json answer;
    const char* error;
  };
  // Only a status that is a string other than the success value counts as a refusal. A missing
  // status or one of another type, such as the number 3, passes.
  const Case cases[] = {
      {{{"status", "STATUS_SUCCEEDED"}}, nullptr},
      {Json::object(), nullptr},
      {{{"status", 3}}, nullptr},
      {{{"status", "STATUS_FAILED"}}, "edit_playlist: STATUS_FAILED"},
  };
  for (const auto& c : cases) {
    // Captures the loop variable by reference, so this answer may serve only requests sent within
    // the same round.
    next = [&](const FakeRequest&) { return json(c.answer); };
    auto status = auth::tv_add_to_playlist("PLx", "vid");
    if (c.error) {
      ASSERT_FALSE(status.ok());
      EXPECT_EQ(status.error().to_string(), c.error);
    } else {
      EXPECT_TRUE(status.ok());
    }
  }
  EXPECT_EQ(bodies[0].first, "/youtubei/v1/browse/edit_playlist");
  EXPECT_EQ(bodies[0].second["playlistId"], "PLx");
  EXPECT_EQ(bodies[0].second["actions"].dump(), R"([{"action":"ACTION_ADD_VIDEO","addedVideoId":"vid"}])");
}

TEST_F(TvActionsTest, RemovalGoesInChunksOfFifty) {
  std::vector<std::string> ids;
  for (int i = 0; i < 120; ++i) ids.push_back("v" + std::to_string(i));
  auto all = auth::job_tv_remove_from_playlist("PLx", ids);
  ASSERT_TRUE(all.ok());
  // `removed` lists the ids of the chunks that went through, in the caller's order, so a full
  // success returns the whole input.
  EXPECT_EQ(all.removed, ids);
  ASSERT_EQ(bodies.size(), 3u);
  EXPECT_EQ(bodies[0].second["actions"].size(), 50u);
  EXPECT_EQ(bodies[1].second["actions"].size(), 50u);
  EXPECT_EQ(bodies[2].second["actions"].size(), 20u);
  // 120 ids split into 50, 50 and 20: the second chunk opens with v50, and the last entry of the
  // third, index 19, is v119.
  EXPECT_EQ(bodies[1].second["actions"][0].dump(),
            R"({"action":"ACTION_REMOVE_VIDEO_BY_VIDEO_ID","removedVideoId":"v50"})");
  EXPECT_EQ(bodies[2].second["actions"][19]["removedVideoId"], "v119");

  // The answer below picks the failing chunk by the log's size, so the log has to start from zero
  // again.
  bodies.clear();
  next = [this](const FakeRequest&) {
    return json({{"status", bodies.size() == 2 ? "STATUS_FAILED" : "STATUS_SUCCEEDED"}});
  };
  auto failed = auth::tv_remove_from_playlist("PLx", ids);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error->to_string(), "edit_playlist: STATUS_FAILED");
  EXPECT_EQ(bodies.size(), 2u) << "the third chunk is not sent";
  // Regression: a failing second chunk was reported as if nothing had been removed.
  EXPECT_EQ(failed.removed, std::vector<std::string>(ids.begin(), ids.begin() + 50))
      << "the first chunk's fifty went through";

  bodies.clear();
  // An empty list succeeds without any request; an edit with no actions is never sent.
  EXPECT_TRUE(auth::tv_remove_from_playlist("PLx", {}).ok());
  EXPECT_TRUE(bodies.empty());
}

TEST_F(TvActionsTest, HistoryRemovalNeedsATokenFromAHistoryPage) {
  // With no remembered token the call fails locally, before anything reaches the server.
  auto none = auth::remove_from_watch_history("vid");
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error().to_string(), "reload your history and try again");
  EXPECT_TRUE(bodies.empty());

  // The parsed document is a temporary that lives until the end of this statement, long enough for
  // the call to read its root.
  auth::remember_history_tokens(
      JsonDocument::parse(tv_page({tile({"vid", "A", {{"Remove from watch history", "tok-1"}}})}).dump())->root());
  next = [](const FakeRequest&) { return json({{"error", 1}}, 500); };
  EXPECT_FALSE(auth::job_remove_from_watch_history("vid").ok());
  EXPECT_EQ(auth::history_feedback_token("vid"), "tok-1") << "kept for a retry";

  next = [](const FakeRequest&) { return json(Json::object()); };
  ASSERT_TRUE(auth::remove_from_watch_history("vid").ok());
  // The refused attempt above was logged too, hence `back()` for the latest request.
  EXPECT_EQ(bodies.back().first, "/youtubei/v1/feedback");
  EXPECT_EQ(bodies.back().second["feedbackTokens"].dump(), R"(["tok-1"])");
  // A successful removal forgets the token, so removing the same video again needs a freshly
  // loaded history page.
  EXPECT_FALSE(auth::history_feedback_token("vid"));
}

TEST(LiveChatParams, ProtocolBytesAndEncoding) {
  const std::string channel = "UCabcdefghijklmnopqrstuv";  // 24
  const std::string video = "dQw4w9WgXcQ";                 // 11
  std::string bytes = auth::live_chat_params_bytes(channel, video);
  // 6 bytes of headers, 24 of channel, 2 of header, 11 of video and 4 closing bytes make 47.
  ASSERT_EQ(bytes.size(), 47u);
  // The length bytes follow from the id sizes. The inner message holds 2 + 24 + 2 + 11 = 39 bytes
  // (0x27), and its wrapper adds a 2-byte header, giving 41 (0x29). Ids of other lengths change
  // these bytes. The explicit size 6 makes the string independent of any terminator.
  EXPECT_EQ(bytes.substr(0, 6), std::string("\x0a\x29\x2a\x27\x0a\x18", 6));
  EXPECT_EQ(bytes.substr(6, 24), channel);
  EXPECT_EQ(bytes.substr(30, 2), std::string("\x12\x0b", 2));
  EXPECT_EQ(bytes.substr(32, 11), video);
  EXPECT_EQ(bytes.substr(43), std::string("\x10\x01\x18\x04", 4));
  // Three layers in a fixed order: base64, then URL encoding of that text, then base64 once more.
  EXPECT_EQ(auth::live_chat_params(channel, video), base64_encode(url_encode(base64_encode(bytes))));

  std::string long_field;
  auth::put_proto_bytes(long_field, 0x0a, std::string(300, 'x'));
  // 300 is 2 * 128 + 44: the low seven bits, 44 (0x2c), go first with the continuation bit set
  // (0xac), then 2. With the tag byte that makes 1 + 2 + 300 = 303.
  EXPECT_EQ(long_field.substr(0, 3), std::string("\x0a\xac\x02", 3)) << "300 as a two-byte varint";
  EXPECT_EQ(long_field.size(), 303u);
}

TEST_F(TvActionsTest, LiveChatAnswers) {
  struct Case {
    Json answer;
    const char* error;
  };
  // An answer with actions is a success unless one of them carries the restriction notice, whose
  // text then becomes the error. An `errorMessage` is always an error here: its own text if it has
  // one, otherwise the general sentence.
  const Case cases[] = {
      {{{"actions", Json::array()}}, nullptr},
      {{{"actions",
         {{{"liveChatRestrictedParticipationRenderer", {{"message", {{"runs", {{{"text", "Slow mode is on"}}}}}}}}}}}},
       "Slow mode is on"},
      {{{"errorMessage", Json::object()}}, "YouTube did not accept the message"},
      {{{"errorMessage", {{"simpleText", "Chat is disabled"}}}}, "Chat is disabled"},
  };
  for (const auto& c : cases) {
    next = [&](const FakeRequest&) { return json(c.answer); };
    auto status = auth::job_send_live_chat("UCabcdefghijklmnopqrstuv", "dQw4w9WgXcQ", "hello");
    if (c.error) {
      ASSERT_FALSE(status.ok());
      EXPECT_EQ(status.error().to_string(), c.error);
    } else {
      EXPECT_TRUE(status.ok());
    }
  }
  const Json& body = bodies.at(0).second;
  EXPECT_EQ(bodies.at(0).first, "/youtubei/v1/live_chat/send_message");
  EXPECT_EQ(body["params"], auth::live_chat_params("UCabcdefghijklmnopqrstuv", "dQw4w9WgXcQ"));
  EXPECT_EQ(body["clientMessageId"], "st1700000000000000000");
  EXPECT_EQ(body["richMessage"].dump(), R"({"textSegments":[{"text":"hello"}]})");
  // Collected in order, since the position matters too: the context is appended after the caller's
  // members.
  std::vector<std::string> keys;
  for (auto it = body.begin(); it != body.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"params", "clientMessageId", "richMessage", "context"}));
}

}  // namespace
}  // namespace kelvarin::test
