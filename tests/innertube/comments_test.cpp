// Comment pages: every recorded page, then the joining and reading rules on small answers.

#include "api/innertube/Comments.h"

#include "InnerTubeTestSupport.h"

namespace kelvarin {
namespace {

using test::json;
using test::ResponseKind;

// True when the recorded page ends its list with a token for more (or, in the older shape, carries one).
bool page_offers_more(JsonView root) {
  // Each non-empty item list overwrites this, so the last such list in the answer decides: a token
  // at the end of an earlier list is forgotten when a later list ends without one.
  bool more = false;
  for (std::string_view member : {"onResponseReceivedEndpoints", "onResponseReceivedActions"}) {
    for (JsonView entry : root[member].elements()) {
      // The command's name is not looked at, so a list counts whether it comes under a reload
      // command or under another name.
      for (auto command : entry.members()) {
        JsonView items = JsonView(command.value)["continuationItems"];
        // The size check keeps the index of the last item from falling below zero on an empty or
        // absent list. The presence of the renderer is enough here; the token inside it is not
        // looked at.
        if (items.size() > 0) more = static_cast<bool>(items[items.size() - 1]["continuationItemRenderer"]);
      }
    }
  }
  // The older shape has no item list to inspect, so the presence of its continuation data alone
  // answers the question.
  return more || root.at_pointer("/continuationContents/itemSectionContinuation/continuations/0/nextContinuationData");
}

// The recordings differ in shape and length, so this checks relations that hold for all of them
// and leaves exact values to the chosen pages below.
TEST(CommentsRecorded, EveryPageGivesAuthorsTextsAndItsContinuation) {
  for (const auto& recorded : test::recorded_of({ResponseKind::Comments})) {
    SCOPED_TRACE(recorded.relative);
    auto doc = test::load_json(recorded.path);
    CommentsPage page = read_comments_page(doc.root());

    // A failed ASSERT leaves the whole test, so the recordings after the failing one are not
    // looked at; the SCOPED_TRACE above names the one that stopped it.
    ASSERT_FALSE(page.comments.empty());
    for (const Comment& c : page.comments) {
      SCOPED_TRACE(c.id);
      EXPECT_FALSE(c.id.empty());
      EXPECT_FALSE(c.author.empty());
      EXPECT_FALSE(c.text.empty());
      EXPECT_FALSE(c.published_text.empty());
      // The avatar is optional: the left side of && must come first, since it keeps the right side
      // from dereferencing an empty one.
      EXPECT_TRUE(c.author_avatar && c.author_avatar->starts_with("https://"));
      if (c.author_channel_id) {
        EXPECT_TRUE(c.author_channel_id->starts_with("UC"));
      }
      for (const auto& emoji : c.emojis) {
        // An emoji carries its text and a picture URL but no position, so its text has to occur in
        // the comment exactly as cut, or it could not be found there again.
        EXPECT_NE(c.text.find(emoji.text), std::string::npos);
      }
    }
    // Presence is compared with an answer worked out separately from the raw JSON, so both a
    // missed token and an invented one fail.
    EXPECT_EQ(page.continuation.has_value(), page_offers_more(doc.root()));
    if (page.continuation) {
      EXPECT_FALSE(page.continuation->empty());
    }

    // The comments header marks a first page. Next pages and reply pages come without it, and
    // nothing is asked here of their count and sort tokens.
    const bool first_page = static_cast<bool>(json_find_key(doc.root(), "commentsHeaderRenderer"));
    if (first_page) {
      EXPECT_TRUE(page.count_text && page.top_token && page.newest_token);
      // Two equal tokens would mean that both were read from the same entry of the sort menu.
      EXPECT_NE(page.top_token, page.newest_token);
    }
  }
}

TEST(CommentsRecorded, ChosenPagesShowTheirFlags) {
  {
    auto doc = test::load_json(test::fixture_path("innertube/comments/comments-top-pinned-2026-01.json"));
    CommentsPage page = read_comments_page(doc.root());
    ASSERT_FALSE(page.comments.empty());
    const Comment& pinned = page.comments.front();
    EXPECT_EQ(pinned.author, "@lemondefr");
    EXPECT_TRUE(pinned.is_pinned && pinned.is_creator && pinned.is_verified);
    EXPECT_EQ(pinned.reply_count_text, "76");
    EXPECT_TRUE(pinned.replies_continuation);
    // The count stays the text the page shows, with its thousands separator and its word, and is
    // not turned into a number.
    EXPECT_EQ(page.count_text, "5,145 Comments");
    // Starts at 1 because comment 0 is the pinned one; the flag must not spread to the comments
    // after it.
    for (size_t i = 1; i < page.comments.size(); ++i) EXPECT_FALSE(page.comments[i].is_pinned);
  }
  {
    auto doc = test::load_json(test::fixture_path("innertube/comments/comments-hearted-2026-01.json"));
    CommentsPage page = read_comments_page(doc.root());
    size_t hearted = 0;
    // A bool adds 0 or 1. The two strict bounds below then fail a reader that marks no comment as
    // well as one that marks all of them.
    for (const auto& c : page.comments) hearted += c.is_hearted;
    EXPECT_GT(hearted, 0u);
    EXPECT_LT(hearted, page.comments.size());
  }
  {
    auto doc = test::load_json(test::fixture_path("innertube/comments/comments-replies-2026-01.json"));
    CommentsPage page = read_comments_page(doc.root());
    ASSERT_EQ(page.comments.size(), 10u);
    for (const auto& c : page.comments) {
      EXPECT_TRUE(c.id.starts_with("UgwSOM0QHBLysE3vZE54AaABAg.")) << "a reply's id names its thread";
      // Replies are not threads, so they have no reply list of their own. The page's continuation
      // below is a different token: it leads to more replies of the same thread.
      EXPECT_FALSE(c.replies_continuation);
    }
    EXPECT_TRUE(page.continuation) << "more replies";
  }
  {
    // The older shape: comments inline, the next page as next-continuation data.
    auto doc = test::load_json(test::fixture_path("innertube/comments/comments-legacy-renderer-2024-03-26.json"));
    CommentsPage page = read_comments_page(doc.root());
    ASSERT_EQ(page.comments.size(), 20u);
    EXPECT_TRUE(page.comments[0].is_pinned);
    EXPECT_EQ(page.comments[1].like_count_text, "845");
    EXPECT_EQ(page.comments[1].reply_count_text, "25");
    EXPECT_TRUE(page.comments[1].replies_continuation);
    EXPECT_TRUE(page.continuation);
  }
}

// A page whose items are `items` (JSON array members) and whose entity mutations are `mutations`.
CommentsPage page_of(const std::string& items, const std::string& mutations = "", bool with_updates = true) {
  // Both arguments are pasted in as raw JSON, so the caller supplies the commas between members.
  std::string text =
      R"({"onResponseReceivedEndpoints":[{"reloadContinuationItemsCommand":{"continuationItems":[)" + items + "]}}]";
  // Leaving out frameworkUpdates altogether is a different case from an empty mutation list, so it
  // has its own flag.
  if (with_updates) text += R"(,"frameworkUpdates":{"entityBatchUpdate":{"mutations":[)" + mutations + "]}}";
  text += "}";
  auto doc = json(text);
  // `doc` ends with this function while the tests go on reading the page, so the page must not
  // point into the document.
  return read_comments_page(doc.root());
}

// Builds one mutation. The key is put in quotes here, while the other three arguments must be
// complete JSON objects; "{}" stands for an entity whose author or toolbar has no members.
std::string comment_entity(const std::string& key, const std::string& properties, const std::string& author = "{}",
                           const std::string& toolbar = "{}") {
  return R"({"entityKey":")" + key + R"(","payload":{"commentEntityPayload":{"properties":)" + properties +
         R"(,"author":)" + author + R"(,"toolbar":)" + toolbar + "}}}";
}

// Inside a thread the view sits under two nested members of the same name, while a comment outside
// a thread has one. `replies` follows the view directly, so it must be empty or begin with a
// comma.
std::string thread(const std::string& view, const std::string& replies = "") {
  return R"({"commentThreadRenderer":{"commentViewModel":{"commentViewModel":)" + view + "}" + replies + "}}";
}

// The sort entries carry no label, so their position alone tells them apart: the first gives the
// top token and the second the newest.
const std::string kHeader = R"({"commentsHeaderRenderer":{"countText":{"runs":[{"text":"12"},{"text":" Comments"}]},
  "sortMenu":{"sortFilterSubMenuRenderer":{"subMenuItems":[
    {"serviceEndpoint":{"continuationCommand":{"token":"TOP"}}},
    {"serviceEndpoint":{"continuationCommand":{"token":"NEW"}}}]}}}})";
const std::string kMore =
    R"({"continuationItemRenderer":{"continuationEndpoint":{"continuationCommand":{"token":"MORE"}}}})";

// A thread item holds just a key, and the comment's texts are in the mutations, so without them
// there is nothing to join. The header and the continuation are read from the items themselves and
// must survive.
TEST(CommentsReading, WithoutEntityUpdatesNoCommentButHeaderAndContinuation) {
  CommentsPage page = page_of(kHeader + "," + thread(R"({"commentKey":"k"})") + "," + kMore, "", false);
  EXPECT_TRUE(page.comments.empty());
  EXPECT_EQ(page.count_text, "12 Comments");
  EXPECT_EQ(page.top_token, "TOP");
  EXPECT_EQ(page.newest_token, "NEW");
  EXPECT_EQ(page.continuation, "MORE");
}

// Four items go in: a key with no entity, a full thread for k1, a thread with replies but no view,
// and a bare view for k2. The first and third drop out without disturbing the order of the others,
// so k1 is comment 0 and k2 is comment 1.
TEST(CommentsReading, ThreadsJoinTheirEntitiesByKey) {
  CommentsPage page = page_of(
      thread(R"({"commentKey":"missing"})") + "," +
          thread(R"({"commentKey":"k1","toolbarStateKey":"t1","pinnedText":""})",
                 R"(,"replies":{"commentRepliesRenderer":{"contents":[
        {"other":1},
        {"continuationItemRenderer":{"continuationEndpoint":{"continuationCommand":{"token":"REPLIES"}}}},
        {"continuationItemRenderer":{"continuationEndpoint":{"continuationCommand":{"token":"LATER"}}}}]}})") +
          "," +
          R"({"commentThreadRenderer":{"replies":{"commentRepliesRenderer":{"contents":[{"continuationItemRenderer":{}}]}}}})" +
          "," + R"({"commentViewModel":{"commentKey":"k2"}})",
      comment_entity("k1", R"({"commentId":"old"})") + "," +
          comment_entity(
              "k1", R"({"commentId":"c1","content":{"content":"hello"},"publishedTime":"1 day ago"})",
              R"({"displayName":"@a","channelId":"UCa","avatarThumbnailUrl":"https://yt3.ggpht.com/a=s88","isCreator":true,"isVerified":"yes"})",
              R"({"likeCountNotliked":"  1.2K ","replyCount":" 3 "})") +
          "," +
          R"({"entityKey":"t1","payload":{"engagementToolbarStateEntityPayload":{"heartState":"TOOLBAR_HEART_STATE_HEARTED"}}})" +
          "," + comment_entity("k2", R"({"commentId":"c2"})"));
  ASSERT_EQ(page.comments.size(), 2u) << "a key without an entity and a thread without a view give nothing";
  const Comment& c = page.comments[0];
  EXPECT_EQ(c.id, "c1") << "the later mutation of a key wins";
  EXPECT_EQ(c.text, "hello");
  EXPECT_EQ(c.author, "@a");
  EXPECT_EQ(c.author_channel_id, "UCa");
  EXPECT_EQ(c.author_avatar, "https://yt3.ggpht.com/a=s88");
  EXPECT_EQ(c.published_text, "1 day ago");
  // White space round the like count is trimmed, "  1.2K " giving "1.2K", but the reply count on
  // the next line is passed on as it came, " 3 " with both spaces.
  EXPECT_EQ(c.like_count_text, "1.2K");
  EXPECT_EQ(c.reply_count_text, " 3 ");
  EXPECT_TRUE(c.is_creator);
  EXPECT_FALSE(c.is_verified) << "only a JSON boolean counts";
  EXPECT_TRUE(c.is_pinned) << "an empty pinned text still pins";
  EXPECT_TRUE(c.is_hearted);
  // The first continuation item in the replies decides: {"other":1} is passed over, and "LATER" is
  // not reached. This is the reverse of the page's own continuation, where the last item decides.
  EXPECT_EQ(c.replies_continuation, "REPLIES");
  EXPECT_EQ(page.comments[1].id, "c2");
  EXPECT_FALSE(page.comments[1].replies_continuation) << "a comment outside a thread has no replies";
}

// "UNHEARTED" contains "HEARTED", so a plain search for that word would mark the second case
// wrongly. The third case shows that the whole state name need not match a single known value.
TEST(CommentsReading, HeartStates) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"TOOLBAR_HEART_STATE_HEARTED", true},
      {"TOOLBAR_HEART_STATE_UNHEARTED", false},
      {"HEARTED_BY_CREATOR", true},
      {"", false},
  };
  for (const auto& [state, hearted] : cases) {
    CommentsPage page =
        page_of(thread(R"({"commentKey":"k","toolbarStateKey":"t"})"),
                comment_entity("k", "{}") +
                    R"(,{"entityKey":"t","payload":{"engagementToolbarStateEntityPayload":{"heartState":")" + state +
                    R"("}}})");
    // The comment entity has empty properties and still gives a comment, so the heart can be
    // checked on its own.
    ASSERT_EQ(page.comments.size(), 1u);
    EXPECT_EQ(page.comments[0].is_hearted, hearted) << state;
  }
}

TEST(CommentsReading, ALaterHeaderAndTheLastContinuationItemDecide) {
  std::string one_entry_header =
      R"({"commentsHeaderRenderer":{"countText":"","sortMenu":{"sortFilterSubMenuRenderer":{"subMenuItems":[
    {"serviceEndpoint":{"continuationCommand":{"token":"ONLY"}}}]}}}})";
  // The second header replaces the first as a whole and is not merged with it: "12 Comments" and
  // "NEW" do not linger where the later header has an empty count and one sort entry. In the same
  // way the bare continuation item wipes out "MORE".
  CommentsPage page = page_of(kHeader + "," + kMore + "," + one_entry_header + R"(,{"continuationItemRenderer":{}})");
  EXPECT_FALSE(page.count_text) << "an empty count text is absent";
  EXPECT_EQ(page.top_token, "ONLY");
  EXPECT_FALSE(page.newest_token);
  EXPECT_FALSE(page.continuation) << "the last continuation item decides, even without a token";
}

TEST(CommentsReading, EmojiRunsCountUtf16UnitsAndAreKeptOncePerText) {
  // "😀" takes two UTF-16 units, so ":wave:" starts at unit 2 + 1 (a space).
  const std::string content = "\xF0\x9F\x98\x80 :wave: :wave: end";
  // Start and length are in UTF-16 units, while the content is UTF-8. The emoji is 4 bytes but
  // units 0 and 1, so the first ":wave:" is units 3 to 8, the second 10 to 15, and "end" 17 to 19.
  auto run = [](int start, int length, const std::string& url) {
    return R"({"startIndex":)" + std::to_string(start) + R"(,"length":)" + std::to_string(length) +
           R"(,"element":{"type":{"imageType":{"image":{"sources":[{"url":")" + url + R"("}]}}}}})";
  };
  // The content has 20 units, so the run at 17 with length 9 would reach 26 and is dropped whole,
  // not shortened to "end". The gaming emoji at 0 is dropped as well and does not count as having
  // used its text, which is why the later run over the same two units is kept.
  std::string runs = run(3, 6, "https://yt3.ggpht.com/wave=w48-h48-c-k-nd") + "," +
                     run(10, 6, "https://yt3.ggpht.com/other=w48") + "," +            // the same text again
                     run(0, 2, "https://yt3.ggpht.com/s/gaming/emoji/x=w48") + "," +  // a platform emoji
                     run(2, 1, "https://yt3.ggpht.com/space=w48") + "," +             // only white space
                     run(17, 9, "https://yt3.ggpht.com/past=w48") + "," +             // past the end
                     run(0, 2, "https://example.com/smile=w48") + "," +               // another host
                     run(17, 3, "https://lh3.googleusercontent.com/end");             // no size
  CommentsPage page =
      page_of(thread(R"({"commentKey":"k"})"),
              comment_entity("k", R"({"content":{"content":")" + content + R"(","attachmentRuns":[)" + runs + "]}}"));
  ASSERT_EQ(page.comments.size(), 1u);
  // The order is that of the runs, not of the text. Of the two ":wave:" runs the first one's URL
  // stays, with its size rewritten; the foreign host and the URL without a size pass unchanged.
  std::vector<CommentEmoji> expected = {
      {":wave:", "https://yt3.ggpht.com/wave=w40-h40-c-k-nd"},
      {"\xF0\x9F\x98\x80", "https://example.com/smile=w48"},
      {"end", "https://lh3.googleusercontent.com/end"},
  };
  EXPECT_EQ(page.comments[0].emojis, expected);
}

// The two escapes form one emoji of two UTF-16 units, and the run covers the first unit alone.
// Half a pair has no UTF-8 form, so it becomes U+FFFD, the bytes EF BF BD, and the run is still
// kept. In a raw string the escapes reach the JSON parser undecoded.
TEST(CommentsReading, AnUnpairedSurrogateOfARunBecomesAReplacementCharacter) {
  CommentsPage page =
      page_of(thread(R"({"commentKey":"k"})"), comment_entity("k", R"({"content":{"content":"\uD83D\uDE00x",
    "attachmentRuns":[{"startIndex":0,"length":1,"element":{"type":{"imageType":{"image":{"sources":[{"url":"u"}]}}}}}]}})"));
  ASSERT_EQ(page.comments.size(), 1u);
  ASSERT_EQ(page.comments[0].emojis.size(), 1u);
  EXPECT_EQ(page.comments[0].emojis[0].text, "\xEF\xBF\xBD");
}

TEST(CommentsReading, ImageAspectRatioIsClamped) {
  // Ratios are held to 0.2 up to 5, so 0.1 rises to 0.2 and 12 falls to 5. The texts are pasted in
  // as JSON, which makes "\"2\"" a string; like null it is not a number and gives 1 instead of 2.
  const std::vector<std::pair<std::string, float>> cases = {
      {"0.1", 0.2f}, {"12", 5.0f}, {"1.5", 1.5f}, {"\"2\"", 1.0f}, {"null", 1.0f}};
  for (const auto& [ratio, expected] : cases) {
    CommentsPage page =
        page_of(thread(R"({"commentKey":"k","commentSurfaceKey":"s"})"),
                comment_entity("k", "{}") +
                    R"(,{"entityKey":"s","payload":{"commentSurfaceEntityPayload":{"imageAttachmentViewModel":{
          "commentImageAttachmentViewModel":{"image":{"sources":[{"url":"https://yt3.ggpht.com/img"}]},"aspectRatio":)" +
                    ratio + "}}}}}");
    ASSERT_EQ(page.comments.size(), 1u);
    ASSERT_TRUE(page.comments[0].image) << ratio;
    EXPECT_EQ(page.comments[0].image->url, "https://yt3.ggpht.com/img");
    EXPECT_FLOAT_EQ(page.comments[0].image->aspect_ratio, expected) << ratio;
  }
}

TEST(CommentsReading, SizedEmojiUrls) {
  // What follows the last '=' is taken as the size, so the earlier "=b" stays part of the address.
  EXPECT_EQ(sized_emoji_url("https://yt3.ggpht.com/a=b=w24-h24"), "https://yt3.ggpht.com/a=b=w40-h40-c-k-nd");
  EXPECT_EQ(sized_emoji_url("https://yt4.googleusercontent.com/x=s64"),
            "https://yt4.googleusercontent.com/x=w40-h40-c-k-nd");
  // With no '=' there is no size to replace, and none is added. On the other host below even a
  // present size is left alone.
  EXPECT_EQ(sized_emoji_url("https://yt3.ggpht.com/plain"), "https://yt3.ggpht.com/plain");
  EXPECT_EQ(sized_emoji_url("https://cdn.example/x=s64"), "https://cdn.example/x=s64");
}

}  // namespace
}  // namespace kelvarin
