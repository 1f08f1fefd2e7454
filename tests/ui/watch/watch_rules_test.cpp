// The watch page's rules as tables: local playlists of a link, duration and clock texts, the next
// video, rating counts and the account's rating requests, the page's layout sizes, chapters, the
// comments' header, reply threads and timed list, and the live chat's merge and pace.
#include "settings/SettingsHolder.h"
#include "store/Store.h"
#include "ui/pages/watch/CommentRules.h"
#include "ui/pages/watch/WatchRules.h"

#include "TempDir.h"
#include "ui/kit/ContentFilter.h"

#include <gtest/gtest.h>

#include <limits>

namespace kelvarin::ui::watch {
namespace {

// The prefix has to be a lower-case "local:" at the very start, and all that follows it has to be
// one number. A trailing space or letter spoils the whole id: "local:1a" gives nothing rather than
// 1.
TEST(WatchRules, LocalPlaylistNumbersReadOnlyAsSignedDecimalsInRange) {
  struct Case {
    const char* id;
    // Empty when the id does not name a local playlist. One past the int64_t maximum,
    // 9223372036854775808, is also empty, so an overflowing number is neither clamped nor wrapped
    // onto some other playlist.
    std::optional<int64_t> number;
  } cases[] = {
      {"local:12", 12},
      {"local:-5", -5},
      {"local:+5", 5},
      {"local:0", 0},
      {"local:9223372036854775807", std::numeric_limits<int64_t>::max()},
      {"local:-9223372036854775808", std::numeric_limits<int64_t>::min()},
      {"local:9223372036854775808", std::nullopt},
      {"local:99999999999999999999", std::nullopt},
      {"local:", std::nullopt},
      {"local:+", std::nullopt},
      {"local:-", std::nullopt},
      {"local:1a", std::nullopt},
      {"local: 1", std::nullopt},
      {"local:1 ", std::nullopt},
      {"PLlocal:1", std::nullopt},
      {"LOCAL:1", std::nullopt},
      {"PL12345", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_local_playlist(c.id), c.number) << c.id;
}

// The two texts part ways only at zero and below: there a duration is left out, while a clock
// still reads "0:00".
TEST(WatchRules, DurationAndClockTexts) {
  struct Case {
    // Fractions are cut, not rounded: 3599.9 stays "59:59" and does not become "1:00:00".
    double seconds;
    const char* duration;  // nullptr: none
    const char* clock;
  } cases[] = {
      {0, nullptr, "0:00"},         {5, "0:05", "0:05"},          {59, "0:59", "0:59"},
      {61, "1:01", "1:01"},         {754, "12:34", "12:34"},      {3599.9, "59:59", "59:59"},
      {3600, "1:00:00", "1:00:00"}, {3725, "1:02:05", "1:02:05"}, {7384, "2:03:04", "2:03:04"},
      {-3, nullptr, "0:00"},
  };
  for (const auto& c : cases) {
    // The duration goes through whole_seconds first, which turns -3 into 0, and 0 has no text.
    // clock_text takes the raw double and has to deal with fractions and negatives itself.
    auto d = duration_text(whole_seconds(c.seconds));
    // The null entry has to be caught before the comparison, because comparing a string with a
    // null char pointer is undefined.
    if (c.duration) EXPECT_EQ(d, c.duration) << c.seconds;
    else EXPECT_FALSE(d) << c.seconds;
    EXPECT_EQ(clock_text(c.seconds), c.clock) << c.seconds;
  }
  // Converting NaN or a too large double to an integer is undefined in C++, so whole_seconds has
  // to settle both before it converts: NaN counts as 0 and 1e30 stops at the largest value.
  EXPECT_EQ(whole_seconds(std::numeric_limits<double>::quiet_NaN()), 0u);
  EXPECT_EQ(whole_seconds(1e30), std::numeric_limits<uint64_t>::max());
}

// The defaults give a plain video of an unblocked channel, so each call spells out just the
// property that should get the video filtered.
VideoItem video(std::string id, bool live = false, bool is_short = false, std::string channel = "UCok") {
  VideoItem v;
  v.id = std::move(id);
  // Built from v.id, since the parameter id has already been moved from.
  v.title = "title of " + v.id;
  v.channel_id = std::move(channel);
  v.is_live = live;
  v.is_short = is_short;
  return v;
}

TEST(WatchRules, TheNextVideoIsTheFirstPlainVideoTheFiltersLetThrough) {
  ChannelItem channel;
  channel.id = "UCchan";
  PlaylistItem playlist;
  playlist.id = "PL1";
  // Each of the first five entries is passed over for a different reason: a channel, a playlist, a
  // live stream, a Short and a blocked channel. The sixth is the first one that qualifies, and the
  // seventh shows that the search stops there.
  std::vector<Item> related = {channel,
                               playlist,
                               video("live0000001", true),
                               video("short000001", false, true),
                               video("blocked0001", false, false, "UCblocked"),
                               video("plain000001"),
                               video("plain000002")};
  // hide_shorts keeps its default here. The same rules let Shorts onto the shelf further down, so
  // passing over the Short as the next video does not depend on that setting.
  FilterRules s;
  s.blocked_channels = {{"UCblocked", "Blocked"}};
  auto next = up_next_candidate(related, s);
  ASSERT_TRUE(next);
  EXPECT_EQ(next->id, "plain000001");
  // With no plain video in the list the result is empty; the live stream is not taken as a
  // fallback.
  EXPECT_FALSE(up_next_candidate({channel, video("live0000001", true)}, s));

  // The Up next list: playlists and unblocked videos in order, Shorts on their shelf (three at most).
  std::vector<Item> list = {video("a0000000001"),
                            video("s0000000001", false, true),
                            channel,
                            playlist,
                            video("s0000000002", false, true),
                            video("s0000000003", false, true),
                            video("s0000000004", false, true),
                            video("blocked0001", false, false, "UCblocked")};
  // Both results hold indices into list, not copies, so they are valid only for the list they were
  // made from. The channel (2) and the blocked video (7) appear in neither. The fourth Short (6)
  // is dropped rather than moved into the rows.
  auto rows = up_next_rows(list, s);
  EXPECT_EQ(rows.rows, (std::vector<size_t>{0, 3}));
  EXPECT_EQ(rows.shorts, (std::vector<size_t>{1, 4, 5}));
  s.hide_shorts = true;
  EXPECT_TRUE(up_next_rows(list, s).shorts.empty());
  // Hidden Shorts must not slip into the ordinary rows, so these stay as they were.
  EXPECT_EQ(up_next_rows(list, s).rows, (std::vector<size_t>{0, 3}));
}

TEST(WatchRules, RatingCountsFollowTheLocalRatingSinceOpening) {
  struct Case {
    std::optional<DislikeVotes> votes;
    std::optional<std::string> like_text;
    // The counts are taken to include the rating at_open already, so only the change since then is
    // applied. With 30 likes and 10 dislikes, going from -1 to 1 takes one dislike away and adds
    // one like: 31 and 9.
    int8_t current, at_open;
    std::string like_label, dislike_label;
    // Likes divided by all votes, after the adjustment: 30 / (30 + 11). It is empty without votes
    // and also when both counts are 0, where the division would have no meaning.
    std::optional<float> ratio;
  } cases[] = {
      {std::nullopt, "1,234", 0, 0, "1,234", "", std::nullopt},
      {std::nullopt, "1,234", 1, 0, "1,235", "", std::nullopt},
      {DislikeVotes{10, 0, 0, 0}, std::nullopt, 0, 0, "10", "0", 1.0f},
      {DislikeVotes{0, 0, 0, 0}, std::nullopt, 0, 1, "0", "0", std::nullopt},  // never below 0
      {DislikeVotes{0, 0, 0, 0}, std::nullopt, 0, 0, "0", "0", std::nullopt},  // no ratio bar
      {DislikeVotes{30, 10, 0, 0}, std::nullopt, -1, 0, "30", "11", 30.0f / 41.0f},
      {DislikeVotes{30, 10, 0, 0}, std::nullopt, 1, -1, "31", "9", 31.0f / 40.0f},
      {DislikeVotes{2500000, 5, 0, 0}, std::nullopt, 0, 0, "2.5M", "5", 2500000.0f / 2500005.0f},
      {std::nullopt, "Like", 0, 0, "Like", "", std::nullopt},   // no digits: as given
      {std::nullopt, "1.2.3", 0, 0, "Like", "", std::nullopt},  // unreadable number
      {std::nullopt, std::nullopt, 0, 0, "Like", "", std::nullopt},
  };
  for (const auto& c : cases) {
    auto v = rating_view(c.votes, c.like_text, c.current, c.at_open);
    EXPECT_EQ(v.like_label, c.like_label) << c.like_label;
    EXPECT_EQ(v.dislike_label, c.dislike_label) << c.like_label;
    // Checked on its own because the value comparison below is skipped when either side is empty,
    // which would hide a missing ratio.
    EXPECT_EQ(v.ratio.has_value(), c.ratio.has_value()) << c.like_label;
    if (v.ratio && c.ratio) {
      EXPECT_FLOAT_EQ(*v.ratio, *c.ratio);
    }
  }
}

// Clicking the active button takes the rating back to 0, and clicking the other one switches
// straight over without passing through 0.
TEST(WatchRules, RatingClicksAndTheirAccountRequests) {
  struct Case {
    int8_t current;
    bool like;
    int8_t next;
    const char* endpoint;
  } cases[] = {
      {0, true, 1, "like"},      {0, false, -1, "dislike"}, {1, true, 0, "removelike"},
      {1, false, -1, "dislike"}, {-1, true, 1, "like"},     {-1, false, 0, "removelike"},
  };
  for (const auto& c : cases) {
    int8_t next = rating_after_click(c.current, c.like);
    EXPECT_EQ(next, c.next);
    // The endpoint follows from the resulting rating, not from the button. Taking back a like and
    // taking back a dislike both end at 0, so both use "removelike".
    EXPECT_EQ(rating_endpoint(next), c.endpoint);
  }
}

TEST(WatchRules, RatingRequestsOfOneVideoGoOutOneAtATimeWithTheNewestWish) {
  // Regression: like then unlike sent both requests at once and their arrival order decided the
  // account's rating.
  RatingSender s;
  // want() returns the rating to send now, or nothing while a request is under way. The caller
  // sends what it gets and reports the end of that request with finished().
  EXPECT_EQ(s.want(1), std::optional<int8_t>(1));
  EXPECT_EQ(s.want(0), std::nullopt);   // in flight: remembered
  EXPECT_EQ(s.want(-1), std::nullopt);  // only the newest is kept
  // The wish -1 differs from the 1 just sent, so it goes out next; the 0 in between is never sent.
  EXPECT_EQ(s.finished(), std::optional<int8_t>(-1));
  // By returning a rating, finished() has already marked it as in flight, so the caller must send
  // it and call finished() once more.
  EXPECT_TRUE(s.in_flight());
  EXPECT_EQ(s.finished(), std::nullopt);
  EXPECT_FALSE(s.in_flight());
  // Back to what is already on its way: nothing more is sent.
  EXPECT_EQ(s.want(1), std::optional<int8_t>(1));
  EXPECT_EQ(s.want(0), std::nullopt);
  EXPECT_EQ(s.want(1), std::nullopt);
  // The newest wish, 1, equals the rating that was sent, so the detour through 0 leaves nothing to
  // do.
  EXPECT_EQ(s.finished(), std::nullopt);
  EXPECT_FALSE(s.in_flight());
}

TEST(WatchRules, LocalRatingsAreStoredAsDecimalText) {
  test::TempDir dir;
  ManualClock clock;
  // Declared after dir, so the store is destroyed before the directory that holds its file.
  auto db = std::move(Store::open(dir / "k.db", clock).value());
  // A video without a row reads as 0, the same as a rating that was removed.
  EXPECT_EQ(load_local_rating(*db, "vid00000001"), 0);
  save_local_rating(*db, "vid00000001", 1);
  EXPECT_EQ(db->kv_get("rating:vid00000001"), "1");
  EXPECT_EQ(load_local_rating(*db, "vid00000001"), 1);
  save_local_rating(*db, "vid00000001", 0);
  EXPECT_EQ(db->kv_get("rating:vid00000001"), "0");  // removed ratings keep their row
  // Text that is not a whole number in range reads as 0 instead of failing. "128" is one more than
  // int8_t can hold, and "1.5" is not cut to 1.
  for (const char* text : {"x", "", "128", "1.5"}) {
    ASSERT_TRUE(db->kv_set("rating:vid00000002", text).ok());
    EXPECT_EQ(load_local_rating(*db, "vid00000002"), 0) << text;
  }
  ASSERT_TRUE(db->kv_set("rating:vid00000002", "-1").ok());
  EXPECT_EQ(load_local_rating(*db, "vid00000002"), -1);
}

TEST(WatchRules, LayoutSizesFromTheViewport) {
  struct Case {
    double w, h;
    bool theater;
    bool wide;
    // Expected widths of the main and side columns, then the player's width and height. In one
    // column both column widths are equal: 1000 at a viewport of 1048. In two columns the side
    // stays at 402 and the main column takes what is left, up to 1280.
    double main, side, pw, ph;
  } cases[] = {
      {1048, 800, false, false, 1000, 1000, 1000, 562.5}, {1100, 800, false, true, 626, 402, 626, 352.125},
      {2000, 1000, false, true, 1280, 402, 1280, 720},    {1920, 1080, true, true, 1280, 402, 1920, 904},
      {1000, 2000, true, false, 952, 952, 1000, 562.5},
  };
  for (const auto& c : cases) {
    // Outside theater mode the player is as wide as the main column and keeps 16:9, so 626 gives
    // 352.125. In theater mode it spans the viewport while the columns keep their sizes. At 1920
    // by 1080 its height is held to 904, where 16:9 would need 1080. The narrow theater case keeps
    // 16:9: 1000 by 562.5.
    auto l = watch_layout(c.w, c.h, c.theater);
    EXPECT_EQ(l.wide, c.wide) << c.w;
    EXPECT_DOUBLE_EQ(l.main_width, c.main) << c.w;
    EXPECT_DOUBLE_EQ(l.side_width, c.side) << c.w;
    EXPECT_DOUBLE_EQ(l.player_width, c.pw) << c.w;
    EXPECT_DOUBLE_EQ(l.player_height, c.ph) << c.w;
  }
}

TEST(WatchRules, TheCurrentChapterAndTheQueueCounter) {
  std::vector<Chapter> chapters = {{"a", std::nullopt, 0}, {"b", std::nullopt, 60}, {"c", std::nullopt, 120}};
  struct Case {
    double position;
    // A chapter counts as reached slightly before its start: 59.98 is still in the first, 59.995
    // already in the second. Past the last start, as at 500, the last chapter stays current.
    std::optional<size_t> index;
  } cases[] = {{0, 0}, {59.98, 0}, {59.995, 1}, {119, 1}, {500, 2}};
  for (const auto& c : cases) EXPECT_EQ(current_chapter_index(chapters, c.position), c.index) << c.position;
  std::vector<Chapter> late = {{"a", std::nullopt, 10}};
  // Before the first chapter's start there is no current one; the index is not clamped to 0.
  EXPECT_FALSE(current_chapter_index(late, 5));
  EXPECT_FALSE(current_chapter_index({}, 5));

  // The index counts from 0 and the text from 1, so 2 reads as 3. Without a current entry the text
  // shows 0.
  EXPECT_EQ(queue_counter(2, 12), "3 / 12");
  EXPECT_EQ(queue_counter(std::nullopt, 12), "0 / 12");
}

TEST(WatchRules, DescriptionShortLinkAndDownloadChoices) {
  EXPECT_EQ(shown_description("1\n2\n3\n4\n5", false), "1\n2\n3");
  EXPECT_EQ(shown_description("one line", false), "one line");
  EXPECT_EQ(shown_description("1\n2\n3\n4\n5", true), "1\n2\n3\n4\n5");
  // Regression: a one-paragraph description of 100 KB was shown whole while collapsed.
  std::string paragraph;
  // The text has no line break, so the three-line limit cannot shorten it and the length limit has
  // to.
  for (int i = 0; paragraph.size() < 100'000; ++i) paragraph += std::to_string(i) + ":00 ";
  const std::string collapsed = shown_description(paragraph, false);
  EXPECT_TRUE(collapsed.ends_with("\u2026"));
  // size() counts bytes, and the ellipsis takes three of them in UTF-8.
  EXPECT_LE(collapsed.size(), kCollapsedDescriptionChars + 3);
  // Two lines and 400 bytes in all: within both limits, so the text comes back whole and without
  // an ellipsis.
  EXPECT_EQ(shown_description(std::string(395, 'x') + "\nmore", false), std::string(395, 'x') + "\nmore");
  EXPECT_EQ(short_link("dQw4w9WgXcQ"), "https://youtu.be/dQw4w9WgXcQ");
  // An id from outside never adds a path, a query or a fragment to the link.
  EXPECT_EQ(short_link("a/b?c#d"), "https://youtu.be/a%2Fb%3Fc%23d");
  std::vector<std::string> keys;
  for (const auto& c : download_choices()) keys.emplace_back(c.key);
  // Comparing vectors checks the order too, so moving a choice fails here just like adding or
  // removing one.
  EXPECT_EQ(keys, (std::vector<std::string>{"1080", "best", "720", "480", "audio"}));
}

TEST(WatchRules, TheDeArrowTitleOnlyWithTheSettingAndACachedTitle) {
  // Wraps a title that may itself be missing, so that "no entry", "an entry without a title" and
  // "an entry with an empty title" can be told apart in the table. All three fall back to the
  // YouTube title.
  auto titled = [](std::optional<std::string> title) {
    return std::optional<BrandingEntry>(BrandingEntry{Branding{std::move(title), std::nullopt}});
  };
  const std::optional<BrandingEntry> none;                       // not looked up (yet)
  const std::optional<BrandingEntry> nothing = BrandingEntry{};  // the service had none
  struct Case {
    bool setting;
    std::optional<BrandingEntry> entry;
    const char* shown;
  };
  const std::vector<Case> cases = {
      {true, titled("Honest title"), "Honest title"},
      {false, titled("Honest title"), "YouTube title"},
      {true, none, "YouTube title"},
      {true, nothing, "YouTube title"},
      {true, titled(std::nullopt), "YouTube title"},
      {true, titled(""), "YouTube title"},
  };
  for (const Case& c : cases) EXPECT_EQ(display_title("YouTube title", c.setting, c.entry), c.shown);
}

// ---- comments ----

Comment comment(std::string author, std::string text, std::string id = "") {
  Comment c;
  // Has to come first: the lines after it move author and text away.
  c.id = id.empty() ? author + ":" + text : id;
  c.author = std::move(author);
  c.text = std::move(text);
  return c;
}

TEST(CommentRules, HeaderAndRepliesButton) {
  EXPECT_EQ(comments_header("1,234", std::nullopt), "1,234 Comments");
  EXPECT_EQ(comments_header("1.2K Comments", std::nullopt), "1.2K Comments");
  // The first argument wins when both are given, and a text that already has its word is kept as
  // it is, singular included. A bare number gets "Comments" added.
  EXPECT_EQ(comments_header("1 comment", "9"), "1 comment");
  EXPECT_EQ(comments_header(std::nullopt, "77"), "77 Comments");
  EXPECT_EQ(comments_header(std::nullopt, std::nullopt), "Comments");
  EXPECT_EQ(replies_button_text("1"), "1 reply");
  EXPECT_EQ(replies_button_text("2"), "2 replies");
  EXPECT_EQ(replies_button_text("1.2K"), "1.2K replies");
}

// Regression: the Shorts panel's "Comments" heading was followed by a count that said "Comments"
// again ("Comments 5,145 Comments").
TEST(CommentRules, TheCountBesideAHeadingKeepsOnlyItsNumber) {
  // The English word is removed before or after the number, in singular or plural, and outer
  // spaces go too. A text with another word, such as "12 Kommentare", stays whole.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"5,145", "5,145"},
      {"5,145 Comments", "5,145"},
      {"1 comment", "1"},
      {"1.2K Comments", "1.2K"},
      {"Comments 5,145", "5,145"},
      {" 22K ", "22K"},
      {"", ""},
      {"12 Kommentare", "12 Kommentare"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(comments_count_number(in), out) << in;
}

TEST(CommentRules, AttachedPicturesFitIn240By200) {
  struct Case {
    // The aspect is width divided by height. The limits meet at 240 / 200 = 1.2: wider pictures
    // take the full 240 (aspect 2 gives a height of 120), narrower ones the full 200 (aspect 0.5
    // gives a width of 100).
    float aspect, width, height;
  } cases[] = {{1, 200, 200}, {2, 240, 120}, {0.5f, 100, 200}, {5, 240, 48}, {0.2f, 40, 200}};
  for (const auto& c : cases) {
    auto box = attachment_box(c.aspect);
    EXPECT_FLOAT_EQ(box.width, c.width) << c.aspect;
    EXPECT_FLOAT_EQ(box.height, c.height) << c.aspect;
  }
}

TEST(CommentRules, RepliesNestUnderTheReplyTheyMentionAtMostThreeDeep) {
  using P = std::vector<std::optional<size_t>>;
  std::vector<Comment> chain = {comment("A", "great video"), comment("B", "@A thanks!"), comment("C", "@b, agreed"),
                                comment("D", "@C. no"), comment("E", "@D yes")};
  // Each entry is the index of the parent, or empty for a root. A, B and C fill the three levels.
  // D mentions C, but would be a fourth level there, so it goes under C's parent B (1). E mentions
  // D, already on the third level, and ends up under B too.
  EXPECT_EQ(thread_replies_by_mention(chain), (P{std::nullopt, 0, 1, 1, 1}));

  // Names are compared trimmed, without leading "@" and lower-cased; the nearest earlier one wins.
  std::vector<Comment> names = {comment("@q ", "one"), comment("Q", "two"), comment("X", "@Q hi")};
  // "@q " and "Q" both compare as "q", so index 0 would match as well; the search goes backwards
  // from the reply and finds 1 first.
  EXPECT_EQ(thread_replies_by_mention(names), (P{std::nullopt, std::nullopt, 1}));
  // Never under the author's own earlier reply.
  std::vector<Comment> self = {comment("@q", "one"), comment("Q", "two"), comment("Q", "@Q again")};
  // The author's own replies are recognised by the name as written: "Q" at 1 is skipped, while
  // "@q" at 0 counts as someone else and still matches the mention.
  EXPECT_EQ(thread_replies_by_mention(self), (P{std::nullopt, std::nullopt, 0}));
  // Leading white space before the mention; no name after the "@"; a later reply never matches.
  std::vector<Comment> odd = {comment("P", "first"), comment("R", "  @P: hi"), comment("S", "@ P"),
                              comment("T", "@!!"),   comment("U", "@V early"), comment("V", "late")};
  EXPECT_EQ(thread_replies_by_mention(odd),
            (P{std::nullopt, 0, std::nullopt, std::nullopt, std::nullopt, std::nullopt}));
  EXPECT_TRUE(thread_replies_by_mention({}).empty());
}

TEST(CommentRules, RootsAndChildrenOfAReplyTree) {
  using P = std::vector<std::optional<size_t>>;
  using I = std::vector<size_t>;
  P chain = {std::nullopt, 0, 1};
  EXPECT_EQ(reply_roots(chain, 0, 3), (I{0}));
  // The arguments are the parents, the wanted parent, and the range to search, whose end is
  // excluded. The search can start right after the parent, because a reply is only ever nested
  // under an earlier one.
  EXPECT_EQ(reply_children(chain, 0, 1, 3), (I{1}));
  EXPECT_EQ(reply_children(chain, 1, 2, 3), (I{2}));
  EXPECT_EQ(reply_children(chain, 2, 3, 3), (I{}));
  P fork = {std::nullopt, std::nullopt, 0, 0};
  EXPECT_EQ(reply_roots(fork, 0, 4), (I{0, 1}));
  EXPECT_EQ(reply_children(fork, 0, 1, 4), (I{2, 3}));
  EXPECT_EQ(reply_children(fork, 1, 2, 4), (I{}));
  // A start beyond the end gives an empty list.
  EXPECT_EQ(reply_roots(fork, 3, 2), (I{}));
  EXPECT_EQ(reply_roots({}, 0, 0), (I{}));
}

TEST(CommentRules, TimedCommentsInTimeOrderAndHowManyPlaybackReached) {
  std::vector<Comment> list = {comment("a", "at 1:06:40 the end"), comment("b", "no time here"),
                               comment("c", "0:10 first"),         comment("d", "great 1:15 part"),
                               comment("e", "also 0:10"),          comment("f", "10:00 and 0:05")};
  auto timed = collect_timed_comments(list);
  std::vector<size_t> order;
  for (const auto& t : timed) order.push_back(t.index);
  // The indices point into the original list, where "b" has no time and is left out. The times are
  // 10, 10, 75, 600 and 4000 seconds.
  EXPECT_EQ(order, (std::vector<size_t>{2, 4, 3, 5, 0}));  // equal times keep the list's order
  EXPECT_DOUBLE_EQ(timed[3].seconds, 600);                 // the first timestamp of a text counts
  // The result is a count from the front, which works only because the list is sorted by time.
  EXPECT_EQ(timed_comments_until(timed, 9.4), 0u);
  EXPECT_EQ(timed_comments_until(timed, 9.5), 2u);  // 0.5 s early
  EXPECT_EQ(timed_comments_until(timed, 80), 3u);
  EXPECT_EQ(timed_comments_until(timed, 1e9), 5u);

  // With the flag set, 120 checked comments still read as a search in progress, while 400 give the
  // final answer anyway. Without it, 12 are enough for that answer.
  EXPECT_EQ(timed_status(0, 0, 120, true), "Looking for comments with timestamps… (120 checked)");
  EXPECT_EQ(timed_status(0, 0, 400, true), "None of the 400 comments checked mention a timestamp.");
  EXPECT_EQ(timed_status(0, 0, 12, false), "None of the 12 comments checked mention a timestamp.");
  EXPECT_EQ(timed_status(3, 0, 50, true),
            "Comments appear here as the video reaches the moment they mention (3 so far).");
  // The arguments start with the timed comments found and those already reached, so 3 - 2 leaves
  // 1. Once all are reached the text is empty.
  EXPECT_EQ(timed_status(3, 2, 50, true), "1 more later in the video");
  EXPECT_EQ(timed_status(3, 3, 50, true), "");
}

ChatMessage msg(std::string id) {
  ChatMessage m;
  m.id = std::move(id);
  m.message = "m";
  return m;
}

TEST(CommentRules, ChatBatchesMergeWithoutRepeatsAndKeepTheNewest250) {
  std::vector<ChatMessage> kept;
  // Messages without an id cannot be recognised as repeats, so both are kept.
  merge_chat_batch(kept, {msg("a"), msg("b"), msg(""), msg("")});
  // "b" is dropped because an earlier batch brought it. Both "c" stay, since a batch is compared
  // only with what was kept before it.
  merge_chat_batch(kept, {msg("b"), msg("c"), msg(""), msg("c")});  // same batch: not compared
  std::vector<std::string> ids;
  for (const auto& m : kept) ids.push_back(m.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"a", "b", "", "", "c", "", "c"}));

  kept.clear();
  for (int batch = 0; batch < 3; ++batch) {
    std::vector<ChatMessage> messages;
    // Ids run from 0 to 299 across the batches. They have to differ, or the merge would drop
    // repeats and the size limit would not be what is tested. Of 300 messages the oldest 50 go, so
    // "50" comes first.
    for (int i = 0; i < 100; ++i) messages.push_back(msg(std::to_string(batch * 100 + i)));
    merge_chat_batch(kept, messages);
  }
  ASSERT_EQ(kept.size(), 250u);
  EXPECT_EQ(kept.front().id, "50");
  EXPECT_EQ(kept.back().id, "299");

  // The requested delay is held between 1 and 10 seconds, so a very small value cannot cause rapid
  // polling and a large one cannot stall the chat.
  EXPECT_EQ(chat_poll_delay_ms(200), 1000u);
  EXPECT_EQ(chat_poll_delay_ms(60000), 10000u);
  EXPECT_EQ(chat_poll_delay_ms(kDefaultChatPollMs), 5000u);
  EXPECT_TRUE(chat_follows_end(0, 0));
  // The view still counts as being at the end when it is 40 short of it; at 41 it stops following.
  // A list with nothing to scroll, 0 and 0, follows.
  EXPECT_TRUE(chat_follows_end(500, 460));
  EXPECT_FALSE(chat_follows_end(500, 459));
}

}  // namespace
}  // namespace kelvarin::ui::watch
