// The rules of the SponsorBlock, Content filters, Premium features, Backend & network and About
// sections as plain tables: the statistics' number formats, numbered requests and card rule, the
// private ID generator, the category actions, the keyword list and the blocked channels, and the
// rows each section shows for a snapshot.
#include "i18n/I18n.h"
#include "settings/Settings.h"
#include "ui/pages/settings/AboutSection.h"
#include "ui/pages/settings/FeaturesSection.h"
#include "ui/pages/settings/FiltersSection.h"
#include "ui/pages/settings/NetworkSection.h"
#include "ui/pages/settings/SponsorBlockSection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

namespace kelvarin::ui::prefs {
namespace {

// Keeps the order and any repeats, so comparing the result with a list checks which rows a section
// shows and in what order.
std::vector<std::string> ids(const std::vector<Row>& rows) {
  std::vector<std::string> out;
  for (const Row& r : rows) out.push_back(r.id);
  return out;
}

// Gives the first row with that id, or null when there is none. The pointer aims into the vector
// passed in, so it goes stale once that vector is reassigned or destroyed.
const Row* find(const std::vector<Row>& rows, std::string_view id) {
  for (const Row& r : rows)
    if (r.id == id) return &r;
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Statistics

TEST(SponsorBlockStats, CountsMinutesAndReputationAreWrittenShort) {
  // The unit is settled before rounding: 999950 is 999.95 thousands, which rounds to 1000K and
  // does not move up to 1M. A trailing ".0" is dropped, so 1049 gives 1K. 1250 is an exact tie and
  // goes to the even digit, 1.2K, while 1.05 as a double lies just above its tie and gives 1.1K.
  // Nothing is larger than M, hence 2500M.
  const struct {
    uint64_t n;
    const char* text;
  } counts[] = {{0, "0"},        {7, "7"},          {999, "999"},         {1000, "1K"},      {1049, "1K"},
                {1050, "1.1K"},  {1250, "1.2K"},    {12345, "12.3K"},     {999950, "1000K"}, {999999, "1000K"},
                {1000000, "1M"}, {1250000, "1.2M"}, {2500000000, "2500M"}};
  for (const auto& c : counts) EXPECT_EQ(format_compact_count(c.n), c.text) << c.n;

  // Comparisons such as m < 0 are false for NaN, so a check for negative values alone would let it
  // through to the conversion.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Minutes are rounded before they are split: 59.5 becomes 60 and so 1 hour 0 minutes, and 1439.5
  // becomes 1440, a full day. From one day on only days and hours are written. The 1e300 case
  // expects a cap at the largest uint64_t, 18446744073709551615 minutes, which is
  // 12810238940076077 days and 12 hours with 15 minutes left out.
  const struct {
    double m;
    const char* text;
  } minutes[] = {{0.4, "0 minutes"},        {0.5, "1 minute"},          {59.5, "1 hour 0 minutes"},
                 {61, "1 hour 1 minute"},   {120, "2 hours 0 minutes"}, {1439.4, "23 hours 59 minutes"},
                 {1439.5, "1 day 0 hours"}, {1500, "1 day 1 hour"},     {2880, "2 days 0 hours"},
                 {-5, "0 minutes"},         {nan, "0 minutes"},         {1e300, "12810238940076077 days 12 hours"}};
  for (const auto& c : minutes) EXPECT_EQ(format_minutes_long(c.m), c.text) << c.m;

  // One decimal is always written, unlike the counts. -0.01 rounds to zero and must not keep its
  // minus sign, and the exact tie 0.25 goes to the even digit, 0.2.
  const struct {
    double r;
    const char* text;
  } reputations[] = {{0, "0.0"}, {12.34, "12.3"}, {-1.5, "-1.5"}, {-0.01, "0.0"}, {0.25, "0.2"}};
  for (const auto& c : reputations) EXPECT_EQ(format_reputation(c.r), c.text) << c.r;
}

TEST(SponsorBlockStats, OnlyTheLatestRequestsAnswerIsStored) {
  // Guards against an older statistics answer arriving after a newer request replacing it.
  SbStatsState state;
  // A new state already reads as loading, before any request has been made.
  EXPECT_TRUE(std::holds_alternative<SbStatsLoading>(state.stats()));
  // Each refresh hands out the number that its answer must later be stored under. Taking two
  // before any answer arrives sets up the overlap.
  const uint64_t first = state.refresh();
  const uint64_t second = state.refresh();
  EXPECT_EQ(state.request(), 2u);
  SponsorBlockUserInfo old_info;
  old_info.user_name = "old";
  // A false return means the answer was dropped, and the state must stay loading because request 2
  // is still open.
  EXPECT_FALSE(state.store(first, old_info));
  EXPECT_TRUE(std::holds_alternative<SbStatsLoading>(state.stats()));
  SponsorBlockUserInfo info;
  info.segment_count = 3;
  EXPECT_TRUE(state.store(second, info));
  EXPECT_EQ(std::get<SponsorBlockUserInfo>(state.stats()), info);
  // The first answer arriving after the second changes nothing either.
  EXPECT_FALSE(state.store(first, Error("late")));
  EXPECT_EQ(std::get<SponsorBlockUserInfo>(state.stats()), info);

  // A refresh puts the state back to loading, so the earlier figures are not kept while the new
  // request runs.
  const uint64_t third = state.refresh();
  EXPECT_TRUE(std::holds_alternative<SbStatsLoading>(state.stats()));
  // True says that the answer belonged to the latest request, not that it succeeded: an error is
  // stored too, as the failed state.
  EXPECT_TRUE(state.store(third, server_answered_error(500)));
  EXPECT_FALSE(std::get<SbStatsFailed>(state.stats()).message.empty());
}

TEST(SponsorBlockStats, TheCardShowsForAStoredIdAndASearchForItsWords) {
  // Both conditions must hold. An ID of blanks counts as none, and an empty search matches, so
  // "abc" shows with "" and with "segments" but not with "theme".
  const struct {
    const char* id;
    const char* query;
    bool shown;
  } cases[] = {{"", "", false},          {"   ", "", false},        {"abc", "", true},
               {" abc ", "stats", true}, {"abc", "segments", true}, {"abc", "theme", false}};
  for (const auto& c : cases) EXPECT_EQ(sb_stats_card_shown(c.id, c.query), c.shown) << c.id << "/" << c.query;
}

TEST(SponsorBlockStats, TheCardWordsEachState) {
  StatsCard loading = stats_card(SbStatsLoading{}, {});
  EXPECT_EQ(loading.state, StatsCard::State::Loading);
  EXPECT_EQ(loading.text, "Loading your stats…");

  StatsCard failed = stats_card(SbStatsFailed{"The server did not answer."}, {});
  EXPECT_EQ(failed.state, StatsCard::State::Failed);
  EXPECT_EQ(failed.text, "Couldn't load stats: The server did not answer.");

  SponsorBlockUserInfo info;
  // These pass through the number formats above: 1250 becomes 1.2K, 61 becomes 1 hour 1 minute,
  // and 2.25, an exact tie, becomes 2.2.
  info.view_count = 1250;
  info.minutes_saved = 61;
  info.reputation = 2.25;
  // The info has neither a name nor segments here, so the heading stands without a name and the
  // note about no submissions appears. Views and minutes saved do not suppress that note.
  StatsCard unknown = stats_card(info, {});
  EXPECT_EQ(unknown.text, "Your contributions");
  EXPECT_FALSE(unknown.vip);
  // Asserted rather than expected, since the indexing below would run past the end of a shorter
  // list.
  ASSERT_EQ(unknown.tiles.size(), 4u);
  EXPECT_EQ(unknown.tiles[0], (StatTile{"0", "segments submitted"}));
  EXPECT_EQ(unknown.tiles[1], (StatTile{"1.2K", "skips by others"}));
  EXPECT_EQ(unknown.tiles[2], (StatTile{"1 hour 1 minute", "of people's time saved"}));
  EXPECT_EQ(unknown.tiles[3], (StatTile{"2.2", "reputation"}));
  EXPECT_EQ(unknown.notes,
            std::vector<std::string>{"No submissions yet for this ID. Segments you submit will count here."});

  info.user_name = "Ada";
  info.segment_count = 4;
  info.warnings = 1;
  info.vip = true;
  StatsCard named = stats_card(info, {});
  EXPECT_EQ(named.text, "Ada, your contributions");
  EXPECT_TRUE(named.vip);
  // With 4 segments the note about no submissions is gone, which leaves only the warning.
  EXPECT_EQ(named.notes, std::vector<std::string>{"1 active warning(s) on this account"});
}

// ---------------------------------------------------------------------------------------------
// Private ID and category actions

TEST(SponsorBlockId, IdsAre36CharactersOfLettersAndDigitsAndDiffer) {
  std::set<std::string> seen;
  // Gathers the characters across all IDs: 200 IDs of 36 give 7200 draws. With even odds, the
  // chance that one given character never turns up is (61/62)^7200, about e^-117, so a missing
  // character means the generator cannot produce it.
  std::set<char> characters;
  for (int i = 0; i < 200; ++i) {
    std::optional<std::string> id = generate_sponsorblock_user_id();
    // Generation can come back empty, and the lines below dereference the ID, so the test has to
    // stop here in that case.
    ASSERT_TRUE(id);
    ASSERT_EQ(id->size(), 36u);
    for (char c : *id) {
      ASSERT_TRUE((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) << *id;
      characters.insert(c);
    }
    seen.insert(*id);
  }
  EXPECT_EQ(seen.size(), 200u);
  // 7200 draws reach every one of the 62 characters (the last, '9', included: no bias cuts it off).
  EXPECT_EQ(characters.size(), 62u);
}

TEST(SponsorBlockId, CategoriesOfferTheirActionsAndAMissingOneIsOff) {
  auto values = [](std::string_view key) {
    std::vector<std::string> out;
    for (const auto& o : sb_action_options(key)) out.emplace_back(o.value);
    return out;
  };
  EXPECT_EQ(values("poi_highlight"), (std::vector<std::string>{"show", "off"}));
  EXPECT_EQ(values("sponsor"), (std::vector<std::string>{"skip", "ask", "show", "off"}));

  Settings s = default_settings();
  // Removes the entry altogether, which is not the same as storing "off". The dropdown must still
  // read Off.
  s.sb_actions.erase("outro");
  s.sb_actions["poi_highlight"] = "skip";  // not offered for the highlight
  const auto rows = sponsorblock_rows({s, ""});
  // The references taken here point into rows, so rows has to stay unchanged until the end of the
  // test.
  const auto& outro = std::get<Dropdown>(find(rows, "sbcat-outro")->control);
  EXPECT_EQ(outro.button_label, "Off");
  // "off" is the last action offered, so the last entry is the one that must be selected.
  EXPECT_TRUE(outro.entries.back().selected);
  EXPECT_EQ(outro.width, 180);
  EXPECT_EQ(outro.swatch, 0x0202EDu);
  const auto& highlight = std::get<Dropdown>(find(rows, "sbcat-poi_highlight")->control);
  // The stored "skip" is not among the two actions offered here, so no label fits and the button
  // stays blank instead of naming a wrong action.
  EXPECT_EQ(highlight.button_label, "");
  EXPECT_EQ(highlight.entries.size(), 2u);

  // Picking "Off" for the missing category adds it; the others keep theirs.
  Settings t = s;
  // A pick is a function that edits the settings it is given. Applying it to the copy leaves s as
  // the reference for the comparison below.
  outro.picks.back()(t);
  EXPECT_EQ(t.sb_actions.at("outro"), "off");
  // Taking the added entry out again must give back the original map, which shows that the pick
  // touched no other category.
  t.sb_actions.erase("outro");
  EXPECT_EQ(t.sb_actions, s.sb_actions);
}

TEST(SponsorBlockSection, RowsFollowTheStoredIdAndTheSearch) {
  Settings s = default_settings();
  const SbStats loading = SbStatsLoading{};
  // The input is made once, yet later changes to s are expected in the rows, so it has to refer to
  // s and not hold a copy.
  SectionInput in{s, ""};
  // Only a pointer is kept, so loading must outlive each call that uses this input.
  in.sb_stats = &loading;
  auto buttons = [](const std::vector<Row>& rows) {
    std::vector<std::string> out;
    for (const Button& b : std::get<WideInput>(find(rows, "sb_user_id")->control).buttons) out.push_back(b.id);
    return out;
  };

  auto rows = sponsorblock_rows(in);
  EXPECT_EQ(find(rows, "sb-stats"), nullptr);
  EXPECT_EQ(buttons(rows), std::vector<std::string>{"sbid-gen"});
  EXPECT_TRUE(std::get<WideInput>(find(rows, "sb_user_id")->control).masked);
  EXPECT_EQ(rows.size(), 2u + 2u + 1u + 11u + 3u);
  // The statistics row is absent here, yet these two sit on cards 2 and 1. Card 0 is where the
  // statistics go once an ID is stored.
  EXPECT_EQ(find(rows, "dat")->card, 2);
  EXPECT_EQ(find(rows, "sb")->card, 1);

  s.sb_user_id = "   ";  // copyable, but no statistics for a blank ID
  rows = sponsorblock_rows(in);
  EXPECT_EQ(find(rows, "sb-stats"), nullptr);
  EXPECT_EQ(buttons(rows), (std::vector<std::string>{"sbid-copy", "sbid-gen"}));

  s.sb_user_id = "qZ81PrivId";
  rows = sponsorblock_rows(in);
  ASSERT_NE(find(rows, "sb-stats"), nullptr);
  EXPECT_EQ(find(rows, "sb-stats")->card, 0);
  // The ID input is masked, so a label or description that repeated the ID would show it in plain
  // text.
  for (const Row& r : rows) {
    EXPECT_EQ(r.label.find("qZ81PrivId"), std::string::npos);
    EXPECT_EQ(r.description.find("qZ81PrivId"), std::string::npos);
  }

  // A category's label finds its row, an action's does not; nothing matches leaves no rows.
  in.query = "sponsor";
  EXPECT_NE(find(sponsorblock_rows(in), "sbcat-sponsor"), nullptr);
  in.query = "auto skip";
  for (const Row& r : sponsorblock_rows(in)) EXPECT_FALSE(r.id.starts_with("sbcat-")) << r.id;
  in.query = "zzzz";
  EXPECT_TRUE(sponsorblock_rows(in).empty());
}

// ---------------------------------------------------------------------------------------------
// Content filters

TEST(ContentFilters, KeywordsAreAddedTrimmedOnceAndRemovedByTheirChip) {
  // The list carries over from case to case, so the order of the table matters and each "after" is
  // the whole list at that point.
  std::vector<std::string> keywords = {"spam"};
  const struct {
    const char* typed;
    // Tells whether the typed text was accepted, not whether the list grew: a repeated "spam"
    // gives true, and only blank text gives false.
    bool added;
    std::vector<std::string> after;
  } cases[] = {
      {"  live  ", true, {"spam", "live"}},     {"Spam", true, {"spam", "live", "Spam"}},  // case counts
      {"spam", true, {"spam", "live", "Spam"}},  // already there: unchanged (the input still clears)
      {"   ", false, {"spam", "live", "Spam"}}, {"", false, {"spam", "live", "Spam"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(add_keyword(keywords, c.typed), c.added) << c.typed;
    EXPECT_EQ(keywords, c.after) << c.typed;
  }

  Settings s = default_settings();
  // Repeated values are stored on purpose, to check that every copy gets its own chip and that one
  // pick clears them all.
  s.blocked_keywords = {"a", "b", "a"};
  s.blocked_channels = {{"UC1", "One"}, {"UC2", "Two"}, {"UC1", "One again"}};
  const auto rows = filters_rows({s, ""});
  const auto& chips = std::get<Entries>(find(rows, "keywords")->control);
  EXPECT_EQ(chips.keys, (std::vector<std::string>{"kw-a", "kw-b", "kw-a"}));
  Settings t = s;
  // Removal goes by value and not by position: picking the first "a" turns a, b, a into just b.
  chips.picks[0](t);
  EXPECT_EQ(t.blocked_keywords, std::vector<std::string>{"b"});
  const auto& channels = std::get<Entries>(find(rows, "channels")->control);
  EXPECT_EQ(channels.labels, (std::vector<std::string>{"One", "Two", "One again"}));
  EXPECT_EQ(channels.keys[1], "unb-UC2");
  // Channels are matched by their ID, so both UC1 entries go although their names differ.
  channels.picks[0](t);
  EXPECT_EQ(t.blocked_channels, (std::vector<BlockedChannel>{{"UC2", "Two"}}));
}

TEST(ContentFilters, TheListsShowWithTheirRowsAndNoneStandsForNoChannel) {
  Settings s = default_settings();
  auto rows = filters_rows({s, ""});
  EXPECT_EQ(rows.size(), 11u + 1u + 1u + 1u);  // no chips without keywords
  EXPECT_EQ(find(rows, "keywords"), nullptr);
  // Unlike the keyword chips, the channel list keeps its row when empty and says so in words.
  EXPECT_EQ(std::get<Entries>(find(rows, "channels")->control).empty_text, "None");
  EXPECT_EQ(std::get<TextBox>(find(rows, "keyword")->control).width, 280);

  // A search the section's rows do not match leaves it without rows (regression: its lists stayed,
  // and the section's name with them, whatever was searched).
  s.blocked_keywords = {"x"};
  EXPECT_TRUE(filters_rows({s, "zzzz"}).empty());
  EXPECT_EQ(ids(filters_rows({s, "live"})), (std::vector<std::string>{"hl"}));
  // Each list follows the row it belongs to: "x" does not contain the searched word, but its chips
  // stay because the keyword row matches.
  EXPECT_EQ(ids(filters_rows({s, "blocked"})),
            (std::vector<std::string>{"keyword", "keywords", "blocked-channels", "channels"}));
  EXPECT_EQ(ids(filters_rows({s, "channels"})), (std::vector<std::string>{"blocked-channels", "channels"}));
}

// ---------------------------------------------------------------------------------------------
// Premium features, Backend & network, About

TEST(FeaturesSection, AFreshRecordHasEveryFeatureOnButEnhancedBitrate) {
  const Settings s = default_settings();
  const auto rows = features_rows({s, ""});
  EXPECT_EQ(ids(rows),
            (std::vector<std::string>{"features-intro", "bgp", "heat", "jump", "ebr", "amb", "ann", "orig"}));
  for (const Row& r : rows) {
    // Rows with another kind of control, such as the introduction, give null here and are passed
    // over.
    if (const auto* t = std::get_if<Toggle>(&r.control)) {
      EXPECT_EQ(t->on, r.id != "ebr") << r.id;
    }
  }
  // The introduction is left out during a search, even one that matches rows here.
  EXPECT_EQ(ids(features_rows({s, "ambient"})), std::vector<std::string>{"amb"});
}

TEST(NetworkSection, TheOlderBackendNameAndTheDetectedVersion) {
  Settings s = default_settings();
  s.stream_backend = "innertube";
  ToolDetection tools;
  SectionInput in{s, ""};
  // The section reads the detection through this pointer, so the result finished further down
  // shows up without building a new input.
  in.tools = &tools;
  auto rows = network_rows(in);
  EXPECT_EQ(ids(rows), (std::vector<std::string>{"sb2", "ytdlp", "ipv4", "proxy", "ytu"}));
  const auto& backend = std::get<Dropdown>(find(rows, "sb2")->control);
  // The older stored name must still resolve to an entry, or the button would have no label.
  EXPECT_EQ(backend.button_label, "visionOS");
  EXPECT_EQ(find(rows, "ytdlp")->description,
            "yt-dlp not found — install it for downloads in all qualities and the fallback extractor");
  Settings t = s;
  backend.picks[0](t);
  EXPECT_EQ(t.stream_backend, "auto");

  // finish takes the value begin returned, which ties the report to that detection run.
  tools.finish(tools.begin(), ToolReport{"2025.01.15", true});
  EXPECT_EQ(find(network_rows(in), "ytdlp")->description, "Detected yt-dlp 2025.01.15");
  EXPECT_EQ(ytdlp_update_toast(std::nullopt), "yt-dlp not found");
  EXPECT_EQ(ytdlp_update_toast("Updated yt-dlp to stable@2025.02.01"), "Updated yt-dlp to stable@2025.02.01");
}

TEST(AboutSection, TheStatusLineAndItsButtonForEveryUpdateState) {
  ReleaseInfo named;
  named.tag = "v0.8.0";
  named.name = "Kelvarin v0.8.0";
  // No name is set, so the status line has to fall back to the tag.
  ReleaseInfo unnamed;
  unnamed.tag = "v0.8.1";
  // Regression: an override in the name turned the line around.
  ReleaseInfo overridden;
  overridden.tag = "v99";
  // U+202E switches the text after it to right-to-left display. It must be dropped while the
  // visible characters stay in their stored order.
  overridden.name = "Kelvarin \u202Egnp.exe 99";
  // Only an available update changes the button to upd-show; a running download keeps upd-check.
  // The percentage is rounded, not cut off: 0.421 gives 42% and 0.999 gives 100%, before the
  // download has ended.
  const struct {
    UpdateState state;
    const char* text;
    const char* button;
  } cases[] = {
      {UpdateIdle{}, "Pre-releases included", "upd-check"},
      {UpdateChecking{}, "Checking…", "upd-check"},
      {UpdateUpToDate{}, "You have the latest version", "upd-check"},
      {UpdateAvailable{named}, "Kelvarin v0.8.0 is available", "upd-show"},
      {UpdateAvailable{unnamed}, "v0.8.1 is available", "upd-show"},
      {UpdateAvailable{overridden}, "Kelvarin gnp.exe 99 is available", "upd-show"},
      {UpdateDownloading{named, 0.421F}, "Downloading… 42%", "upd-check"},
      {UpdateDownloading{named, 0.999F}, "Downloading… 100%", "upd-check"},
      {UpdateFailed{"server answered 502"}, "Could not check: server answered 502", "upd-check"},
  };
  const Settings s = default_settings();
  for (const auto& c : cases) {
    SectionInput in{s, ""};
    in.update = &c.state;
    const auto rows = about_rows(in);
    ASSERT_EQ(rows.size(), 6u);
    // The update row sits at index 3 in every state, but its id changes with the button it offers.
    EXPECT_EQ(rows[3].id, c.button) << c.text;
    EXPECT_EQ(rows[3].description, c.text);
  }
}

TEST(AboutSection, TheVersionEngineAndToolRows) {
  const Settings s = default_settings();
  ToolDetection tools;
  SectionInput in{s, ""};
  in.tools = &tools;
  auto rows = about_rows(in);
  // Fixing the order here is what lets the checks below address rows by index.
  EXPECT_EQ(ids(rows), (std::vector<std::string>{"about-version", "about-engine", "about-ytdlp", "upd-check",
                                                 "upd-auto", "upd-page"}));
  EXPECT_EQ(rows[0].description, "Version 0.7.3-alpha");
  EXPECT_EQ(rows[1].description, "libmpv-2.dll not found");
  EXPECT_EQ(rows[2].description, "not installed");
  EXPECT_TRUE(std::get<Toggle>(rows[4].control).on);

  // The engine row depends on this flag alone; left unset, the row above reports the library as
  // not found.
  in.player_engine = true;
  tools.finish(tools.begin(), ToolReport{"2025.01.15", false});
  rows = about_rows(in);
  EXPECT_EQ(rows[1].description, "libmpv");
  // This row shows the bare version, without the "Detected yt-dlp" wording of the network section.
  EXPECT_EQ(rows[2].description, "2025.01.15");
  // "Pre-releases included" is the Updates row's text.
  EXPECT_EQ(ids(about_rows({s, "releases"})), (std::vector<std::string>{"upd-check", "upd-page"}));
}

}  // namespace
}  // namespace kelvarin::ui::prefs
