// The item parser over every recorded browse, search, watch-next and TV answer: what must hold on
// any real page, then exact expectations for a few chosen answers. A file dropped into one of the
// folders is picked up without code changes; its kind is told from its content.

#include "model/ItemParser.h"

#include "model/JsonHelpers.h"

#include "Fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <string>

namespace kelvarin {
namespace {

// Only Error and AlertsOnly change what the page test expects. Continuation, Page and Other go
// through the same checks, so a mix-up among those three cannot alter a result.
enum class AnswerKind { Error, AlertsOnly, Continuation, Page, Other };

// What kind of answer a document is, from its top-level members.
AnswerKind kind_of(JsonView root) {
  // The order of the tests decides when several members are present. An error object wins over
  // everything, and "contents" wins over the continuation members, so an answer with both
  // "contents" and "onResponseReceivedActions" is a Page. Alerts come last, so they count only
  // when nothing else was found; a normal page that also carries an alert is still expected to
  // have items.
  if (root["error"].is_object()) return AnswerKind::Error;
  bool continuation = root["onResponseReceivedActions"] || root["onResponseReceivedCommands"] ||
                      root["onResponseReceivedEndpoints"] || root["continuationContents"];
  if (root["contents"]) return AnswerKind::Page;
  if (continuation) return AnswerKind::Continuation;
  if (root["alerts"]) return AnswerKind::AlertsOnly;
  return AnswerKind::Other;
}

// Every key that marks an advertisement, wherever it lies.
constexpr std::string_view kAllAdKeys[] = {"adSlotRenderer",
                                           "searchPyvRenderer",
                                           "displayAdRenderer",
                                           "bannerPromoRenderer",
                                           "mastheadAdV4Renderer",
                                           "promotedVideoRenderer",
                                           "inFeedAdLayoutRenderer",
                                           "primetimePromoRenderer",
                                           "adBreakServiceRenderer",
                                           "adSlotAndLayoutMetadata",
                                           "statementBannerRenderer",
                                           "brandVideoShelfRenderer",
                                           "feedAdMetadataViewModel",
                                           "videoMastheadAdV3Renderer",
                                           "actionCompanionAdRenderer",
                                           "promotedSparklesWebRenderer",
                                           "brandVideoSingletonRenderer",
                                           "compactPromotedVideoRenderer",
                                           "promotedSparklesTextSearchRenderer",
                                           "playerLegacyDesktopWatchAdsRenderer",
                                           "adSlotLoggingData",
                                           "adVideoId",
                                           "adClientParams",
                                           "adLayoutLoggingData"};

// A subset of kAllAdKeys, used only to gather ids in collect_ad_ids. The longer list is the one
// is_ad_renderer is held against, so a new marker key belongs there in any case, and here only if
// ids can lie below it.
constexpr std::string_view kAdKeys[] = {
    "adSlotRenderer",        "promotedSparklesWebRenderer",  "searchPyvRenderer",      "displayAdRenderer",
    "promotedVideoRenderer", "compactPromotedVideoRenderer", "inFeedAdLayoutRenderer", "bannerPromoRenderer"};

// Every video, playlist or content id that occurs inside an advertisement.
void collect_ad_ids(JsonView v, bool in_ad, std::set<std::string>& out) {
  if (v.is_array()) {
    for (auto e : v.elements()) collect_ad_ids(e, in_ad, out);
  } else if (v.is_object()) {
    for (auto m : v.members()) {
      // The flag is worked out anew for each member, so an ad key marks its own value and what
      // lies below it, but not its siblings. In {"adSlotRenderer": {"videoId": "x"}, "videoId":
      // "y"} only "x" is collected. Once in_ad is true it stays true for the whole subtree.
      bool ad = in_ad;
      for (auto key : kAdKeys) ad = ad || m.key == key;
      if (in_ad && (m.key == "videoId" || m.key == "playlistId" || m.key == "contentId")) {
        if (auto s = JsonView(m.value).string()) out.emplace(*s);
      }
      collect_ad_ids(m.value, ad, out);
    }
  }
}

// Searches the raw text, not the parsed tree, so it does not depend on the walkers under test. The
// opening quote keeps a key from matching the tail of a longer one, and a key quoted inside a
// string value does not match because a backslash stands before its closing quote. The colon must
// follow the quote directly; a recording with a space between them would seem to lack the key.
bool has_key(std::string_view text, std::string_view key) {
  return text.find("\"" + std::string(key) + "\":") != std::string_view::npos;
}

// Entry renderers as the recordings carry them; a page with none of these has nothing to list.
constexpr std::string_view kEntryKeys[] = {"videoRenderer",
                                           "compactVideoRenderer",
                                           "gridVideoRenderer",
                                           "playlistVideoRenderer",
                                           "playlistPanelVideoRenderer",
                                           "reelItemRenderer",
                                           "shortsLockupViewModel",
                                           "playlistRenderer",
                                           "channelRenderer",
                                           "lockupViewModel",
                                           "tileRenderer"};

// Eleven characters from the URL-safe base64 alphabet. The ranges are spelled out rather than left
// to isalnum, so the result does not vary with the locale.
bool is_video_id(std::string_view id) {
  if (id.size() != 11) return false;
  for (char c : id) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

std::vector<std::string> answer_files() {
  std::vector<std::string> out;
  for (const char* folder : {"innertube/browse", "innertube/search", "innertube/next", "innertube/tv"}) {
    for (const auto& p : test::fixture_files(folder)) {
      // The path is kept relative to the fixtures root because read_fixture is given it back in
      // that form. generic_string writes forward slashes on every platform, which keeps the
      // parameters the same everywhere.
      out.push_back(std::filesystem::relative(p, test::fixtures_root()).generic_string());
    }
  }
  return out;
}

// Holds no state of its own. The parameter is the path of one recording, and each TEST_P below
// runs once for every recording and parses it afresh.
class RecordedAnswer : public testing::TestWithParam<std::string> {};

TEST_P(RecordedAnswer, HoldsWhatAnyRealPageHolds) {
  // The text is kept in a variable because has_key searches it again further down, after the
  // document has been parsed from it.
  const std::string text = test::read_fixture(GetParam());
  auto doc = JsonDocument::parse(text);
  ASSERT_TRUE(doc.ok()) << doc.error().to_string();
  ItemPage page;
  parse_items(doc->root(), page);
  const AnswerKind kind = kind_of(doc->root());

  // Such an answer has nothing to list and nothing to continue, so any item or token here was
  // picked up from the wrong place. The checks below are for answers with content and are skipped.
  if (kind == AnswerKind::Error || kind == AnswerKind::AlertsOnly) {
    EXPECT_TRUE(page.items.empty());
    EXPECT_FALSE(page.continuation);
    return;
  }

  // The check works both ways: an entry key must lead to at least one item, and a text without any
  // must lead to none. If the parser learns a new entry renderer, its key has to join kEntryKeys,
  // or a recording that holds only that renderer fails in the else branch.
  bool has_entries = false;
  for (auto key : kEntryKeys) has_entries = has_entries || has_key(text, key);
  if (has_entries) {
    EXPECT_FALSE(page.items.empty()) << "the answer holds entry renderers";
  } else {
    EXPECT_TRUE(page.items.empty());
  }

  // Ids are gathered from the whole document by a walk separate from the parser, then each parsed
  // video and playlist is looked up among them. The comparison is by id alone, so it presumes that
  // no recording also lists an advertised video as an ordinary entry.
  std::set<std::string> ad_ids;
  collect_ad_ids(doc->root(), false, ad_ids);
  for (const auto& item : page.items) {
    if (auto* v = as_video(item)) {
      SCOPED_TRACE(v->id);
      EXPECT_TRUE(is_video_id(v->id));
      EXPECT_FALSE(v->title.empty());
      // rfind with position 0 can match only at the very start, so a result of 0 means "begins
      // with" and anything else gives npos. The same form is used for the other prefixes in these
      // tests.
      EXPECT_EQ(v->thumbnail.rfind("https://", 0), 0u) << v->thumbnail;
      if (v->channel_id) {
        EXPECT_EQ(v->channel_id->rfind("UC", 0), 0u) << *v->channel_id;
      }
      EXPECT_FALSE(ad_ids.count(v->id)) << "an advertised video became an item";
    } else if (auto* c = as_channel(item)) {
      // A channel id is "UC" and 22 more characters, 24 in all, as in UCZRcA_nO3Kt-SOml2mY8D9g. A
      // handle or a browse id of another kind would fail one of the two checks.
      EXPECT_EQ(c->id.size(), 24u) << c->id;
      EXPECT_EQ(c->id.rfind("UC", 0), 0u) << c->id;
      EXPECT_FALSE(c->name.empty());
    } else if (auto* p = as_playlist(item)) {
      EXPECT_FALSE(p->id.empty());
      EXPECT_FALSE(p->title.empty()) << p->id;
      EXPECT_FALSE(ad_ids.count(p->id));
    }
  }

  // A token outside the page furniture means there is a next page.
  bool has_token = false;
  std::vector<JsonView> holders;
  // Only the parts that carry the listing are searched, so a token in the header or another
  // top-level member does not demand a continuation. The rule runs one way: a token requires a
  // continuation, but a continuation without a token found here is not reported.
  for (auto key : {"contents", "onResponseReceivedActions", "onResponseReceivedCommands", "onResponseReceivedEndpoints",
                   "continuationContents"}) {
    auto part = doc->root()[key];
    has_token = has_token || !json_find_all(part, "continuationCommand").empty() ||
                !json_find_all(part, "nextContinuationData").empty();
  }
  if (has_token) {
    // The fatal form is needed because the next line reads the value. The lower bound of 20
    // characters then catches an empty or cut-off token without fixing its content.
    ASSERT_TRUE(page.continuation);
    EXPECT_GE(page.continuation->size(), 20u);
  }
}

// The advertisement test written as plainly as it reads: a marker member anywhere below the value.
// Checks every container of the answer bottom-up, each once.
bool plain_ad_walk(JsonView v, int& checked, int& mismatches) {
  bool ad = false;
  if (v.is_array()) {
    for (auto e : v.elements()) ad = plain_ad_walk(e, checked, mismatches) || ad;
  } else if (v.is_object()) {
    for (auto m : v.members()) {
      const JsonView value(m.value);
      const auto text = value.string();
      // The marker makes the containing object an advertisement, not the value under the key. For
      // {"adSlotRenderer": {}} the inner object gives false and the outer one true. The style and
      // icon keys count only with the exact texts listed, since ordinary badges use the same keys.
      ad = ad || std::find(std::begin(kAllAdKeys), std::end(kAllAdKeys), m.key) != std::end(kAllAdKeys) ||
           ((m.key == "style" || m.key == "badgeStyle") && text &&
            (*text == "BADGE_STYLE_TYPE_AD" || *text == "BADGE_STYLE_TYPE_AD_INFO")) ||
           (m.key == "iconType" && text && *text == "AD_BADGE");
      // The recursive call stands left of the || on purpose. The other way round, it would be
      // skipped once ad is true, and the containers below would never be compared or counted.
      ad = plain_ad_walk(value, checked, mismatches) || ad;
    }
  } else {
    return false;
  }
  ++checked;
  // Runs after the children are done, when ad covers the whole subtree. Since the two answers
  // differ inside this branch, !ad is what is_ad_renderer returned. Every mismatch is counted, but
  // only the first five print, each cut to 300 characters, so one broken rule does not flood the
  // log.
  if (is_ad_renderer(v) != ad) {
    if (++mismatches <= 5) ADD_FAILURE() << "is_ad_renderer is " << !ad << " for " << v.to_json().substr(0, 300);
  }
  return ad;
}

TEST_P(RecordedAnswer, AdTestAgreesWithAPlainWalkOnEveryValue) {
  auto doc = JsonDocument::parse(test::read_fixture(GetParam()));
  ASSERT_TRUE(doc.ok()) << doc.error().to_string();
  int checked = 0;
  int mismatches = 0;
  plain_ad_walk(doc->root(), checked, mismatches);
  EXPECT_EQ(mismatches, 0) << "of " << checked << " values";
}

// The key searches written as plainly as they read, to hold the quick ones against.
void plain_find_all(JsonView v, std::string_view key, std::vector<JsonView>& out, int depth = 0) {
  // The depth limit is the one shared with the quick searches. A container at exactly
  // kMaxJsonWalkDepth is still read and anything deeper is ignored; with another limit the two
  // sides could differ on very deep documents.
  if (depth > kMaxJsonWalkDepth) return;
  if (v.is_array()) {
    for (auto e : v.elements()) plain_find_all(e, key, out, depth + 1);
  } else if (v.is_object()) {
    for (auto m : v.members()) {
      // A match is taken whole and not searched further. In {"a": {"a": 1}} the key "a" gives one
      // hit, the outer value. Hits come out in document order, which the comparison by index
      // relies on.
      if (m.key == key) out.emplace_back(m.value);
      else plain_find_all(m.value, key, out, depth + 1);
    }
  }
}

JsonView plain_find_key(JsonView v, std::string_view key, int depth = 0) {
  if (depth > kMaxJsonWalkDepth) return {};
  if (v.is_object()) {
    // An object's own member is preferred to one nested in an earlier member. In {"a": {"k": 1},
    // "k": 2} this returns 2, whereas plain_find_all lists 1 first. That difference is why the
    // test keeps separate expectations for json_find_key and json_find_first.
    if (auto own = v[key]) return own;
    for (auto m : v.members()) {
      if (auto hit = plain_find_key(m.value, key, depth + 1)) return hit;
    }
  } else if (v.is_array()) {
    for (auto e : v.elements()) {
      if (auto hit = plain_find_key(e, key, depth + 1)) return hit;
    }
  }
  return {};
}

// Which value of the document a view is: its kind, its size and where its first text lies.
std::string place_of(JsonView v) {
  // Views are told apart by address, since equal content may occur at several places in an answer.
  // The address of the first key or text stands for the place, so results compare only between
  // views into the same document while it is alive.
  JsonView first = v;
  while (true) {
    if (first.is_object() && first.size() > 0) {
      const void* key = JsonView(first).members().begin().key().data();
      return std::to_string(v.size()) + "@" + std::to_string(reinterpret_cast<std::uintptr_t>(key));
    }
    if (first.is_array() && first.size() > 0) {
      // An array has no key of its own, so the loop steps into its first element until it meets a
      // filled object or a text. The size written out is still that of v, which separates an array
      // of several objects from its first object when their sizes differ.
      first = first[size_t{0}];
      continue;
    }
    if (auto text = first.string()) return std::to_string(reinterpret_cast<std::uintptr_t>(text->data()));
    // Numbers, booleans, nulls and empty containers offer no address, so they are compared by
    // their JSON text. Two equal ones at different places count as the same.
    return v.to_json();
  }
}

// The answer itself and every value the item parsers search: the item renderers, their pictures
// and the parts of their lines.
template <typename Check>
void each_searched_value(JsonView v, Check& check, bool searched = true) {
  constexpr std::string_view kSearched[] = {"lockupViewModel",  "thumbnailViewModel",    "metadataParts",
                                            "videoRenderer",    "compactVideoRenderer",  "gridVideoRenderer",
                                            "tileRenderer",     "playlistRenderer",      "channelRenderer",
                                            "reelItemRenderer", "shortsLockupViewModel", "continuationItemRenderer",
                                            "radioRenderer",    "playlistVideoRenderer", "videoWithContextRenderer"};
  if (v.is_array()) {
    // An array element is not checked for itself, but the walk goes on through it, so a named
    // member further down is still reached.
    for (auto e : v.elements()) each_searched_value(JsonView(e), check, false);
  } else if (v.is_object()) {
    for (auto m : v.members()) {
      const bool named = std::find(std::begin(kSearched), std::end(kSearched), m.key) != std::end(kSearched);
      each_searched_value(JsonView(m.value), check, named);
    }
  } else {
    return;
  }
  // True for the root by default, and below it only for values under a key in kSearched. Every
  // check walks the whole subtree several times, so checking each container would repeat the deep
  // parts once per level.
  if (searched) check(v);
}

TEST_P(RecordedAnswer, KeySearchesAgreeWithAPlainWalkOnEverySearchedValue) {
  auto doc = JsonDocument::parse(test::read_fixture(GetParam()));
  ASSERT_TRUE(doc.ok()) << doc.error().to_string();
  int checked = 0;
  int mismatches = 0;
  auto check = [&](JsonView v) {
    for (std::string_view key : {"browseEndpoint", "thumbnailBadgeViewModel", "watchEndpoint"}) {
      ++checked;
      std::vector<JsonView> plain;
      plain_find_all(v, key, plain);
      const auto quick = json_find_all(v, key);
      bool same = quick.size() == plain.size();
      // The lists must agree in order as well as in content, and the loop stops at the first
      // difference. Starting from the size comparison keeps the index within both vectors.
      for (size_t i = 0; same && i < quick.size(); ++i) same = place_of(quick[i]) == place_of(plain[i]);
      const JsonView first = plain_find_key(v, key);
      const JsonView found = json_find_key(v, key);
      // Both searches must find something or both nothing. place_of is asked only when there is a
      // hit, because an absent view has no place to compare.
      same = same && first.present() == found.present() && (!first || place_of(first) == place_of(found));
      // With a predicate that accepts everything, the first accepted hit has to be the first in
      // document order, that is plain[0], and not the one json_find_key prefers.
      const JsonView accepted = json_find_first(v, key, [](JsonView) { return true; });
      same =
          same && accepted.present() == !plain.empty() && (plain.empty() || place_of(accepted) == place_of(plain[0]));
      if (!same && ++mismatches <= 5) ADD_FAILURE() << "searching " << key << " in " << v.to_json().substr(0, 300);
    }
  };
  each_searched_value(doc->root(), check);
  EXPECT_EQ(mismatches, 0) << "of " << checked << " searches";
}

// GoogleTest allows only ASCII letters, digits and underscores in these names, so
// "innertube/tv/a-b.json" becomes "innertube_tv_a_b_json". Names must also be unique: two files in
// one folder that differ only in punctuation would clash. The cast is needed because isalnum is
// undefined for negative char values.
std::string test_name(const testing::TestParamInfo<std::string>& info) {
  std::string name;
  for (char c : info.param) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, RecordedAnswer, testing::ValuesIn(answer_files()), test_name);

// ---- exact expectations ----

struct Parsed {
  JsonDocument doc;
  ItemPage page;
};

Parsed parse_fixture(const std::string& name) {
  auto doc = JsonDocument::parse(test::read_fixture("innertube/" + name));
  if (!doc.ok()) {
    // ASSERT macros work only in functions returning void, so the failure is recorded here and the
    // caller receives a null document with an empty page. Its own count checks then fail as well;
    // those made with ASSERT stop the test before it indexes the items.
    ADD_FAILURE() << name << ": " << doc.error().to_string();
    return {std::move(JsonDocument::parse("null").value()), {}};
  }
  Parsed p{std::move(doc).value(), {}};
  // The root is taken from p.doc, after the move, because doc has given up its content by then.
  parse_items(p.doc.root(), p.page);
  return p;
}

size_t count_kind(const ItemPage& page, ItemKind kind) {
  size_t n = 0;
  for (const auto& item : page.items) n += item_kind(item) == kind;
  return n;
}

// Search page 2 is an answer to a continuation whose results sit under onResponseReceivedCommands;
// it used to come back empty.
TEST(RecordedSearch, SecondPageHasItsResultsAndNextToken) {
  auto p = parse_fixture("search/search-page2-cirque-du-soleil-2026-01.json");
  ASSERT_EQ(p.page.items.size(), 20u);
  auto* first = as_video(p.page.items[0]);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->id, "mYvs4Avhgp0");
  EXPECT_EQ(first->title, "SPÉCIAL 60 MINUTES #10 | Cirque du Soleil | LA NOUBA, VAREKAI, QUIDAM");
  EXPECT_EQ(first->channel_name, "Cirque du Soleil");
  EXPECT_EQ(first->channel_id, "UCPiWIjwDZQo3UobMqvi4ggg");
  EXPECT_EQ(first->duration_text, "1:18:17");
  // 1 hour, 18 minutes and 17 seconds: 3600 + 1080 + 17 = 4697.
  EXPECT_EQ(first->duration_secs, 4'697u);
  EXPECT_EQ(first->views_text, "2m views") << "the short count comes first";
  EXPECT_EQ(first->published_text, "5 years ago");
  ASSERT_TRUE(p.page.continuation);
  EXPECT_EQ(p.page.continuation->rfind("EqkDEhBjaXJxdWUgZHUgc29sZWls", 0), 0u);

  // The end of a search: neither items nor a token, so a caller that pages on while there is a
  // continuation stops here.
  auto last = parse_fixture("search/search-no-more-results-page2-2026-01.json");
  EXPECT_TRUE(last.page.items.empty());
  EXPECT_FALSE(last.page.continuation);
}

TEST(RecordedSearch, AdvertisementsAreNotItems) {
  auto p = parse_fixture("search/search-all-test-2024-11.json");
  EXPECT_EQ(count_kind(p.page, ItemKind::Video), 78u);  // 28 videos and 50 Shorts; 5 ads left out
  size_t shorts = 0;
  for (const auto& item : p.page.items) shorts += as_video(item)->is_short;
  EXPECT_EQ(shorts, 52u) << "50 Shorts lockups and two plain results that open as Shorts";

  auto channels = parse_fixture("search/search-channels-test-2026-01.json");
  ASSERT_EQ(count_kind(channels.page, ItemKind::Channel), 20u);
  auto* c = as_channel(channels.page.items[0]);
  EXPECT_EQ(c->id, "UCZRcA_nO3Kt-SOml2mY8D9g");
  EXPECT_EQ(c->handle, "@tutorialismic");
  EXPECT_EQ(c->subscribers_text, "234k subscribers");
  ASSERT_TRUE(c->avatar);
  EXPECT_NE(c->avatar->find("=s176-"), std::string::npos) << "176 pixels stay as they are";
}

TEST(RecordedBrowse, ChannelTabTakesTheGridTokenNotTheAboutPanels) {
  auto p = parse_fixture("browse/channel-home-kurzgesagt-2026-01.json");
  EXPECT_EQ(count_kind(p.page, ItemKind::Video), 30u);
  ASSERT_TRUE(p.page.continuation);
  // The header's About panel carries its own tokens after the grid's; they must not win.
  EXPECT_EQ(p.page.continuation->rfind("4qmFsgKJERIYVUNzWFZr", 0), 0u) << *p.page.continuation;
}

TEST(RecordedBrowse, HomeFeedWithShortsShelfAndAnAdSlot) {
  auto p = parse_fixture("browse/home-web-2023-04-06.json");
  ASSERT_EQ(p.page.items.size(), 36u);  // 24 videos and 12 Shorts
  auto* v = as_video(p.page.items[0]);
  ASSERT_TRUE(v);
  EXPECT_EQ(v->id, "yoVyc1x5WX4");
  EXPECT_EQ(v->channel_name, "Странное местечко");
  EXPECT_EQ(v->published_text, "8 часов назад");
  // Only presence is checked. The text is an age, and parse_fixture passes no clock that would fix
  // the moment it is counted from.
  EXPECT_TRUE(v->published_ts);
  EXPECT_EQ(v->duration_secs, 148u);
  // A Short already stands second although the page has 24 ordinary videos, so Shorts are not
  // gathered at the end of the list.
  auto* reel = as_video(p.page.items[1]);
  ASSERT_TRUE(reel);
  EXPECT_TRUE(reel->is_short);
  EXPECT_EQ(reel->thumbnail, "https://i.ytimg.com/vi/lWDK1YSLPOk/oar2.jpg");
  EXPECT_TRUE(p.page.continuation);
}

TEST(RecordedBrowse, LockupPlaylistsAndVideos) {
  auto playlists = parse_fixture("browse/channel-tab-playlists-2026-01.json");
  ASSERT_EQ(count_kind(playlists.page, ItemKind::Playlist), 30u);
  auto* p = as_playlist(playlists.page.items[0]);
  EXPECT_EQ(p->id, "PLvOlSehNtuHtAlWfU05ycHQdkSoE0rR20");
  EXPECT_EQ(p->title, "uTimer Project");
  EXPECT_EQ(p->video_count_text, "2 videos");
  EXPECT_EQ(p->first_video_id, "YCvDl0oXOSY");

  auto videos = parse_fixture("browse/channel-tab-videos-2026-05.json");
  ASSERT_EQ(count_kind(videos.page, ItemKind::Video), 30u);
  auto* v = as_video(videos.page.items[0]);
  EXPECT_EQ(v->id, "BD-LB23rRBE");
  EXPECT_EQ(v->duration_text, "1:07:34");
  EXPECT_EQ(v->views_text, "28 views");
  EXPECT_EQ(v->published_text, "13 days ago");
}

TEST(RecordedTv, TilesBecomeVideos) {
  auto p = parse_fixture("tv/tv-home-2025-07-30.json");
  ASSERT_EQ(p.page.items.size(), 7u);  // the video tiles; Shorts tiles and the ad slot are left out
  auto* v = as_video(p.page.items[0]);
  ASSERT_TRUE(v);
  EXPECT_EQ(v->id, "K3nvny5x47w");
  EXPECT_EQ(v->channel_name, "Мой Компьютер");
  EXPECT_EQ(v->views_text, "358K views");
  EXPECT_EQ(v->published_text, "3 months ago");
  EXPECT_EQ(v->duration_text, "34:12");
  // 34 minutes and 12 seconds: 2040 + 12 = 2052.
  EXPECT_EQ(v->duration_secs, 2'052u);
  EXPECT_TRUE(p.page.continuation);
}

TEST(RecordedNext, RelatedVideosOfTheWatchPage) {
  auto old_layout = parse_fixture("next/next-video-chapters-2024-11.json");
  EXPECT_EQ(count_kind(old_layout.page, ItemKind::Video), 20u);
  auto mix = parse_fixture("next/next-mix-2026-01.json");
  // 25 queue entries, the related lockups (3 of them playlists) and one shelf of Shorts; the
  // description panel's Shorts are furniture.
  EXPECT_EQ(count_kind(mix.page, ItemKind::Playlist), 3u);
  // Of these 52, 25 are the queue entries, which leaves 27 for the related videos and the shelf of
  // Shorts together.
  EXPECT_EQ(count_kind(mix.page, ItemKind::Video), 52u);
}

}  // namespace
}  // namespace kelvarin
