// The settings page's plain rules: every setter writes its one field, the minimum segment duration
// is read as a number in any locale, the stream backend's setter empties the stream cache, the
// search's normalisation and matching, the choice's two forms, the dropdown's open and close rules
// over a fake clock, the code dropdowns, and the rows each section shows for a snapshot.
#include "i18n/I18n.h"
#include "settings/SettingsHolder.h"
#include "ui/pages/settings/DropdownState.h"
#include "ui/pages/settings/SettingsSearch.h"
#include "ui/pages/settings/SettingsSections.h"
#include "ui/pages/settings/SettingsSetters.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <locale>

namespace kelvarin::ui::prefs {
namespace {

// ---------------------------------------------------------------------------------------------
// Setters

struct SetterCase {
  // Both the label of a failing row and the name expected back from changed_settings_fields, so it
  // must be spelled exactly as that function reports the field.
  const char* field;
  // Applies the setter under test to a copy of the defaults.
  std::function<void(Settings&)> set;
  // Checks the stored value itself; the list of changed fields proves only that the field differs
  // from before.
  std::function<bool(const Settings&)> holds;
};

// One row per setter: its field, a value that differs from the default, and that the value is there.
#define SETS(name, value)                                                                                           \
  SetterCase {                                                                                                      \
#name, [](Settings & s) { settings_set_##name(s, value); }, [](const Settings& s) { return s.name == (value); } \
  }

// Each row starts from a fresh copy of the defaults, so no setter sees what an earlier row wrote.
// A row whose value equals the default would fail, because the list of changed fields would then
// be empty. A new setter needs a new row here, as nothing derives the table from the record.
TEST(SettingsSetters, EachWritesItsOneFieldAndNothingElse) {
  // The last two rows are written out by hand because their setters don't take the field's own
  // value: the minimum duration arrives as text ("2.5" is stored as 2.5), and an action needs its
  // category as well.
  const SetterCase cases[] = {
      SETS(app_language, AppLanguage::De),
      SETS(theme, "light"),
      SETS(accent, 0x3EA6FFu),
      SETS(start_page, "history"),
      SETS(ui_scale, 1.25f),
      SETS(always_scrollbars, true),
      SETS(density, "compact"),
      SETS(thumb_radius, 18.0f),
      SETS(grid_columns, 4u),
      SETS(hover_preview, false),
      SETS(region, "us"),
      SETS(language, "en-GB"),
      SETS(theater_mode, true),
      SETS(default_quality, 720u),
      SETS(codec_pref, "h264"),
      SETS(default_speed, 1.75),
      SETS(remember_speed_per_channel, false),
      SETS(autoplay_next, false),
      SETS(resume_playback, false),
      SETS(loop_video, true),
      SETS(audio_only, true),
      SETS(hwdec, false),
      SETS(captions_enabled, true),
      SETS(captions_lang, "original"),
      SETS(caption_size, 64u),
      SETS(caption_font, "mono"),
      SETS(caption_color, 0xFFFF00u),
      SETS(caption_opacity, 25u),
      SETS(caption_background, false),
      SETS(caption_bg_color, 0x0000FFu),
      SETS(caption_bg_opacity, 50u),
      SETS(caption_edge, "none"),
      SETS(controls_hide_ms, uint64_t{8000}),
      SETS(show_storyboard, false),
      SETS(seek_step, 30.0),
      SETS(external_player, "/usr/bin/mpv"),
      SETS(shorts_autoadvance, true),
      SETS(shorts_in_player, true),
      SETS(shorts_yt_layout, true),
      SETS(shorts_edge_nav, false),
      SETS(shorts_show_subscribe, false),
      SETS(shorts_show_dislike, false),
      SETS(remember_quality, true),
      SETS(double_click_fullscreen, false),
      SETS(exit_fullscreen_at_end, false),
      SETS(controls_shade, "strong"),
      SETS(sponsorblock, false),
      SETS(sb_notify, false),
      SETS(dearrow_titles, true),
      SETS(dearrow_thumbnails, true),
      SETS(ryd, false),
      SETS(sponsorblock_server, "https://sb.example.org"),
      SETS(sb_user_id, "a-private-id"),
      SETS(hide_shorts, true),
      SETS(hide_live, true),
      SETS(hide_upcoming, true),
      SETS(hide_comments, true),
      SETS(hide_related, true),
      SETS(hide_description, true),
      SETS(hide_view_counts, true),
      SETS(hide_channel_avatars, true),
      SETS(hide_chapters, true),
      SETS(hide_explore, true),
      SETS(hide_watched_in_feed, true),
      SETS(feed_source, "rss"),
      SETS(feed_include_shorts, true),
      SETS(feed_include_live, false),
      SETS(history_enabled, false),
      SETS(search_history_enabled, false),
      SETS(stream_backend, "ytdlp"),
      SETS(ipv4_only, false),
      SETS(ytdlp_path, "/opt/yt-dlp"),
      SETS(proxy, "socks5://127.0.0.1:9050"),
      SETS(download_format, "audio"),
      SETS(download_dir, "/home/u/Videos"),
      SETS(background_play, false),
      SETS(show_heatmap, false),
      SETS(jump_ahead, false),
      SETS(enhanced_bitrate, true),
      SETS(ambient_mode, false),
      SETS(annotations, false),
      SETS(original_audio, false),
      SETS(check_updates, false),
      {"sb_min_duration", [](Settings& s) { settings_set_sb_min_duration(s, "2.5"); },
       [](const Settings& s) { return s.sb_min_duration == 2.5; }},
      {"sb_actions", [](Settings& s) { settings_set_sb_actions(s, "sponsor", "ask"); },
       [](const Settings& s) { return s.sb_actions.at("sponsor") == "ask"; }},
  };
  const Settings before = default_settings();
  for (const SetterCase& c : cases) {
    SCOPED_TRACE(c.field);
    Settings after = before;
    c.set(after);
    EXPECT_TRUE(c.holds(after));
    // Comparing the whole list catches both failures at once: an empty list means that the setter
    // wrote nothing, a second name that it touched a field that isn't its own.
    EXPECT_EQ(changed_settings_fields(before, after), std::vector<std::string_view>{c.field});
  }
}
#undef SETS

// Covers both paths of the category setter: overwriting a key that the map has and inserting one
// that it lacks.
TEST(SettingsSetters, OneSponsorBlockCategoryChangesAloneAndAMissingOneIsAdded) {
  Settings s = default_settings();
  // Taken out so that the later write of "filler" has to insert; with the key present it would
  // only overwrite.
  s.sb_actions.erase("filler");
  // Copied after the erase, so the expected map gains "filler" only through the line that adds it
  // below.
  const SbActionMap before = s.sb_actions;
  settings_set_sb_actions(s, "selfpromo", "off");
  settings_set_sb_actions(s, "filler", "skip");
  SbActionMap expected = before;
  expected["selfpromo"] = "off";
  expected["filler"] = "skip";
  // The full maps are compared, so a category that changed, vanished or appeared by accident fails
  // the test too.
  EXPECT_EQ(s.sb_actions, expected);
}

// Clearing the folder must not reset the flag beside it: an empty path and "the user chose this"
// are separate facts, and the setter writes only the path.
TEST(SettingsSetters, TheDownloadFolderKeepsWhetherTheUserChoseIt) {
  Settings s = default_settings();
  s.download_dir_chosen = true;
  settings_set_download_dir(s, "");
  EXPECT_EQ(s.download_dir, "");
  EXPECT_TRUE(s.download_dir_chosen);
}

// A minimum duration typed as "inf", "nan" or a negative number was stored as such: the settings
// file cannot hold infinity or not-a-number, so the value was lost at the next start.
TEST(SettingsSetters, TheMinimumDurationIsAFiniteNumberOfZeroOrMore) {
  // The whole text has to be a decimal number, or the result is 0. "1.5s" gives 0 and not the 1.5
  // that a prefix read would give, "0x10" isn't read as 16, and "1e400" is too large for a double.
  // One leading plus is accepted, as in "+3", but "+-3" is not. Negative values become 0, however
  // small.
  const struct {
    const char* text;
    double stored;
  } cases[] = {
      {"1.5", 1.5}, {"2e1", 20}, {"+3", 3},   {".5", 0.5}, {"0", 0},     {"1,5", 0},      {"abc", 0},
      {"", 0},      {"1.5s", 0}, {"0x10", 0}, {"inf", 0},  {"-inf", 0},  {"infinity", 0}, {"nan", 0},
      {"NaN", 0},   {"-3", 0},   {"-0", 0},   {"+-3", 0},  {"1e400", 0}, {"-1e-9", 0},    {"1e-3", 0.001},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const double v = parse_min_duration(c.text);
    EXPECT_EQ(v, c.stored);
    // Needed besides the comparison above because -0.0 == 0.0 is true: without it, "-0" could be
    // stored as negative zero and still pass.
    EXPECT_FALSE(std::signbit(v));
  }
}

// A number read through the process's locale took "1,5" for one and a half under a German locale
// (and "1.5" for 1).
TEST(SettingsSetters, TheMinimumDurationIsReadTheSameInEveryLocale) {
  // A stand-alone facet brings the German separators into C++ streams on every system, whether or
  // not a German locale is installed.
  struct GermanDigits : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
  };
  // The locale takes ownership of the facet, so there is no delete. A locale built with a custom
  // facet has no name, and making such a locale global leaves the C library's locale as it was;
  // that is why LC_NUMERIC is switched separately below.
  const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new GermanDigits));
  // The C library's own locale too, where this system has a German one.
  const std::string c_locale = std::setlocale(LC_NUMERIC, nullptr);
  // The current name was copied into a string first, because the buffer that setlocale returns may
  // be overwritten by this call. A null result means that the locale isn't installed and nothing
  // changed.
  const bool german_c = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
  // EXPECT and not ASSERT: an ASSERT would return from the test on failure and leave the German
  // locale in force for the tests that run after it in the same process.
  EXPECT_EQ(parse_min_duration("1.5"), 1.5);
  EXPECT_EQ(parse_min_duration("1,5"), 0);
  // Both locales are process-wide, so both have to be put back before the test ends.
  std::setlocale(LC_NUMERIC, c_locale.c_str());
  std::locale::global(previous);
  // Without the German C locale the test still passes on the C++ side alone, so the log says that
  // half of it was not exercised.
  if (!german_c) GTEST_LOG_(INFO) << "no de_DE.UTF-8 locale here: the C library's side was not tried";
}

// ---------------------------------------------------------------------------------------------
// Search

TEST(SettingsSearch, NormalisesTheFourFormsOfIAndLowerCasesInFull) {
  // Ordinary lower casing isn't enough here: it keeps "ı" as it is and turns "İ" into an i
  // followed by a combining dot, so neither would equal a typed "i".
  for (const char* text : {"ISTANBUL", "İstanbul", "ıstanbul", "istanbul", "İSTANBUL", "Istanbul"})
    EXPECT_EQ(normalize_search_text(text), "istanbul") << text;
  // The last sigma becomes the final form "ς" while the first becomes "σ", so the mapping has to
  // look at the position in the word and can't go letter by letter.
  EXPECT_EQ(normalize_search_text("ÄÖÜ ΣΑΣ"), "äöü σας");
  // Lower casing, not case folding, which would turn "ß" into "ss".
  EXPECT_EQ(normalize_search_text("Straße"), "straße");
  EXPECT_EQ(normalize_search_text(""), "");
}

// The texts are given in their display spelling and the queries already in lower case, as
// normalize_search_text leaves them. An empty query matches, which is how a page without a search
// shows its rows.
TEST(SettingsSearch, MatchesAnyOfTheTextsAsASubstring) {
  EXPECT_TRUE(settings_search_matches("", {"Theme"}));
  EXPECT_TRUE(settings_search_matches("theme", {"Theme", ""}));
  // One matching text is enough: the title doesn't contain the query, but the description does
  // once "Seek Bar" is lower-cased.
  EXPECT_TRUE(settings_search_matches("seek bar", {"Accent color", "Switches, highlights, progress and the Seek Bar"}));
  EXPECT_FALSE(settings_search_matches("theme", {"Density", "Compact or comfortable"}));
  // Spaces count like any other character: the query isn't split into words, nor are its blanks
  // dropped.
  EXPECT_FALSE(settings_search_matches("them e", {"Theme"}));
  // İ and ı match every form of i.
  const std::string dotted = normalize_search_text("İ");
  for (const char* text : {"Title", "TITLE", "İstanbul", "ıx"}) EXPECT_TRUE(settings_search_matches(dotted, {text}));
  EXPECT_FALSE(settings_search_matches(dotted, {"Theme"}));
}

// ---------------------------------------------------------------------------------------------
// Controls

std::vector<std::string> labels(const std::vector<DropdownEntry>& entries) {
  // Packs each entry into one string so that a whole list can be compared at once: a "*" follows
  // the label of a selected entry, and "|" precedes a detail when there is one. A selected "B"
  // without detail becomes "B*".
  std::vector<std::string> out;
  for (const auto& e : entries)
    out.push_back(e.label + (e.selected ? "*" : "") + (e.detail.empty() ? "" : "|" + e.detail));
  return out;
}

TEST(SettingsControls, AChoiceOfFewerThanFourIsSegmentedFromFourADropdown) {
  // Three and four options sit on either side of the limit, so the two arrays pin it exactly.
  constexpr std::array<Option<std::string_view>, 3> three{{{"a", "A"}, {"b", "B"}, {"c", "C"}}};
  constexpr std::array<Option<std::string_view>, 4> four{{{"a", "A"}, {"b", "B"}, {"c", "C"}, {"d", "D"}}};
  const Control segmented = choice(three, "b", settings_set_theme);
  // ASSERT, because the std::get calls below would throw if the variant held the other form.
  ASSERT_TRUE(std::holds_alternative<Segments>(segmented));
  EXPECT_EQ(labels(std::get<Segments>(segmented).entries), (std::vector<std::string>{"A", "B*", "C"}));

  const Control dropdown = choice(four, "d", settings_set_theme);
  ASSERT_TRUE(std::holds_alternative<Dropdown>(dropdown));
  EXPECT_EQ(std::get<Dropdown>(dropdown).width, 200);
  EXPECT_EQ(std::get<Dropdown>(dropdown).button_label, "D");

  // Byte for byte: "Dark" selects nothing, and an unknown value leaves the button empty.
  EXPECT_EQ(labels(std::get<Segments>(choice(kThemeChoice, "Dark", settings_set_theme)).entries),
            (std::vector<std::string>{"Dark", "Light", "System"}));
  // With four options the unknown value "x" still yields a dropdown; only its label is missing.
  EXPECT_EQ(std::get<Dropdown>(choice(four, "x", settings_set_theme)).button_label, "");

  // A pick writes its option, also the one already selected.
  Settings s;
  s.theme = "b";
  // The picks run parallel to the entries, so picks[1] belongs to "B" and picks[2] to "C". Each
  // takes the record to change as its argument, so a control built earlier can be applied to a
  // newer record.
  std::get<Segments>(segmented).picks[1](s);
  EXPECT_EQ(s.theme, "b");
  std::get<Segments>(segmented).picks[2](s);
  EXPECT_EQ(s.theme, "c");
}

// The value to write is settled when the control is built, not when it is flipped. A switch drawn
// as off writes true even if the record has become true since; inverting the record's current
// value would turn it off, against what the user saw.
TEST(SettingsControls, ASwitchWritesTheOppositeOfWhatItShowed) {
  const Control shown_off = toggle(false, settings_set_loop_video);
  Settings s;
  s.loop_video = true;  // changed elsewhere since the switch was drawn
  std::get<Toggle>(shown_off).flip(s);
  EXPECT_TRUE(s.loop_video);
}

TEST(SettingsControls, ValueDropdownsSelectExactlyAndKeepTheirOrder) {
  // The entries keep the order of the option table, here from the highest quality down, and the
  // selected value doesn't move to the front.
  const auto quality = std::get<Dropdown>(dropdown(kQualityOptions, 1080u, settings_set_default_quality));
  EXPECT_EQ(quality.button_label, "1080p");
  EXPECT_EQ(labels(quality.entries), (std::vector<std::string>{"4K", "1440p", "1080p*", "720p", "480p", "360p"}));
  // Values in no table select nothing; floats compare exactly.
  EXPECT_EQ(std::get<Dropdown>(dropdown(kQualityOptions, 4320u, settings_set_default_quality)).button_label, "");
  // The value's type has to fit the table's, hence uint64_t for the delay in milliseconds.
  EXPECT_EQ(
      std::get<Dropdown>(dropdown(kControlsHideDelays, uint64_t{3000}, settings_set_controls_hide_ms)).button_label,
      "");
  // Equality holds because the value and the option are the same float. 1.1000001f rounds to the
  // next float above 1.1f, so the line below finds no option and the button stays empty.
  EXPECT_EQ(std::get<Dropdown>(dropdown(kUiScaleOptions, 1.1f, settings_set_ui_scale)).button_label, "110%");
  EXPECT_EQ(std::get<Dropdown>(dropdown(kUiScaleOptions, 1.1000001f, settings_set_ui_scale)).button_label, "");
  // A pick stores the option's value.
  Settings s;
  // Counting from 0, picks[3] is the fourth speed, 1.5; the 1.0 passed in only decides which entry
  // is selected.
  std::get<Dropdown>(dropdown(kSpeedOptions, 1.0, settings_set_default_speed)).picks[3](s);
  EXPECT_EQ(s.default_speed, 1.5);
}

TEST(SettingsControls, CodeDropdownsFoldOnlyAsciiCaseAndShowTheStoredSpelling) {
  // The stored "us" finds the row "US" regardless of case. The button joins the table's name with
  // the stored spelling, while the entry's detail shows the table's own code.
  const auto region = std::get<Dropdown>(code_dropdown(regions(), "us", settings_set_region));
  EXPECT_EQ(region.width, 280);
  EXPECT_EQ(region.button_label, "United States (us)");
  size_t us = 0;
  // The index stays 0 when nothing is selected; the check of the detail below then fails, as the
  // region table starts with "AE".
  for (size_t i = 0; i < region.entries.size(); ++i)
    if (region.entries[i].selected) us = i;
  EXPECT_EQ(region.entries[us].detail, "US");
  Settings s;
  // Picking the row that is already selected replaces the stored "us" with the table's spelling
  // "US".
  region.picks[us](s);
  EXPECT_EQ(s.region, "US");

  // A code that matches no row stands in for its own name, so "xx" shows as "xx (xx)" and an empty
  // code as " ()". The last row is "ÉN" in UTF-8: bytes outside ASCII are compared as they are.
  const struct {
    const char* stored;
    const char* button;
    int selected;
  } cases[] = {
      {"xx", "xx (xx)", 0},
      {"", " ()", 0},
      {"EN-gb", "English (UK) (EN-gb)", 1},
      {"en", "English (US) (en)", 1},
      {"en-GB ", "en-GB  (en-GB )", 0},  // lengths must agree
      {"\xC3\x89N", "\xC3\x89N (\xC3\x89N)", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    const auto d = std::get<Dropdown>(code_dropdown(youtube_languages(), c.stored, settings_set_language));
    EXPECT_EQ(d.button_label, c.button);
    // Counting, and not just looking for one, shows that a match is on the whole code: "en"
    // selects a single row and not "en-GB" as well.
    EXPECT_EQ(std::count_if(d.entries.begin(), d.entries.end(), [](const auto& e) { return e.selected; }), c.selected);
  }
}

TEST(SettingsControls, TheCodeTablesHoldTheirRowsInOrder) {
  EXPECT_EQ(regions().size(), 56u);
  EXPECT_EQ(youtube_languages().size(), 81u);
  // 82 is the 81 YouTube languages plus "original" in front, which shifts the first language to
  // index 1. ASSERT protects the indexing below.
  ASSERT_EQ(caption_languages().size(), 82u);
  EXPECT_EQ(caption_languages()[0].code, "original");
  EXPECT_EQ(caption_languages()[0].name, "Original language");
  EXPECT_EQ(caption_languages()[1].code, youtube_languages()[0].code);
  // The first and last codes pin the ends of the tables, so a row added there has to update these
  // lines along with the counts.
  EXPECT_EQ(regions().front().code, "AE");
  EXPECT_EQ(regions().back().code, "ZA");
  EXPECT_EQ(youtube_languages().back().code, "zu");
}

TEST(SettingsControls, TheAppLanguagesShowTheirOwnNamesInEveryLanguage) {
  // Makes Japanese the interface language for the length of the test, so a name that went through
  // translation would show up in the list below.
  ScopedSettings settings([] {
    Settings s = default_settings();
    s.app_language = AppLanguage::Ja;
    return s;
  }());
  // The selection comes from the argument, Turkish, and not from the Japanese of the current
  // settings.
  const auto d = std::get<Dropdown>(app_language_dropdown(AppLanguage::Tr, settings_set_app_language));
  EXPECT_EQ(d.width, 280);
  EXPECT_EQ(d.button_label, "Türkçe");
  EXPECT_EQ(labels(d.entries),
            (std::vector<std::string>{"English", "Azərbaycanca", "Deutsch", "Français", "Türkçe*", "Русский",
                                      "Українська", "Қазақша", "日本語", "简体中文", "繁體中文"}));
  Settings s;
  // Index 2 is "Deutsch" in the order listed above.
  d.picks[2](s);
  EXPECT_EQ(s.app_language, AppLanguage::De);
}

// ---------------------------------------------------------------------------------------------
// The dropdowns' open and close rules

TEST(SettingsDropdownState, OpensClosesAndGuardsAgainstTheClickOfTheClosingPress) {
  // Time moves only through advance, so the test doesn't sleep and its intervals are exact. The
  // state reads this same clock, which is therefore declared first and outlives it.
  ManualClock clock;
  DropdownState d(clock);
  // The first click opens (the page starts with a dismissal in the past).
  d.toggle("q");
  EXPECT_TRUE(d.is_open("q"));
  // Clicking the open dropdown's button: the press dismisses, the click finds the guard.
  d.dismiss();
  // 80 ms stands for the gap between the press and its click, well within the guard. Without the
  // guard the click would reopen the list that its own press had just closed.
  clock.advance(std::chrono::milliseconds(80));
  d.toggle("q");
  EXPECT_FALSE(d.open());
  // More than 300 ms after the press, a click opens again.
  clock.advance(std::chrono::milliseconds(301));
  // 381 ms have now passed since the dismissal: the 80 from before plus 301. The swallowed click
  // didn't start the guard again.
  d.toggle("q");
  EXPECT_TRUE(d.is_open("q"));
  // With one open, one click on another only closes it; a second opens the other.
  d.dismiss();
  // The guard applies to whichever button is clicked, not just to the one whose list was
  // dismissed; no time has passed here, so "speed" stays closed.
  d.toggle("speed");
  EXPECT_FALSE(d.open());
  clock.advance(std::chrono::milliseconds(400));
  d.toggle("speed");
  EXPECT_TRUE(d.is_open("speed"));
  // Its own button without a dismissal (the keyboard) closes it too; a pick closes it.
  d.toggle("speed");
  EXPECT_FALSE(d.open());
  // Opens at once, with no step of the clock: closing through toggle starts no guard, only a
  // dismissal does.
  d.toggle("speed");
  d.close();
  EXPECT_FALSE(d.open());
  // Exactly 300 ms after a dismissal the guard is over.
  d.dismiss();
  // Using the constant keeps the boundary exact: the guard covers times shorter than kReopenGuard,
  // and at that value a click already opens.
  clock.advance(kReopenGuard);
  d.toggle("q");
  EXPECT_TRUE(d.is_open("q"));
}

TEST(SettingsDropdownState, TheListHeightFollowsTheWindowWithinItsBounds) {
  // Only this height falls between the bounds; 100 and 0 are raised to the minimum of 120, and
  // 1000 is cut to the maximum of 340.
  EXPECT_EQ(dropdown_list_max_height(400), 152);
  EXPECT_EQ(dropdown_list_max_height(100), 120);
  EXPECT_EQ(dropdown_list_max_height(1000), 340);
  EXPECT_EQ(dropdown_list_max_height(0), 120);
}

// ---------------------------------------------------------------------------------------------
// The sections' rows

std::vector<std::string> ids(const std::vector<Row>& rows) {
  // Keeps the order of the rows, so comparing the result checks their sequence as well as their
  // presence.
  std::vector<std::string> out;
  for (const Row& r : rows) out.push_back(r.id);
  return out;
}

TEST(SettingsSections, ThePlayerSectionShowsTheBackgroundRowsOrTheEdgeRow) {
  Settings s = default_settings();
  const std::vector<std::string> with_background = {
      "theater-mode", "q",      "codec",  "speed",       "rsp",     "autoplay", "resume",   "loop",
      "ao",           "hw",     "cc",     "dd-cap",      "capsize", "capfont",  "capcolor", "capop",
      "capbg",        "capbgc", "capbgo", "cap-preview", "hide",    "sbprev",   "step",     "external"};
  // The second member of the input is the search text; empty means that no row is filtered out.
  EXPECT_EQ(ids(player_rows({s, ""})), with_background);
  s.caption_background = false;
  auto rows = ids(player_rows({s, ""}));
  // 24 rows lose "capbgc" and "capbgo" and gain "capedge", which makes 23. The new row follows
  // "capbg" at index 16, so it lands at 17.
  EXPECT_EQ(rows.size(), 23u);
  EXPECT_EQ(rows[17], "capedge");
  EXPECT_EQ(std::count(rows.begin(), rows.end(), "capbgc"), 0);
}

TEST(SettingsSections, AFreshRecordShowsThePlayerDefaults) {
  const Settings s = default_settings();
  const auto rows = player_rows({s, ""});
  // The explicit return type keeps the result a reference into rows; a deduced one would copy the
  // whole row on every lookup.
  auto row = [&](std::string_view id) -> const Row& {
    return *std::find_if(rows.begin(), rows.end(), [id](const Row& r) { return r.id == id; });
  };
  // std::get also checks the kind of control: it throws if the row holds something other than a
  // switch.
  auto on = [&](std::string_view id) { return std::get<Toggle>(row(id).control).on; };
  auto shown = [&](std::string_view id) { return std::get<Dropdown>(row(id).control).button_label; };
  EXPECT_FALSE(on("theater-mode"));
  EXPECT_EQ(shown("q"), "1080p");
  EXPECT_EQ(labels(std::get<Segments>(row("codec").control).entries),
            (std::vector<std::string>{"VP9*", "AV1", "H.264"}));
  EXPECT_EQ(shown("speed"), "1x");
  EXPECT_TRUE(on("rsp") && on("autoplay") && on("resume") && on("hw") && on("capbg") && on("sbprev"));
  EXPECT_FALSE(on("loop") || on("ao") || on("cc"));
  EXPECT_EQ(shown("dd-cap"), "English (US) (en)");
  EXPECT_EQ(shown("capsize"), "Medium");
  EXPECT_EQ(shown("capfont"), "Sans-serif");
  EXPECT_EQ(shown("capcolor"), "White");
  EXPECT_EQ(shown("capop"), "100%");
  EXPECT_EQ(shown("capbgc"), "Black");
  EXPECT_EQ(shown("capbgo"), "75%");
  EXPECT_EQ(shown("hide"), "2.5s");
  EXPECT_EQ(shown("step"), "5s");
  EXPECT_EQ(
      row("external").description,
      "Leave empty to use VLC or mpv when installed, or your default player. Or enter the path to another player");

  // Only the first two members are given, so the installed player is left at its default, as in
  // the calls above.
  SectionInput with_vlc{s, ""};
  with_vlc.installed_player = "VLC";
  // The row for the external player is the last of the section, hence back().
  EXPECT_EQ(player_rows(with_vlc).back().description,
            "Leave empty to use VLC, which is installed. Or enter the path to another player");
}

TEST(SettingsSections, TheCaptionPreviewFollowsTheStyle) {
  Settings s = default_settings();
  const struct {
    // All four pairs fit a factor of 0.45, for example 40 * 0.45 = 18 and 30 * 0.45 = 13.5.
    // EXPECT_DOUBLE_EQ allows for the rounding, since 0.45 has no exact binary form.
    uint32_t size;
    double px;
  } sizes[] = {{40, 18}, {30, 13.5}, {52, 23.4}, {64, 28.8}};
  for (const auto& c : sizes) {
    s.caption_size = c.size;
    EXPECT_DOUBLE_EQ(caption_look(s).pixel_size, c.px);
  }
  const struct {
    // "fancy" is no known font and gets the same family as "sans", so an unexpected value in the
    // settings still gives a usable preview.
    const char* font;
    const char* family;
  } fonts[] = {{"sans", "Segoe UI"},
               {"serif", "Georgia"},
               {"casual", "Comic Sans MS"},
               {"mono", "Consolas"},
               {"fancy", "Segoe UI"}};
  for (const auto& c : fonts) {
    s.caption_font = c.font;
    EXPECT_EQ(caption_look(s).font_family, c.family);
  }
  // Stored opacities are percentages and the look's are fractions: 75 becomes 0.75, and values
  // above 100, such as 250 and 140, are capped at 1.
  s.caption_opacity = 250;
  s.caption_bg_opacity = 140;
  EXPECT_EQ(caption_look(s).opacity, 1);
  EXPECT_EQ(caption_look(s).background_opacity, 1);
  s.caption_bg_opacity = 75;
  EXPECT_EQ(caption_look(s).background, 0x000000u);
  EXPECT_EQ(caption_look(s).background_opacity, 0.75);
  s.caption_background = false;
  EXPECT_FALSE(caption_look(s).background);
}

TEST(SettingsSections, TheTweaksShowTheShortsLayoutOptionsOnlyWithThatLayout) {
  Settings s = default_settings();
  // Seven rows without the layout. Turning it on below inserts three directly after "shyt", at
  // indexes 3 to 5, and makes ten.
  EXPECT_EQ(ids(tweaks_rows({s, ""})), (std::vector<std::string>{"sha", "shp", "shyt", "rq", "dcf", "efe", "shade"}));
  const auto fresh = tweaks_rows({s, ""});
  EXPECT_EQ(labels(std::get<Segments>(fresh.back().control).entries),
            (std::vector<std::string>{"Subtle", "Default*", "Strong"}));
  s.shorts_yt_layout = true;
  s.shorts_show_dislike = false;
  const auto rows = tweaks_rows({s, ""});
  EXPECT_EQ(ids(rows),
            (std::vector<std::string>{"sha", "shp", "shyt", "shen", "shsub", "shdis", "rq", "dcf", "efe", "shade"}));
  // Index 3 is "shen", still on by default, and index 5 is "shdis", switched off above; the two
  // differ, so each switch must read its own field.
  EXPECT_TRUE(std::get<Toggle>(rows[3].control).on);
  EXPECT_FALSE(std::get<Toggle>(rows[5].control).on);
  // "medium" is none of the three choices, so no segment is marked, not even the default one.
  s.controls_shade = "medium";
  EXPECT_EQ(labels(std::get<Segments>(tweaks_rows({s, ""}).back().control).entries),
            (std::vector<std::string>{"Subtle", "Default", "Strong"}));
}

TEST(SettingsSections, TheGeneralSectionShowsTheAccountsAndTheAccent) {
  Settings s = default_settings();
  s.accent = 0x123456;  // no preset
  SectionInput in{s, ""};
  auto rows = general_rows(in);
  EXPECT_EQ(ids(rows),
            (std::vector<std::string>{"acct-in", "web-in", "app-language", "theme", "accent", "start", "scale", "sbar",
                                      "density", "radius", "cols", "hovp", "dd-region", "dd-lang"}));
  // Index 4 is the "accent" row. A color outside the presets must leave each swatch unselected and
  // not pick the nearest.
  for (const Swatch& w : std::get<Swatches>(rows[4].control).swatches) EXPECT_FALSE(w.selected) << w.name;
  EXPECT_EQ(rows[0].description, "Personal recommendations, subscriptions, likes and history");

  // An account name turns the matching sign-in row into its sign-out row at the same index, with
  // the name in its description.
  in.device_account = "Ada's channel";
  in.browser_account = "Ada";
  // The input refers to this record and doesn't copy it: the new accent shows up in the next call
  // without rebuilding the input. The record therefore has to outlive the input.
  s.accent = 0x00BFA5;
  rows = general_rows(in);
  EXPECT_EQ(rows[0].id, "acct-out");
  EXPECT_EQ(rows[0].description, "Ada's channel");
  EXPECT_EQ(rows[1].id, "web-out");
  EXPECT_EQ(rows[1].description,
            "Connected as Ada. Videos you watch here show in your YouTube history and resume where you stopped on your "
            "other devices");
  const auto& swatches = std::get<Swatches>(rows[4].control).swatches;
  EXPECT_TRUE(swatches[4].selected);
  EXPECT_EQ(swatches[4].name, "Teal");
  // The account's name is matched by the search like any description.
  in.query = "ada's";
  EXPECT_EQ(ids(general_rows(in)), std::vector<std::string>{"acct-out"});
}

TEST(SettingsSections, ASearchLeavesOutTheRowsThatDoNotMatch) {
  const Settings s = default_settings();
  EXPECT_EQ(ids(general_rows({s, "theme"})), std::vector<std::string>{"theme"});
  // In the description only: the whole row shows.
  EXPECT_EQ(ids(general_rows({s, "seek bar"})), std::vector<std::string>{"accent"});
  // The matches keep the order that they have in the unfiltered section.
  EXPECT_EQ(ids(player_rows({s, "seek"})), (std::vector<std::string>{"sbprev", "step"}));
  // A search without a match gives an empty list of rows, not an error or a placeholder row.
  EXPECT_TRUE(tweaks_rows({s, "no such setting"}).empty());
}

TEST(SettingsSections, ASearchMatchesTheTextsOfTheInterfaceLanguage) {
  Settings german = default_settings();
  german.app_language = AppLanguage::De;
  // Setting the field on the local record isn't enough: translation follows the current settings,
  // so the record is installed before any rows are built.
  ScopedSettings settings(german);
  // "Theme" is "Design" in German: the English word no longer matches, the German one does.
  EXPECT_TRUE(general_rows({german, "theme"}).empty());
  // The query is built from the translation itself, so the test survives a rewording of it. It
  // goes through normalize_search_text first, since "Design" with its capital would not match the
  // lower-cased texts.
  EXPECT_EQ(ids(general_rows({german, normalize_search_text(std::string(tr("Theme")))})),
            std::vector<std::string>{"theme"});
}

}  // namespace
}  // namespace kelvarin::ui::prefs
