// The settings page's plain rules: every control writes the one field of its row, which the saved
// copy keeps, the minimum segment duration is read as a number in any locale, the
// search's normalisation and matching, the choice's two forms, the dropdown's open and close rules
// over a fake clock, the code dropdowns, and the rows each section shows for a snapshot.
#include "TempDir.h"
#include "i18n/I18n.h"
#include "settings/Settings.h"
#include "settings/SettingsHolder.h"
#include "settings/SettingsJson.h"
#include "ui/pages/settings/DropdownState.h"
#include "ui/pages/settings/NamedInputs.h"
#include "ui/pages/settings/SettingsSearch.h"
#include "ui/pages/settings/SettingsSections.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <filesystem>
#include <locale>
#include <map>
#include <optional>
#include <set>

namespace kelvarin::ui::prefs {
namespace {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------------------------
// What the controls write

// A snapshot of the defaults with one field changed.
template <typename T, typename V>
Settings with(T Settings::*field, V value) {
  Settings s = default_settings();
  s.*field = value;
  return s;
}

// The edits a row's control can make: a switch's flip, every pick of a choice, a dropdown, the
// swatches or a list, and the save of a named input (with a text every input takes).
std::vector<SettingsEdit> edits_of(const Control& control) {
  if (const auto* t = std::get_if<Toggle>(&control)) return {t->flip};
  if (const auto* c = std::get_if<Segments>(&control)) return c->picks;
  if (const auto* d = std::get_if<Dropdown>(&control)) return d->picks;
  if (const auto* w = std::get_if<Swatches>(&control)) return w->picks;
  if (const auto* e = std::get_if<Entries>(&control)) return e->picks;
  std::string name;
  if (const auto* b = std::get_if<TextBox>(&control)) name = b->name;
  if (const auto* b = std::get_if<WideInput>(&control)) name = b->name;
  const NamedInputSpec* spec = find_named_input(name);
  if (!spec) return {};
  return {[spec](Settings& s) { spec->setter(s, "2.5"); }};
}

// The field each row writes. A row whose control wrote another field, more than one, or one the
// record's field list leaves out (so no change of it is heard, compared or saved) fails here, and so
// does a row that writes settings and is missing from the table.
TEST(SettingsControls, EveryControlWritesTheOneFieldOfItsRowAndTheSavedCopyKeepsIt) {
  const std::map<std::string, std::string_view> writes = {
      {"app-language", "app_language"},
      {"theme", "theme"},
      {"accent", "accent"},
      {"start", "start_page"},
      {"scale", "ui_scale"},
      {"sbar", "always_scrollbars"},
      {"density", "density"},
      {"radius", "thumb_radius"},
      {"cols", "grid_columns"},
      {"hovp", "hover_preview"},
      {"dd-region", "region"},
      {"dd-lang", "language"},
      {"theater-mode", "theater_mode"},
      {"q", "default_quality"},
      {"codec", "codec_pref"},
      {"speed", "default_speed"},
      {"rsp", "remember_speed_per_channel"},
      {"autoplay", "autoplay_next"},
      {"resume", "resume_playback"},
      {"loop", "loop_video"},
      {"ao", "audio_only"},
      {"hw", "hwdec"},
      {"cc", "captions_enabled"},
      {"dd-cap", "captions_lang"},
      {"capsize", "caption_size"},
      {"capfont", "caption_font"},
      {"capcolor", "caption_color"},
      {"capop", "caption_opacity"},
      {"capbg", "caption_background"},
      {"capbgc", "caption_bg_color"},
      {"capbgo", "caption_bg_opacity"},
      {"capedge", "caption_edge"},
      {"hide", "controls_hide_ms"},
      {"sbprev", "show_storyboard"},
      {"step", "seek_step"},
      {"external", "external_player"},
      {"bgp", "background_play"},
      {"heat", "show_heatmap"},
      {"jump", "jump_ahead"},
      {"ebr", "enhanced_bitrate"},
      {"amb", "ambient_mode"},
      {"ann", "annotations"},
      {"orig", "original_audio"},
      {"sha", "shorts_autoadvance"},
      {"shp", "shorts_in_player"},
      {"shyt", "shorts_yt_layout"},
      {"shen", "shorts_edge_nav"},
      {"shsub", "shorts_show_subscribe"},
      {"shdis", "shorts_show_dislike"},
      {"rq", "remember_quality"},
      {"dcf", "double_click_fullscreen"},
      {"efe", "exit_fullscreen_at_end"},
      {"shade", "controls_shade"},
      {"sb", "sponsorblock"},
      {"sbn", "sb_notify"},
      {"sb_min", "sb_min_duration"},
      {"sb_server", "sponsorblock_server"},
      {"sb_user_id", "sb_user_id"},
      {"dat", "dearrow_titles"},
      {"dath", "dearrow_thumbnails"},
      {"ryd", "ryd"},
      {"hs", "hide_shorts"},
      {"hl", "hide_live"},
      {"hu", "hide_upcoming"},
      {"hc", "hide_comments"},
      {"hr", "hide_related"},
      {"hd", "hide_description"},
      {"hv", "hide_view_counts"},
      {"ha", "hide_channel_avatars"},
      {"hch", "hide_chapters"},
      {"he", "hide_explore"},
      {"hw2", "hide_watched_in_feed"},
      {"keywords", "blocked_keywords"},
      {"channels", "blocked_channels"},
      {"fs", "feed_source"},
      {"fis", "feed_include_shorts"},
      {"fil", "feed_include_live"},
      {"he2", "history_enabled"},
      {"se", "search_history_enabled"},
      {"sb2", "stream_backend"},
      {"ytdlp", "ytdlp_path"},
      {"ipv4", "ipv4_only"},
      {"proxy", "proxy"},
      {"download_dir", "download_dir"},
      {"df", "download_format"},
      {"upd-auto", "check_updates"},
  };
  const auto field_of = [&writes](const std::string& id) -> std::optional<std::string_view> {
    if (id.starts_with("sbcat-")) return "sb_actions";
    auto it = writes.find(id);
    if (it == writes.end()) return std::nullopt;
    return it->second;
  };

  test::TempDir dir;
  const fs::path file = dir / "settings.json";
  // Between them the two snapshots show every row: the caption background on and off, the Shorts
  // layout's own rows, a keyword and a channel to remove.
  Settings shown = default_settings();
  shown.blocked_keywords = {"cats"};
  shown.blocked_channels = {{"UC1", "One"}};
  Settings other = shown;
  other.caption_background = false;
  other.shorts_yt_layout = true;
  std::set<std::string> drawn;
  for (const Settings* snapshot : {&shown, &other}) {
    for (const SectionInfo& info : kSections) {
      const SectionRows rows_of = section_rows(info.section);
      ASSERT_TRUE(rows_of);
      for (const Row& row : rows_of(SectionInput{*snapshot, ""})) {
        const std::vector<SettingsEdit> edits = edits_of(row.control);
        if (edits.empty()) continue;
        SCOPED_TRACE(row.id);
        const std::optional<std::string_view> field = field_of(row.id);
        ASSERT_TRUE(field) << "a row that writes settings is missing from the table";
        drawn.insert(row.id.starts_with("sbcat-") ? "sbcat" : row.id);
        bool changed = false;
        for (const SettingsEdit& edit : edits) {
          SettingsHolder holder(*snapshot, {file, nullptr});
          ASSERT_TRUE(holder.update(edit));
          const std::vector<std::string_view> fields = changed_settings_fields(*snapshot, *holder.current());
          // A pick of what is shown changes nothing; any other edit changes that one field.
          if (fields.empty()) continue;
          changed = true;
          EXPECT_EQ(fields, std::vector<std::string_view>{*field});
          EXPECT_EQ(load_settings(file, nullptr), *holder.current());
        }
        EXPECT_TRUE(changed) << "no edit of the row changed its field";
      }
    }
  }
  EXPECT_EQ(drawn.size(), writes.size() + 1);  // every row of the table, and the categories
}

TEST(SettingsControls, OneSponsorBlockCategoryChangesAloneAndAMissingOneIsAdded) {
  Settings s = default_settings();
  s.sb_actions.erase("filler");
  const SbActionMap before = s.sb_actions;
  const std::vector<Row> rows = section_rows(Section::SponsorBlock)(SectionInput{s, ""});
  // The category rows offer their actions in the same order: skip, ask, show, off.
  const auto pick = [&rows](std::string_view id, size_t action) {
    return std::get<Dropdown>(
               std::find_if(rows.begin(), rows.end(), [id](const Row& r) { return r.id == id; })->control)
        .picks.at(action);
  };
  pick("sbcat-selfpromo", 3)(s);
  pick("sbcat-filler", 0)(s);
  SbActionMap expected = before;
  expected["selfpromo"] = "off";
  expected["filler"] = "skip";
  EXPECT_EQ(s.sb_actions, expected);
}

TEST(SettingsControls, TheDownloadFolderInputKeepsWhetherTheUserChoseIt) {
  Settings s = default_settings();
  s.download_dir_chosen = true;
  find_named_input("download_dir")->setter(s, "");
  EXPECT_EQ(s.download_dir, "");
  EXPECT_TRUE(s.download_dir_chosen);
}

// A minimum duration typed as "inf", "nan" or a negative number was stored as such: the settings
// file cannot hold infinity or not-a-number, so the value was lost at the next start.
TEST(SettingsControls, TheMinimumDurationIsAFiniteNumberOfZeroOrMore) {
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
    EXPECT_FALSE(std::signbit(v));
  }
}

// A number read through the process's locale took "1,5" for one and a half under a German locale
// (and "1.5" for 1).
TEST(SettingsControls, TheMinimumDurationIsReadTheSameInEveryLocale) {
  struct GermanDigits : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
  };
  const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new GermanDigits));
  // The C library's own locale too, where this system has a German one.
  const std::string c_locale = std::setlocale(LC_NUMERIC, nullptr);
  const bool german_c = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
  EXPECT_EQ(parse_min_duration("1.5"), 1.5);
  EXPECT_EQ(parse_min_duration("1,5"), 0);
  std::setlocale(LC_NUMERIC, c_locale.c_str());
  std::locale::global(previous);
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
  constexpr std::array<Option<std::string_view>, 3> three{{{"a", "A"}, {"b", "B"}, {"c", "C"}}};
  constexpr std::array<Option<std::string_view>, 4> four{{{"a", "A"}, {"b", "B"}, {"c", "C"}, {"d", "D"}}};
  const Control segmented = choice(three, "b", &Settings::theme);
  ASSERT_TRUE(std::holds_alternative<Segments>(segmented));
  EXPECT_EQ(labels(std::get<Segments>(segmented).entries), (std::vector<std::string>{"A", "B*", "C"}));

  const Control dropdown = choice(four, "d", &Settings::theme);
  ASSERT_TRUE(std::holds_alternative<Dropdown>(dropdown));
  EXPECT_EQ(std::get<Dropdown>(dropdown).width, 200);
  EXPECT_EQ(std::get<Dropdown>(dropdown).button_label, "D");

  // Byte for byte: "Dark" selects nothing, and an unknown value leaves the button empty.
  EXPECT_EQ(labels(std::get<Segments>(choice(kThemeChoice, "Dark", &Settings::theme)).entries),
            (std::vector<std::string>{"Dark", "Light", "System"}));
  EXPECT_EQ(std::get<Dropdown>(choice(four, "x", &Settings::theme)).button_label, "");

  // A pick writes its option, also the one already selected.
  Settings s;
  s.theme = "b";
  std::get<Segments>(segmented).picks[1](s);
  EXPECT_EQ(s.theme, "b");
  std::get<Segments>(segmented).picks[2](s);
  EXPECT_EQ(s.theme, "c");
}

TEST(SettingsControls, ASwitchWritesTheOppositeOfWhatItShowed) {
  const Control shown_off = toggle(with(&Settings::loop_video, false), &Settings::loop_video);
  Settings s;
  s.loop_video = true;  // changed elsewhere since the switch was drawn
  std::get<Toggle>(shown_off).flip(s);
  EXPECT_TRUE(s.loop_video);
}

TEST(SettingsControls, ValueDropdownsSelectExactlyAndKeepTheirOrder) {
  const auto quality = std::get<Dropdown>(
      dropdown(kQualityOptions, with(&Settings::default_quality, 1080u), &Settings::default_quality));
  EXPECT_EQ(quality.button_label, "1080p");
  EXPECT_EQ(labels(quality.entries), (std::vector<std::string>{"4K", "1440p", "1080p*", "720p", "480p", "360p"}));
  // Values in no table select nothing; floats compare exactly.
  EXPECT_EQ(
      std::get<Dropdown>(dropdown(kQualityOptions, with(&Settings::default_quality, 4320u), &Settings::default_quality))
          .button_label,
      "");
  EXPECT_EQ(std::get<Dropdown>(
                dropdown(kControlsHideDelays, with(&Settings::controls_hide_ms, 3000u), &Settings::controls_hide_ms))
                .button_label,
            "");
  EXPECT_EQ(
      std::get<Dropdown>(dropdown(kUiScaleOptions, with(&Settings::ui_scale, 1.1f), &Settings::ui_scale)).button_label,
      "110%");
  EXPECT_EQ(std::get<Dropdown>(dropdown(kUiScaleOptions, with(&Settings::ui_scale, 1.1000001f), &Settings::ui_scale))
                .button_label,
            "");
  // A pick stores the option's value.
  Settings s;
  std::get<Dropdown>(dropdown(kSpeedOptions, default_settings(), &Settings::default_speed)).picks[3](s);
  EXPECT_EQ(s.default_speed, 1.5);
}

TEST(SettingsControls, CodeDropdownsFoldOnlyAsciiCaseAndShowTheStoredSpelling) {
  const auto region = std::get<Dropdown>(code_dropdown(regions(), with(&Settings::region, "us"), &Settings::region));
  EXPECT_EQ(region.width, 280);
  EXPECT_EQ(region.button_label, "United States (us)");
  size_t us = 0;
  for (size_t i = 0; i < region.entries.size(); ++i)
    if (region.entries[i].selected) us = i;
  EXPECT_EQ(region.entries[us].detail, "US");
  Settings s;
  region.picks[us](s);
  EXPECT_EQ(s.region, "US");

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
    const auto d = std::get<Dropdown>(
        code_dropdown(youtube_languages(), with(&Settings::language, c.stored), &Settings::language));
    EXPECT_EQ(d.button_label, c.button);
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
  ScopedSettings settings([] {
    Settings s = default_settings();
    s.app_language = AppLanguage::Ja;
    return s;
  }());
  const auto d = std::get<Dropdown>(app_language_dropdown(with(&Settings::app_language, AppLanguage::Tr)));
  EXPECT_EQ(d.width, 280);
  EXPECT_EQ(d.button_label, "Türkçe");
  EXPECT_EQ(labels(d.entries),
            (std::vector<std::string>{"English", "Azərbaycanca", "Deutsch", "Français", "Türkçe*", "Русский",
                                      "Українська", "Қазақша", "日本語", "简体中文", "繁體中文"}));
  Settings s;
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
