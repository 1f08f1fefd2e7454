// Live chat: every recorded poll, then the message and badge rules on small answers.

#include "InnerTubeTestSupport.h"
#include "api/innertube/LiveChat.h"

namespace kelvarin {
namespace {

using test::json;
using test::ResponseKind;

// `chat` is pasted in as raw JSON and must be a complete object. The document ends with this
// function, so the batch must not point into it.
Result<LiveChatBatch> read(const std::string& chat) {
  auto doc = json(R"({"continuationContents":{"liveChatContinuation":)" + chat + "}}");
  return read_live_chat_batch(doc.root());
}

// ASSERT macros work just in functions returning void, hence EXPECT and an empty list on failure;
// the callers then stop at their own size checks. There are no continuations in this answer, and
// the batch must be readable without them.
std::vector<ChatMessage> messages(const std::string& items) {
  auto batch = read(R"({"actions":[)" + items + "]}");
  EXPECT_TRUE(batch.ok());
  return batch.ok() ? batch->messages : std::vector<ChatMessage>{};
}

std::string text_item(const std::string& renderer) {
  return R"({"addChatItemAction":{"item":{"liveChatTextMessageRenderer":)" + renderer + "}}}";
}

TEST(LiveChatRecorded, EveryPollGivesMessagesAndTheNextPoll) {
  for (const auto& recorded : test::recorded_of({ResponseKind::LiveChat})) {
    SCOPED_TRACE(recorded.relative);
    auto doc = test::load_json(recorded.path);
    auto batch = read_live_chat_batch(doc.root());
    ASSERT_TRUE(batch.ok());
    // The dereference is guarded by the left side of &&, so a missing token fails the check
    // without reading an empty optional.
    EXPECT_TRUE(batch->continuation && !batch->continuation->empty());
    EXPECT_GT(batch->timeout_ms, 0u);
    // Regression: this expected a message wherever an item was added, but only text and paid
    // messages are read; membership notices, stickers and the actions a replay batch wraps give none.
    size_t taken = 0;
    // Looks at the top-level actions alone. Messages wrapped in a replay action lie deeper and are
    // not counted, matching what the reader takes.
    for (JsonView action : doc.root().at_pointer("/continuationContents/liveChatContinuation/actions").elements()) {
      JsonView item = action.at_pointer("/addChatItemAction/item");
      // The || gives a bool, so an action adds 0 or 1.
      taken += item["liveChatTextMessageRenderer"] || item["liveChatPaidMessageRenderer"];
    }
    EXPECT_EQ(batch->messages.size(), taken);
    for (const ChatMessage& m : batch->messages) {
      EXPECT_FALSE(m.id.empty());
      EXPECT_FALSE(m.author.empty());
      EXPECT_TRUE(m.author_photo);
    }
  }
}

TEST(LiveChatRecorded, PaidAndMemberMessagesAndModerators) {
  {
    auto doc = test::load_json(test::fixture_path("innertube/live_chat/live-chat-paid-membership-2020.json"));
    auto batch = read_live_chat_batch(doc.root());
    ASSERT_TRUE(batch.ok());
    ASSERT_EQ(batch->messages.size(), 3u) << "stickers and membership notices are not messages";
    EXPECT_EQ(batch->messages[1].role, ChatAuthorRole::Member);
    EXPECT_EQ(batch->messages[2].paid_amount, "￥10,800");
    EXPECT_EQ(batch->messages[2].message, "This is superchat message.");
    // A plain message has no amount at all, not an empty text, so the presence of the amount is
    // what marks a paid one.
    EXPECT_FALSE(batch->messages[0].paid_amount);
  }
  {
    auto doc = test::load_json(test::fixture_path("innertube/live_chat/get-live-chat-android.json"));
    auto batch = read_live_chat_batch(doc.root());
    ASSERT_TRUE(batch.ok());
    EXPECT_EQ(batch->timeout_ms, 10000u);
    EXPECT_TRUE(std::any_of(batch->messages.begin(), batch->messages.end(),
                            [](const ChatMessage& m) { return m.role == ChatAuthorRole::Moderator; }));
  }
}

// The member for the chat itself is absent here, and that is what ends it. A chat object that
// merely lacks actions or continuations is still read successfully, as the tests below show.
TEST(LiveChatReading, AnAnswerWithoutAChatHasEnded) {
  auto doc = json(R"({"continuationContents":{}})");
  auto batch = read_live_chat_batch(doc.root());
  ASSERT_FALSE(batch.ok());
  EXPECT_EQ(batch.error().to_string(), "chat has ended");
}

// The added item without content, the membership notice and the wrapped message must be skipped
// without an error, because losing the batch would also lose the token for the next poll.
TEST(LiveChatReading, OtherActionsGiveNoMessagesButTheNextPollIsRead) {
  auto batch = read(R"({"actions":[{"markChatItemAsDeletedAction":{}},{"addChatItemAction":{}},
    {"addChatItemAction":{"item":{"liveChatViewerEngagementMessageRenderer":{}}}},
    {"addChatItemAction":{"item":{"liveChatMembershipItemRenderer":{"id":"m","authorName":{"simpleText":"A"}}}}},
    {"replayChatItemAction":{"actions":[{"addChatItemAction":{"item":{"liveChatTextMessageRenderer":{"id":"r"}}}}]}}],
    "continuations":[{"timedContinuationData":{"continuation":"NEXT","timeoutMs":2500}}]})");
  ASSERT_TRUE(batch.ok());
  EXPECT_TRUE(batch->messages.empty());
  EXPECT_EQ(batch->continuation, "NEXT");
  EXPECT_EQ(batch->timeout_ms, 2500u);
}

// The first member counts whatever its name, and there is no search beyond it: in the third case
// "B" is ignored although the member before it has no token, yet that member's time-out of 100 is
// used.
TEST(LiveChatReading, TheNextPollIsTheFirstMemberOfTheFirstContinuation) {
  struct Case {
    const char* name;
    std::string continuations;
    std::optional<std::string> continuation;
    uint64_t timeout;
  };
  const std::vector<Case> cases = {
      {"float time-out", R"([{"invalidationContinuationData":{"continuation":"A","timeoutMs":1000.0}}])", "A", 5000},
      {"negative time-out", R"([{"x":{"continuation":"A","timeoutMs":-1}}])", "A", 5000},
      {"first member without a token", R"([{"a":{"timeoutMs":100},"b":{"continuation":"B"}}])", std::nullopt, 100},
      {"empty token", R"([{"a":{"continuation":""}}])", "", 5000},
      {"empty object", R"([{}])", std::nullopt, 5000},
      {"not an object", R"(["A"])", std::nullopt, 5000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto batch = read(R"({"continuations":)" + c.continuations + "}");
    ASSERT_TRUE(batch.ok());
    EXPECT_EQ(batch->continuation, c.continuation);
    EXPECT_EQ(batch->timeout_ms, c.timeout);
  }
}

// Roles rank owner, moderator, member, and the order of the badges must not matter, so the first
// four cases give pairs in different orders. Verified is a separate flag: it sets no role.
TEST(LiveChatReading, TheHighestBadgeDecidesTheRole) {
  auto badge = [](const std::string& icon) {
    return R"({"liveChatAuthorBadgeRenderer":{"icon":{"iconType":")" + icon + R"("}}})";
  };
  // A member's badge is known by its custom thumbnail in place of an icon type; the empty picture
  // list shows that its presence is enough.
  const std::string member = R"({"liveChatAuthorBadgeRenderer":{"customThumbnail":{"thumbnails":[]}}})";
  struct Case {
    std::string badges;
    ChatAuthorRole role;
    bool verified;
  };
  const std::vector<Case> cases = {
      {badge("MODERATOR") + "," + badge("OWNER"), ChatAuthorRole::Owner, false},
      {badge("OWNER") + "," + badge("MODERATOR"), ChatAuthorRole::Owner, false},
      {badge("MODERATOR") + "," + member, ChatAuthorRole::Moderator, false},
      {member + "," + badge("MODERATOR"), ChatAuthorRole::Moderator, false},
      {badge("VERIFIED"), ChatAuthorRole::None, true},
      {member + R"(,{"icon":{"iconType":"OWNER"}})", ChatAuthorRole::Owner, false},  // a bare badge counts too
      {badge("SOMETHING"), ChatAuthorRole::None, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.badges);
    auto list = messages(text_item(R"({"id":"1","authorName":{"simpleText":"a"},"authorBadges":[)" + c.badges + "]}"));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].role, c.role);
    EXPECT_EQ(list[0].is_verified, c.verified);
  }
}

// A standard emoji gives its id, which is the character itself, and a missing isCustomEmoji counts
// as standard. A custom one gives its first shortcut, or nothing if it has none, so its internal
// id does not reach the text. The unknown run and the numeric text add nothing, leaving "hi
// 😀:wave:👍".
TEST(LiveChatReading, MessageRunsWithEmoji) {
  auto list = messages(text_item(R"({"message":{"runs":[{"text":"hi "},{"emoji":{"emojiId":"😀","isCustomEmoji":false}},
        {"emoji":{"emojiId":"UCx/abc","isCustomEmoji":true,"shortcuts":[":wave:",":hi:"]}},
        {"emoji":{"emojiId":"UCx/def","isCustomEmoji":true}},{"emoji":{"emojiId":"👍"}},{"other":1},{"text":7}]}})") +
                       "," + text_item(R"({"message":{"simpleText":"plain"}})") + "," + text_item("{}"));
  // Even an empty renderer gives a message, with empty texts and no photo, so the list keeps one
  // entry per text item.
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].message, "hi 😀:wave:👍");
  EXPECT_EQ(list[1].message, "plain");
  EXPECT_EQ(list[2].message, "");
  EXPECT_EQ(list[2].id, "");
  EXPECT_FALSE(list[2].author_photo);
}

TEST(LiveChatReading, PaidMessages) {
  auto list = messages(
      R"({"addChatItemAction":{"item":{"liveChatPaidMessageRenderer":{"purchaseAmountText":{"runs":[{"text":"$"},{"text":"5.00"}]}}}}},
         {"addChatItemAction":{"item":{"liveChatPaidMessageRenderer":{"message":{"simpleText":"no amount"}}}}})");
  // The kind of renderer makes the message, not the amount: one without an amount is still kept.
  // Where the amount comes in runs they are joined, "$" and "5.00" giving "$5.00".
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].paid_amount, "$5.00");
  EXPECT_FALSE(list[1].paid_amount);
  EXPECT_EQ(list[1].message, "no amount");
}

}  // namespace
}  // namespace kelvarin
