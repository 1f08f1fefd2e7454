// Watch-next data: every recorded watch page, the chat token rule, and the reading rules on small answers.

#include <algorithm>

#include "InnerTubeTestSupport.h"
#include "api/innertube/WatchNext.h"

namespace kelvarin {
namespace {

using test::json;
using test::ResponseKind;

// What holds on any real watch page.
TEST(WatchNextRecorded, EveryWatchPageGivesItsDetailsChannelAndRelatedVideos) {
  for (const auto& recorded : test::recorded_of({ResponseKind::WatchNext})) {
    SCOPED_TRACE(recorded.relative);
    auto doc = test::load_json(recorded.path);
    // The id passed in is echoed back as next.id and is not looked up in the page, so one made-up
    // id can serve for each recording.
    WatchNext next = read_watch_next("abcdefghijk", doc.root());

    EXPECT_EQ(next.id, "abcdefghijk");
    EXPECT_FALSE(next.title.empty());
    EXPECT_FALSE(next.channel_name.empty());
    // The 24 characters are the prefix "UC" plus 22 more. The streamed value shows the id that
    // broke the rule.
    EXPECT_TRUE(next.channel_id.starts_with("UC") && next.channel_id.size() == 24) << next.channel_id;
    EXPECT_TRUE(next.channel_avatar.has_value());
    EXPECT_FALSE(next.views_text.empty());
    EXPECT_TRUE(next.like_text.has_value());

    size_t videos = 0;
    for (const Item& item : next.related) {
      // The related list may mix item kinds. as_video gives null for the others, so they are
      // passed over without failing the test, and only videos count towards the minimum below.
      if (const VideoItem* video = as_video(item)) {
        ++videos;
        EXPECT_TRUE(test::is_video_id(video->id)) << video->id;
        EXPECT_NE(video->id, "abcdefghijk");
      }
    }
    EXPECT_GE(videos, 5u);
    EXPECT_TRUE(next.related_continuation.has_value());

    // Chapters run forward and stay inside the video (the heat map spans the whole video). Automatic
    // chapters need not start at 0.
    if (!next.chapters.empty()) {
      EXPECT_GE(next.chapters.front().start, 0);
      // Comparing with < lets two chapters share a start. The heat map check further down is
      // stricter: there each start must be greater than the one before.
      EXPECT_TRUE(std::is_sorted(next.chapters.begin(), next.chapters.end(),
                                 [](const Chapter& a, const Chapter& b) { return a.start < b.start; }));
      if (!next.heatmap.empty()) {
        // The page's length is taken from the end of the last heat map point. With 100 even points
        // of 10.11 s, the last starts at 1000.89 and the length is 1011, so a last chapter at 981
        // passes. The extra second in the next check leaves room for rounding.
        double length = next.heatmap.back().start + next.heatmap.back().duration;
        EXPECT_LT(next.chapters.back().start, length + 1);
      }
      for (const Chapter& chapter : next.chapters) EXPECT_FALSE(chapter.title.empty());
    }
    // Counting from 1 gives each point a predecessor to compare with. An empty heat map or a
    // single point skips the loop, and no size is subtracted, so nothing can wrap below zero.
    for (size_t i = 1; i < next.heatmap.size(); ++i) {
      EXPECT_GT(next.heatmap[i].start, next.heatmap[i - 1].start);
      EXPECT_GE(next.heatmap[i].intensity, 0.0f);
      EXPECT_LE(next.heatmap[i].intensity, 1.0f);
    }
    if (next.live_chat) {
      // first is the Top chat token and second the All token, derived from it by changing one
      // character. Equal tokens would mean the pattern was not found in the page's token; unequal
      // lengths would mean that more than that character changed.
      EXPECT_NE(next.live_chat->first, next.live_chat->second) << "the All view has its own token";
      EXPECT_EQ(next.live_chat->first.size(), next.live_chat->second.size());
    }
    if (next.playlist) {
      EXPECT_FALSE(next.playlist->id.empty());
      EXPECT_FALSE(next.playlist->videos.empty());
    }
    // A page that opens comments also says how many there are.
    if (next.comments_continuation) {
      // The rule runs one way only: a page may show a count without a continuation and still pass.
      EXPECT_TRUE(next.comment_count_text.has_value());
    }
  }
}
}  // namespace
}  // namespace kelvarin

namespace kelvarin {
namespace {

using test::json;

// Parses `answer` and reads it under the fixed id "vid". The document is destroyed on return, so
// the WatchNext has to own its texts; a view into the document would dangle in the caller.
WatchNext read(std::string_view answer) {
  auto doc = json(answer);
  return read_watch_next("vid", doc.root());
}

// An answer whose watch results hold `results` (members of twoColumnWatchNextResults), plus `rest`
// (further top-level members, with a leading comma).
std::string watch_answer(const std::string& results, const std::string& rest = "") {
  // The "}}" closes the watch results and "contents", so `rest` lands beside "contents" at the top
  // level. watch_answer("", R"(,"x":1)") gives
  // {"contents":{"twoColumnWatchNextResults":{}},"x":1}.
  return R"({"contents":{"twoColumnWatchNextResults":{)" + results + "}}" + rest + "}";
}

// Wraps `owner`, a complete JSON value, as the videoOwnerRenderer of a secondary block.
// `secondary_rest` follows the closed owner object, so its members become siblings of "owner", and
// it too needs a leading comma. Pass "{}" as the owner when only those siblings matter.
std::string owner_answer(const std::string& owner, const std::string& secondary_rest = "") {
  return watch_answer(
      R"("results":{"results":{"contents":[{"videoSecondaryInfoRenderer":{"owner":{"videoOwnerRenderer":)" + owner +
      "}" + secondary_rest + "}}]}}");
}

// Pins exact values from three recordings, where the test over all recordings can only check
// ranges and presence. Each block has its own scope, so one page's document and result cannot leak
// into the next.
TEST(WatchNextRecorded, ChosenPagesGiveWhatTheyShow) {
  {
    auto doc = test::load_json(test::fixture_path("innertube/next/next-video-chapters-2024-11.json"));
    WatchNext next = read_watch_next("ud9d5cMDP_0", doc.root());
    EXPECT_EQ(next.title, "Vitamin D wissenschaftlich geprüft");
    EXPECT_EQ(next.channel_id, "UCyHDQ5C6z1NDmJ4g6SerW8g");
    EXPECT_EQ(next.subscribers_text, "1.48M subscribers");
    EXPECT_EQ(next.comment_count_text, "22K");
    EXPECT_TRUE(next.comments_continuation && next.comments_top_token && next.comments_newest_token);
    // Collecting the starts first lets one comparison check their number, order and values
    // together, and a failure prints the whole list.
    std::vector<double> starts;
    for (const auto& c : next.chapters) starts.push_back(c.start);
    EXPECT_EQ(starts, (std::vector<double>{0, 164, 364, 498, 615, 803, 981}));
    EXPECT_EQ(next.chapters.front().title, "Ein erstaunlich kontroverses Thema");
    // Fatal on purpose: the next lines index the heat map, which would be undefined behaviour on a
    // shorter one.
    ASSERT_EQ(next.heatmap.size(), 100u);
    // The recorded milliseconds are divided by 1000, and 10.11 has no exact binary form, so the
    // comparison allows a few units in the last place.
    EXPECT_DOUBLE_EQ(next.heatmap[1].start, 10.11);
    EXPECT_DOUBLE_EQ(next.heatmap[1].duration, 10.11);
  }
  {
    // Several collaborating channels: the owner block is an avatar stack with list items.
    auto doc = test::load_json(test::fixture_path("innertube/next/next-collaborators-2026-06.json"));
    WatchNext next = read_watch_next("3sbYbckT1VY", doc.root());
    EXPECT_EQ(next.channel_name, "CrunchLabs and Mark Rober");
    EXPECT_EQ(next.channel_id, "UC513PdAP2-jWkJunTh5kXRw");
    EXPECT_EQ(next.subscribers_text, "2.86m subscribers");
    // The test for a value comes first, since the optional may be dereferenced only when it is
    // set.
    EXPECT_TRUE(next.channel_avatar && next.channel_avatar->ends_with("=s88-c-k-c0x00ffffff-no-rj"));
  }
  {
    auto doc = test::load_json(test::fixture_path("innertube/next/next-mix-2026-01.json"));
    WatchNext next = read_watch_next("FAqYW76GLPA", doc.root());
    // Stops here when there is no playlist, as the lines below dereference it. For this mix the id
    // is "RD" followed by the watched video's id, and that video is also the first entry.
    ASSERT_TRUE(next.playlist);
    EXPECT_EQ(next.playlist->id, "RDFAqYW76GLPA");
    EXPECT_TRUE(next.playlist->title.starts_with("Mix – ")) << next.playlist->title;
    EXPECT_EQ(next.playlist->videos.size(), 25u);
    EXPECT_EQ(next.playlist->videos.front().id, "FAqYW76GLPA");
  }
}

// Regression: the All-messages token was made by replacing "ggEMCAQY" only, but live pages carry
// "ggEICAQY" (another length byte), so both views polled the Top chat.
TEST(WatchNextRecorded, TheLivePagesAllMessagesTokenSelectsTheAllView) {
  auto doc = test::load_json(test::fixture_path("innertube/next/next-live-2026-06.json"));
  WatchNext next = read_watch_next("X4VbdwhkE10", doc.root());
  EXPECT_TRUE(next.is_live);
  ASSERT_TRUE(next.live_chat);
  const auto& [top, all] = *next.live_chat;
  // The expected token is built from the page's own Top token, so the recording can be replaced
  // without editing a literal here. Eight characters are swapped for eight that differ only in Q
  // becoming E; the rest of the token must come through untouched.
  size_t at = top.find("ggEICAQY");
  // Without this stop a missing pattern would pass npos to replace, which throws std::out_of_range
  // instead of giving a readable failure.
  ASSERT_NE(at, std::string::npos);
  std::string expected = top;
  expected.replace(at, 8, "ggEICAEY");
  EXPECT_EQ(all, expected);
}

TEST(WatchNextChatToken, TheCaqyAfterGgeAndOneCharacterBecomesCaey) {
  // Pairs of input and expected output. The pattern is "ggE", one character of the URL-safe Base64
  // alphabet, then "CAQY". "ggECAQYx" fails it because the C is taken as the single character and
  // "AQYx" is left. Input without a match comes back unchanged, so equal tokens are how a caller
  // can tell that nothing was replaced.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"0ofMyANhGggEMCAQYAiAA", "0ofMyANhGggEMCAEYAiAA"},
      {"xxggEICAQYyy", "xxggEICAEYyy"},
      {"ggEMCAQYggEMCAQY", "ggEMCAEYggEMCAQY"},  // only the first
      {"ggE_CAQY", "ggE_CAEY"},
      {"ggECAQYx", "ggECAQYx"},  // no character between "ggE" and "CAQY"
      {"ggE%CAQY", "ggE%CAQY"},  // not a Base64 character
      {"CAQYggE", "CAQYggE"},
      {"ggEMCAQ", "ggEMCAQ"},
      {"", ""},
  };
  for (const auto& [top, all] : cases) EXPECT_EQ(all_messages_chat_token(top), all) << top;
}

// read_watch_next itself reports no error for an answer without watch results; parse_watch_next
// does that. Comment tokens, chapters, heat map and live chat are found outside the watch results,
// while the details that belong inside them stay empty.
TEST(WatchNextReading, AnAnswerWithoutWatchResultsStillGivesTheWholeAnswerFinds) {
  WatchNext next = read(R"({
    "engagementPanels":[{"x":{"sortFilterSubMenuRenderer":{"subMenuItems":[
      {"serviceEndpoint":{"continuationCommand":{"token":"TOP"}}}]}}}],
    "playerOverlays":{"chapterRenderer":{"title":{"simpleText":"Intro"},"timeRangeStartMillis":0}},
    "frameworkUpdates":{"macroMarkersListEntity":{"markersList":{"markerType":"MARKER_TYPE_HEATMAP",
      "markers":[{"startMillis":"0","durationMillis":"2000","intensityScoreNormalized":0.5}]}}},
    "conversationBar":{"liveChatRenderer":{"continuations":[{"reloadContinuationData":{"continuation":"ggEMCAQY"}}]}}})");
  EXPECT_EQ(next.id, "vid");
  // Plain strings show a missing value as empty; the optionals on the next lines show it as unset.
  // The difference matters where an empty text is itself an answer, as with the like title in
  // PrimaryBlock.
  EXPECT_TRUE(next.title.empty() && next.channel_id.empty() && next.description.empty() && next.views_text.empty());
  EXPECT_FALSE(next.like_text || next.channel_avatar || next.subscribers_text || next.comments_continuation);
  EXPECT_FALSE(next.comment_count_text || next.related_continuation || next.playlist);
  EXPECT_TRUE(next.related.empty());
  // The sort menu here has a single item. It fills the top token, and the newest token stays unset
  // instead of repeating it.
  EXPECT_EQ(next.comments_top_token, "TOP");
  EXPECT_FALSE(next.comments_newest_token);
  ASSERT_EQ(next.chapters.size(), 1u);
  ASSERT_EQ(next.heatmap.size(), 1u);
  EXPECT_EQ(next.heatmap[0].duration, 2.0);
  EXPECT_EQ(next.live_chat, std::make_pair(std::string("ggEMCAQY"), std::string("ggEMCAEY")));
}

using WatchNextAnswers = test::FakeYouTube;

// Regression: an answer without contents, or with them of the wrong type, gave blank details and no
// error; the page now shows its error for it.
TEST_F(WatchNextAnswers, AnAnswerWithoutItsWatchResultsIsAnError) {
  // Each body is valid JSON, so the error must come from the shape of the answer and not from the
  // parser. The last one has familiar top-level members but no "contents".
  for (const char* body : {R"({})", R"({"contents":"x"})", R"({"contents":{"twoColumnWatchNextResults":[1]}})",
                           R"({"contents":{"twoColumnWatchNextResults":"x"}})", R"({"contents":[{}]})", R"([1,2])",
                           R"({"responseContext":{},"onResponseReceivedEndpoints":[]})"}) {
    SCOPED_TRACE(body);
    answer("next", body);
    auto next = parse_watch_next(locale, "abcdefghijk");
    ASSERT_FALSE(next.ok());
    EXPECT_EQ(next.error().to_string(), "the answer holds no details of the video");
  }
  // The counterpart: the same call on a recorded page must succeed, otherwise a parse_watch_next
  // that rejected everything would pass the loop above.
  answer_with_fixture("next", "innertube/next/next-video-chapters-2024-11.json");
  auto recorded = parse_watch_next(locale, "ud9d5cMDP_0");
  ASSERT_TRUE(recorded.ok()) << recorded.error().to_string();
  EXPECT_FALSE(recorded->title.empty());
}

// Regression: watch results whose fields had the wrong types (a title that is a number, an owner
// whose name and channel are lists) gave blank details with live Like, Share, Download and Save
// buttons. An answer that yields neither a title nor a channel id is an error; either one is enough.
TEST_F(WatchNextAnswers, AnAnswerThatYieldsNeitherATitleNorAChannelIsAnError) {
  // The "%s" marks are filled in by answer_of through string replacement, not by printf. What goes
  // in is raw JSON, so a text must bring its own quotes.
  const std::string primary = R"({"videoPrimaryInfoRenderer":{"title":%s}})";
  const std::string owner = R"({"videoSecondaryInfoRenderer":{"owner":{"videoOwnerRenderer":{"title":%s,)"
                            R"("navigationEndpoint":{"browseEndpoint":{"browseId":%s}}}}}})";
  // Works on copies, as the templates are reused for each case. Filling the name first makes the
  // channel's mark the next one that find meets; a name containing "%s" would receive the channel
  // instead. answer_of("5", "[]", "7") gives a numeric title, a list as name and a numeric
  // browseId.
  auto answer_of = [&](const std::string& title, const std::string& name, const std::string& channel) {
    std::string p = primary, o = owner;
    p.replace(p.find("%s"), 2, title);
    o.replace(o.find("%s"), 2, name);
    o.replace(o.find("%s"), 2, channel);
    return R"({"contents":{"twoColumnWatchNextResults":{"results":{"results":{"contents":[)" + p + "," + o + "]}}}}}";
  };
  // title and channel_id are compared only when `fails` is false, so the failing rows leave them
  // empty. The last two rows supply one of the two each, to show that either is enough.
  const struct Case {
    std::string body;
    bool fails;
    std::string title, channel_id;
  } cases[] = {
      {R"({"contents":{"twoColumnWatchNextResults":{}}})", true, "", ""},
      {answer_of("5", "[]", "7"), true, "", ""},
      {answer_of("{\"runs\":3}", "{\"simpleText\":false}", "[\"UCx\"]"), true, "", ""},
      {answer_of("{\"simpleText\":\"A title\"}", "[]", "7"), false, "A title", ""},
      {answer_of("5", "{\"simpleText\":\"Owner\"}", "\"UCowner\""), false, "", "UCowner"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    answer("next", c.body);
    auto next = parse_watch_next(locale, "abcdefghijk");
    if (c.fails) {
      ASSERT_FALSE(next.ok());
      EXPECT_EQ(next.error().to_string(), "the answer holds no details of the video");
      // A failed result holds no value, so the dereferences below must not be reached.
      continue;
    }
    ASSERT_TRUE(next.ok()) << next.error().to_string();
    EXPECT_EQ(next->title, c.title);
    EXPECT_EQ(next->channel_id, c.channel_id);
  }
}

// A key is taken from the first object, walking down from the top, that has it as its own member:
// an outer object's own member wins over a deeper one that comes earlier in the text.
TEST(WatchNextReading, AnOuterOwnMemberWinsOverAnEarlierDeeperOne) {
  // The watch results object has both keys itself, so "OWN" and "own" win over the copies under
  // "a", though those come first in the text. The last title lies beside "contents" and is out of
  // reach, as the search for it starts inside the watch results. The titles are bare JSON strings,
  // which the reader accepts as text.
  WatchNext next = read(R"({"contents":{"twoColumnWatchNextResults":{
    "a":{"b":{"liveChatRenderer":{"continuations":[{"reloadContinuationData":{"continuation":"DEEP"}}]}},
         "videoPrimaryInfoRenderer":{"title":"deep"}},
    "liveChatRenderer":{"continuations":[{"reloadContinuationData":{"continuation":"OWN"}}]},
    "c":{"videoPrimaryInfoRenderer":{"title":"later"}},
    "videoPrimaryInfoRenderer":{"title":"own"}}},
    "videoPrimaryInfoRenderer":{"title":"outside the watch results"}})");
  ASSERT_TRUE(next.live_chat);
  EXPECT_EQ(next.live_chat->first, "OWN");
  EXPECT_EQ(next.title, "own");

  // No object on the way down has the key itself, so the search enters the array. The first
  // element is searched to its full depth before the second is looked at, which is why the more
  // deeply nested title wins. A breadth-first search would return "second element".
  WatchNext nested = read(R"({"contents":{"twoColumnWatchNextResults":{
    "x":[{"y":{"videoPrimaryInfoRenderer":{"title":"deeper"}}},{"videoPrimaryInfoRenderer":{"title":"second element"}}]}}})");
  EXPECT_EQ(nested.title, "deeper") << "an array's elements are searched one after the other";
}

// Bug: watch results and panels reached through an array (under "contents", or a top-level array)
// were read, though the paths that lead to them step through members only.
TEST(WatchNextReading, WatchResultsAndPanelsAreOnlyThoseTheirPathsLeadTo) {
  const char* primary = R"({"twoColumnWatchNextResults":{"videoPrimaryInfoRenderer":{"title":"off the path"}}})";
  const char* panels = R"({"engagementPanels":[{"sortFilterSubMenuRenderer":{"subMenuItems":[
    {"serviceEndpoint":{"continuationCommand":{"token":"TOP"}}}]}}]})";
  // Three arrays in the way: as the value of "contents", around the whole answer, and around the
  // panels' parent. Only these leading paths refuse arrays; the key search inside the watch
  // results does pass through them. The std::string conversions are needed because two character
  // pointers cannot be joined with +.
  for (const std::string& answer : {R"({"contents":[)" + std::string(primary) + "]}",
                                    "[{\"contents\":" + std::string(primary) + "}]", "[" + std::string(panels) + "]"}) {
    SCOPED_TRACE(answer);
    WatchNext next = read(answer);
    EXPECT_TRUE(next.title.empty());
    EXPECT_FALSE(next.comments_top_token);
  }
  // The same panels without the surrounding array do give the token, so its absence above is due
  // to the array alone.
  EXPECT_EQ(read(panels).comments_top_token, "TOP");
}

TEST(WatchNextReading, PrimaryBlock) {
  // Runs are joined as they stand: "A " and "title" make "A title", the blank coming from the
  // first run. The live mark is the string "yes", and the like title is present but empty, to
  // separate those from true and from missing.
  WatchNext next = read(watch_answer(R"("results":{"results":{"contents":[{"videoPrimaryInfoRenderer":{
    "title":{"runs":[{"text":"A "},{"text":"title"}]},
    "viewCount":{"videoViewCountRenderer":{"viewCount":{"simpleText":"1,234 views"},"isLive":"yes"}},
    "dateText":{"simpleText":"3 Mar 2024"},
    "videoActions":{"segmentedLikeDislikeButtonViewModel":{"likeButtonViewModel":{"likeButtonViewModel":{
      "toggleButtonViewModel":{"toggleButtonViewModel":{"defaultButtonViewModel":{"buttonViewModel":{"title":""}}}}}}}}}}]}})"));
  EXPECT_EQ(next.title, "A title");
  EXPECT_EQ(next.views_text, "1,234 views");
  EXPECT_EQ(next.date_text, "3 Mar 2024");
  EXPECT_FALSE(next.is_live) << "only a JSON true marks a live video";
  EXPECT_EQ(next.like_text, "") << "an empty like title is present";

  WatchNext bare = read(watch_answer(R"("results":{"results":{"contents":[{"videoPrimaryInfoRenderer":{}}]}})"));
  EXPECT_TRUE(bare.views_text.empty());
  EXPECT_FALSE(bare.like_text);
}

TEST(WatchNextReading, OwnerChannelIdComesFromTheEndpointElseFromTheTitleRun) {
  struct Case {
    const char* name;
    std::string owner;
    std::string channel_id;
  };
  // The fallback depends on whether the endpoint is there, not on whether its id is usable. In the
  // last case browseId is 42, so the id is empty although the title run offers "UCb".
  const std::vector<Case> cases = {
      {"endpoint", R"({"navigationEndpoint":{"browseEndpoint":{"browseId":"UCa"}},
         "title":{"runs":[{"text":"n","navigationEndpoint":{"browseEndpoint":{"browseId":"UCb"}}}]},"thumbnail":{}})",
       "UCa"},
      {"endpoint missing",
       R"({"title":{"runs":[{"text":"n","navigationEndpoint":{"browseEndpoint":{"browseId":"UCb"}}}]},"thumbnail":{}})",
       "UCb"},
      {"endpoint of another kind", R"({"navigationEndpoint":{"browseEndpoint":{"browseId":42}},
         "title":{"runs":[{"text":"n","navigationEndpoint":{"browseEndpoint":{"browseId":"UCb"}}}]},"thumbnail":{}})",
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(read(owner_answer(c.owner)).channel_id, c.channel_id);
  }
}

TEST(WatchNextReading, CollaborationOwnerBlock) {
  WatchNext next = read(owner_answer(R"({"title":"","attributedTitle":{"content":"A and B"},
    "navigationEndpoint":{"showDialogCommand":{"panel":{"listItemViewModel":{
      "subtitle":{"content":"\u200e\u2068@a\u2069 \u2022 \u2068 1.5M subscribers\u2069 \u2022 20 videos"},
      "rendererContext":{"commandContext":{"onTap":{"innertubeCommand":{"browseEndpoint":{"browseId":"UCfirst"}}}}}}}}},
    "avatarStack":{"avatarStackViewModel":{"avatars":[{"avatarViewModel":{"image":{"sources":[{"url":"//yt3.ggpht.com/x=s88-c-k"}]}}}]}}})"));
  EXPECT_EQ(next.channel_name, "A and B");
  EXPECT_EQ(next.channel_id, "UCfirst");
  EXPECT_EQ(next.subscribers_text, "1.5M subscribers");
  EXPECT_EQ(next.channel_avatar, "https://yt3.ggpht.com/x=s88-c-k") << "made absolute, size kept";

  // With no bullet the subtitle is only the handle, which must not be shown as a subscriber count,
  // so the optional stays unset.
  WatchNext no_bullet = read(owner_answer(R"({"title":"n","listItemViewModel":{"subtitle":{"content":"@a"}}})"));
  EXPECT_FALSE(no_bullet.subscribers_text);
  EXPECT_FALSE(no_bullet.channel_avatar);
}

TEST(WatchNextReading, DescriptionPrefersTheAttributedText) {
  EXPECT_EQ(
      read(owner_answer("{}", R"(,"attributedDescription":{"content":"long"},"description":{"simpleText":"short"})"))
          .description,
      "long");
  // A content of the wrong type counts as missing here, so the short description steps in. The
  // owner's channel id behaves differently: a browseId of the wrong type blocks its fallback.
  EXPECT_EQ(read(owner_answer("{}", R"(,"attributedDescription":{"content":7},"description":{"simpleText":"short"})"))
                .description,
            "short");
}

TEST(WatchNextReading, TheLastCommentSectionDecidesTheCommentsToken) {
  std::string section_with = R"({"itemSectionRenderer":{"sectionIdentifier":"comment-item-section","contents":[
      {"continuationItemRenderer":{"continuationEndpoint":{"continuationCommand":{"token":"FIRST"}}}}]}})";
  std::string section_without = R"({"itemSectionRenderer":{"sectionIdentifier":"comment-item-section","contents":[]}})";
  std::string other = R"({"itemSectionRenderer":{"sectionIdentifier":"other","contents":[
      {"continuationItemRenderer":{"continuationEndpoint":{"continuationCommand":{"token":"OTHER"}}}}]}})";
  // The other section comes later and has a token too, but its sectionIdentifier does not match,
  // so it neither supplies the token nor clears it.
  EXPECT_EQ(read(watch_answer(R"("results":{"results":{"contents":[)" + section_with + "," + other + "]}}"))
                .comments_continuation,
            "FIRST");
  // Both sections match. The later one has no token, and that overrides "FIRST" instead of falling
  // back to it.
  EXPECT_FALSE(
      read(watch_answer(R"("results":{"results":{"contents":[)" + section_with + "," + section_without + "]}}"))
          .comments_continuation);
}

// Regression: watch pages without the older comments entry point (every page since 2025) gave no
// comment count, although their comments panel shows it in its title.
TEST(WatchNextReading, TheCommentCountComesFromTheEntryPointElseFromTheCommentsPanel) {
  auto panel = [](const std::string& id, const std::string& count) {
    return R"({"engagementPanelSectionListRenderer":{"panelIdentifier":")" + id +
           R"(","header":{"engagementPanelTitleHeaderRenderer":{"title":{"runs":[{"text":"Comments"}]},)" +
           R"("contextualInfo":)" + count + "}}}}";
  };
  // The panels go in as `rest`, beside "contents", because they are read from the top level of the
  // answer and not from the watch results.
  auto with_panels = [](const std::string& results, const std::string& panels) {
    return watch_answer(results, R"(,"engagementPanels":[)" + panels + "]");
  };
  const std::string entry_point = R"("results":{"results":{"contents":[{"itemSectionRenderer":{"contents":[
    {"commentsEntryPointHeaderRenderer":{"commentCount":{"simpleText":"22K"}}}]}}]}})";
  const std::string comments = "engagement-panel-comments-section";
  struct Case {
    const char* name;
    std::string answer;
    std::optional<std::string> count;
  };
  // "22K" against "21K" shows which source wins. In the second case the ads panel stands first, so
  // a reader that took the first panel's count would return "9" instead of "365". An empty count
  // is reported as unset, unlike an empty like title, which is kept.
  const std::vector<Case> cases = {
      {"entry point and panel", with_panels(entry_point, panel(comments, R"({"runs":[{"text":"21K"}]})")), "22K"},
      {"panel only",
       with_panels("", panel("engagement-panel-ads", R"({"simpleText":"9"})") + "," +
                           panel(comments, R"({"runs":[{"text":"365"}]})")),
       "365"},
      {"another panel only", with_panels("", panel("engagement-panel-transcript", R"({"simpleText":"9"})")),
       std::nullopt},
      {"an empty count", with_panels("", panel(comments, R"({"simpleText":""})")), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(read(c.answer).comment_count_text, c.count);
  }
  auto doc = test::load_json(test::fixture_path("innertube/next/next-collaborators-2026-06.json"));
  EXPECT_EQ(read_watch_next("3sbYbckT1VY", doc.root()).comment_count_text, "365");
}

TEST(WatchNextReading, AChatReplayGivesNoLiveChat) {
  auto chat = [](const std::string& renderer) {
    return read(R"({"contents":{"twoColumnWatchNextResults":{"conversationBar":{"liveChatRenderer":)" + renderer +
                "}}}}");
  };
  // The token is readable, so isReplay alone suppresses the chat. A missing isReplay does not: the
  // answer without watch results has none and still gives a chat.
  EXPECT_FALSE(
      chat(R"({"isReplay":true,"continuations":[{"reloadContinuationData":{"continuation":"T"}}]})").live_chat);
  // An empty token still counts as a live chat, and its All token is empty as well, since the
  // replacement leaves an empty text alone.
  EXPECT_EQ(chat(R"({"isReplay":false,"continuations":[{"reloadContinuationData":{"continuation":""}}]})").live_chat,
            std::make_pair(std::string(), std::string()));
  // Only reloadContinuationData is read; a token under another continuation kind gives no chat.
  EXPECT_FALSE(chat(R"({"continuations":[{"timedContinuationData":{"continuation":"T"}}]})").live_chat);
}

TEST(WatchNextChapters, RenderersStayInAnswerOrder) {
  // Millisecond starts become seconds and keep the answer's order, so 60 stands before 30. The
  // string "90000" gives 0, although the heat map reader accepts numbers written as text. The
  // marker at 0:05 adds nothing, because chapter renderers are present.
  WatchNext next = read(R"({"a":[{"chapterRenderer":{"title":{"simpleText":"a"},"timeRangeStartMillis":0}},
    {"chapterRenderer":{"title":{"simpleText":"b"},"timeRangeStartMillis":60000}},
    {"chapterRenderer":{"title":{"simpleText":"c"},"timeRangeStartMillis":30000.0}},
    {"chapterRenderer":{"title":{"simpleText":"d"},"timeRangeStartMillis":"90000"}}],
    "b":{"macroMarkersListItemRenderer":{"timeDescription":{"simpleText":"0:05"}}}})");
  std::vector<double> starts;
  for (const auto& c : next.chapters) starts.push_back(c.start);
  EXPECT_EQ(starts, (std::vector<double>{0, 60, 30, 0})) << "a start that is not a number is 0";
}

TEST(WatchNextChapters, MarkersAreSortedWithTheFirstOfEqualStartsKept) {
  // Markers, unlike chapter renderers, are sorted by start. "1:00" occurs twice and the one
  // earlier in the answer stays, so sorting must not reorder equal starts before duplicates are
  // dropped. "soon" is no time, and its marker is left out instead of landing at 0.
  WatchNext next = read(R"({"m":[
    {"macroMarkersListItemRenderer":{"title":{"simpleText":"one minute"},"timeDescription":{"simpleText":"1:00"}}},
    {"macroMarkersListItemRenderer":{"title":{"simpleText":"start"},"timeDescription":{"simpleText":"0:00"}}},
    {"macroMarkersListItemRenderer":{"title":{"simpleText":"one minute again"},"timeDescription":{"simpleText":"1:00"}}},
    {"macroMarkersListItemRenderer":{"title":{"simpleText":"unreadable"},"timeDescription":{"simpleText":"soon"}}}]})");
  ASSERT_EQ(next.chapters.size(), 2u);
  EXPECT_EQ(next.chapters[0].title, "start");
  EXPECT_EQ(next.chapters[1].title, "one minute");
  EXPECT_EQ(next.chapters[1].start, 60);
}

TEST(WatchNextChapters, DescriptionTimestamps) {
  struct Case {
    const char* name;
    std::string description;
    std::vector<std::pair<double, std::string>> chapters;
  };
  // A list counts only with at least three stamps and a first one at 0; otherwise the result is
  // empty. A stamp is found among a line's first three words, and a lone dash is a word: "Chapter
  // 3 2:15" counts, "Chapter 3 – 2:15" does not. Each colon multiplies by 60, so 1:2:3:4 is
  // ((1*60+2)*60+3)*60+4 = 223384. The stamp and the separators around it leave the title, which
  // may end up empty.
  const std::vector<Case> cases = {
      {"four lines",
       "0:00 Intro\n[1:30] - Part two\r\nChapter 3 2:15\nsee 1:2:3:4 here",
       {{0, "Intro"}, {90, "Part two"}, {135, "Chapter 3"}, {223384, "see here"}}},
      {"stamp as fourth word", "0:00 a\n1:00 b\nChapter 3 – 2:15\n3:00 c", {{0, "a"}, {60, "b"}, {180, "c"}}},
      {"separators and spaces", "  00:00  –  Start\n(0:10) | next\n0:20 :", {{0, "Start"}, {10, "next"}, {20, ""}}},
      {"only two", "0:00 a\n1:00 b", {}},
      {"not from zero", "0:05 a\n1:00 b\n2:00 c", {}},
      {"a word without a colon", "0:00 a\n100 b\n1:00 c\n2:00 d", {{0, "a"}, {60, "c"}, {120, "d"}}},
      {"unsorted stays as written", "0:00 a\n2:00 b\n1:00 c", {{0, "a"}, {120, "b"}, {60, "c"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Start and title are copied into pairs so that the whole list can be compared with the table
    // at once.
    std::vector<std::pair<double, std::string>> got;
    for (const auto& chapter : chapters_from_description(c.description)) {
      got.emplace_back(chapter.start, chapter.title);
      EXPECT_FALSE(chapter.thumbnail);
    }
    EXPECT_EQ(got, c.chapters);
  }
}

TEST(WatchNextHeatmap, OnlyTheFirstHeatMapEntityCounts) {
  // The timestamps entity is passed over because of its markerType, and the second heat map,
  // starting at 9, is ignored. Each marker yields one point, even 7 and null, so positions in the
  // list are kept. Fields that cannot be read become 0 one by one: "later" and null are 0 while
  // the intensity beside them stays 1.
  WatchNext next = read(R"({"frameworkUpdates":{"mutations":[
    {"macroMarkersListEntity":{"markersList":{"markerType":"MARKER_TYPE_TIMESTAMPS","markers":[{"startMillis":1}]}}},
    {"macroMarkersListEntity":{"markersList":{"markerType":"MARKER_TYPE_HEATMAP","markers":[
      {"startMillis":"1500","durationMillis":1000,"intensityScoreNormalized":"0.25"},
      {"startMillis":"later","durationMillis":null,"intensityScoreNormalized":1},
      7, null,
      {"startMillis":3000.5,"durationMillis":"1e3","intensityScoreNormalized":0.75}]}}},
    {"macroMarkersListEntity":{"markersList":{"markerType":"MARKER_TYPE_HEATMAP","markers":[{"startMillis":9}]}}}]}})");
  ASSERT_EQ(next.heatmap.size(), 5u);
  EXPECT_EQ(next.heatmap[0], (HeatmapPoint{1.5, 1.0, 0.25f}));
  EXPECT_EQ(next.heatmap[1], (HeatmapPoint{0, 0, 1.0f}));
  EXPECT_EQ(next.heatmap[2], (HeatmapPoint{}));
  EXPECT_EQ(next.heatmap[3], (HeatmapPoint{}));
  EXPECT_EQ(next.heatmap[4], (HeatmapPoint{3.0005, 1.0, 0.75f}));
}

// Regression: texts such as "nan" and "inf" were read as numbers, putting NaN or infinite values
// into the heat map the watch page draws.
TEST(WatchNextHeatmap, OnlyDecimalTextsAreNumbers) {
  // Each text is paired with the number it should read as, before any change of unit. The whole
  // text must be a decimal number: "0x10" is not read as its leading 0, " 15" fails on the blank
  // and "+-1" on its second sign. "1e999" has the right form but exceeds the range of a double, so
  // it is 0 and not infinity.
  const std::vector<std::pair<std::string, double>> cases = {
      {"nan", 0},  {"NaN", 0},   {"inf", 0},  {"-inf", 0}, {"infinity", 0}, {"+nan", 0},
      {"0x10", 0}, {" 15", 0},   {"", 0},     {"-", 0},    {"+-1", 0},      {"1e999", 0},
      {"15", 15},  {"-15", -15}, {"+15", 15}, {".5", 0.5}, {"-.5", -0.5},   {"2.5e3", 2500},
  };
  for (const auto& [text, seconds] : cases) {
    SCOPED_TRACE(text);
    // The same text fills all three fields as a JSON string, so a case must not contain a quote or
    // a backslash.
    WatchNext next = read(R"({"macroMarkersListEntity":{"markersList":{"markerType":"MARKER_TYPE_HEATMAP","markers":[
      {"startMillis":")" + text +
                          R"(","durationMillis":")" + text + R"(","intensityScoreNormalized":")" + text + R"("}]}}})");
    ASSERT_EQ(next.heatmap.size(), 1u);
    // `seconds` holds the number as read, in milliseconds for these two fields: "15" gives 0.015.
    // The exact comparison relies on the reader dividing by 1000 as well, since multiplying by
    // 0.001 can round differently.
    EXPECT_EQ(next.heatmap[0].start, seconds / 1000);
    EXPECT_EQ(next.heatmap[0].duration, seconds / 1000);
    // The intensity is neither scaled nor limited to 0..1, so "-15" stays -15.
    EXPECT_EQ(next.heatmap[0].intensity, static_cast<float>(seconds));
  }
}

TEST(WatchNextPlaylist, ThePanelKeepsVideosOnlyAndATextTitle) {
  auto doc = test::load_json(test::fixture_path("innertube/next/next-mix-2026-01.json"));
  // The recorded panel, with its title turned into a text object.
  std::string text = doc.root()["contents"]["twoColumnWatchNextResults"]["playlist"].to_json();
  // Only the playlist block is carried over, so the 25 videos must come from it and not from
  // elsewhere in the page.
  WatchNext next = read(watch_answer(R"("playlist":)" + text));
  ASSERT_TRUE(next.playlist);
  EXPECT_EQ(next.playlist->videos.size(), 25u);

  // The playlist's title is taken only from a plain JSON string, so an object that would do for a
  // video title gives an empty one here. Missing contents leave the list empty, yet the playlist
  // itself is still reported with its id.
  WatchNext object_title =
      read(watch_answer(R"("playlist":{"playlist":{"playlistId":"PL1","title":{"simpleText":"T"}}})"));
  ASSERT_TRUE(object_title.playlist);
  EXPECT_EQ(object_title.playlist->id, "PL1");
  EXPECT_EQ(object_title.playlist->title, "");
  EXPECT_TRUE(object_title.playlist->videos.empty());
}

}  // namespace
}  // namespace kelvarin
