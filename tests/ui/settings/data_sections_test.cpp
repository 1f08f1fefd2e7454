// The Subscriptions, Privacy, Downloads and Import / export sections' rows for a snapshot: which
// control each row has in each tool and fetch state, the progress label and bar of every cell value,
// the counts line standing through a search, and the buttons calling the page's actions.
#include "settings/Settings.h"
#include "ui/pages/settings/DataSections.h"
#include "ui/pages/settings/SettingsSections.h"

#include <gtest/gtest.h>

namespace kelvarin::ui::prefs {
namespace {

// Builds the settings sections' rows directly from a settings value and a hand-filled input, with
// no window, and checks the returned data. The input carries what a row can depend on: the search
// text, the tool detection, the fetch cells, the counts and the actions. Rows are looked up by id,
// and the expected control is then taken out of the row's variant, so a row with the wrong kind of
// control fails its test. Buttons and picks are called as plain functions, and their effect is
// read from a call log or a settings copy.
const Row* find(const std::vector<Row>& rows, std::string_view id) {
  for (const Row& r : rows)
    if (r.id == id) return &r;
  // Callers dereference the result without a check, so a missing row crashes the test instead of
  // failing an expectation.
  return nullptr;
}

// Keeps the rows' order, so comparing the result checks the order of a section as well as its
// content.
std::vector<std::string> ids(const std::vector<Row>& rows) {
  std::vector<std::string> out;
  for (const Row& r : rows) out.push_back(r.id);
  return out;
}

TEST(DataSections, ToolProgressOfEveryCell) {
  struct Case {
    int32_t cell;
    std::optional<std::string> label;
    double fraction;
  };
  // 1000 has to be told apart before the cap at 100 applies: 250 is capped to "100%", while 1000
  // gives the unpacking label with a full bar. Negative cells give no progress at all, whichever
  // negative number they hold.
  const Case cases[] = {
      {-1, std::nullopt, 0},           {0, "Downloading… 0%", 0},       {42, "Downloading… 42%", 0.42},
      {100, "Downloading… 100%", 1.0}, {250, "Downloading… 100%", 1.0},  // above 100: shown as 100
      {1000, "Unpacking…", 1.0},       {-7, std::nullopt, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cell);
    const auto p = tool_progress(c.cell);
    ASSERT_EQ(p.has_value(), c.label.has_value());
    // The assertion above has already matched presence with the expected label, so stopping here
    // skips only cells that rightly have no progress.
    if (!p) continue;
    EXPECT_EQ(p->label, *c.label);
    EXPECT_DOUBLE_EQ(p->fraction, c.fraction);
  }
}

TEST(DataSections, ToolRowsByDetectionAndFetch) {
  const Settings s = default_settings();
  struct Case {
    const char* name;
    std::optional<ToolReport> found;  // none: no detection has answered
    int32_t ytdlp_cell, ffmpeg_cell;
    std::vector<std::string> ids;  // the section's rows
    const char* ytdlp_text;
    const char* ffmpeg_text;
  };
  // The cases below keep raw pointers into this string, so it must be declared before them and
  // stay unchanged while they are used.
  const std::string needed_ytdlp = "Needed for downloads above 360p. Kelvarin can fetch it for you";
  // A fetch cell decides the row's id and control, while the description still follows the
  // detection: with 30 and a found version the row is "ytdlp-prog" but reads "Installed
  // (2025.01.15)…". Before any answer the two tools differ: yt-dlp already has its get button,
  // FFmpeg only a plain row with an empty text.
  const Case cases[] = {
      {"before the first answer",
       std::nullopt,
       -1,
       -1,
       {"download_dir", "df", "get-ytdlp", "ffmpeg-row"},
       needed_ytdlp.c_str(),
       ""},
      {"both missing",
       ToolReport{std::nullopt, false},
       -1,
       -1,
       {"download_dir", "df", "get-ytdlp", "get-ffmpeg"},
       needed_ytdlp.c_str(),
       "Needed to join video and audio above 360p. Kelvarin can fetch it for you"},
      {"both there",
       ToolReport{"2025.01.15", true},
       -1,
       -1,
       {"download_dir", "df", "ytdlp-row", "ffmpeg-row"},
       "Installed (2025.01.15). Downloads in every quality, with SponsorBlock chapters",
       "Installed. Joins the video and audio of downloads above 360p"},
      {"fetching while found",
       ToolReport{"2025.01.15", false},
       30,
       1000,
       {"download_dir", "df", "ytdlp-prog", "ffmpeg-prog"},
       "Installed (2025.01.15). Downloads in every quality, with SponsorBlock chapters",
       "Needed to join video and audio above 360p. Kelvarin can fetch it for you"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ToolDetection tools;
    // Finishing takes what begin() returned, so the report counts as the answer to that detection.
    // Without a report the detection is left as constructed, which is the "before the first
    // answer" state.
    if (c.found) tools.finish(tools.begin(), *c.found);
    SectionInput in{s, ""};
    in.tools = &tools;
    in.ytdlp_fetch = c.ytdlp_cell;
    in.ffmpeg_fetch = c.ffmpeg_cell;
    const auto rows = downloads_rows(in);
    EXPECT_EQ(ids(rows), c.ids);
    // Must stop the test on a mismatch, because the lines below index rows 2 and 3 directly.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[2].description, c.ytdlp_text);
    EXPECT_EQ(rows[3].description, c.ffmpeg_text);
    if (rows[2].id == "get-ytdlp") {
      EXPECT_EQ(std::get<Button>(rows[2].control).label, "Get yt-dlp (24 MB)");
    }
    if (rows[3].id == "get-ffmpeg") {
      EXPECT_EQ(std::get<Button>(rows[3].control).label, "Get FFmpeg (91 MB)");
    }
    if (rows[2].id == "ytdlp-row") {
      EXPECT_TRUE(std::holds_alternative<NoControl>(rows[2].control));
    }
    if (rows[3].id == "ffmpeg-prog") {
      EXPECT_EQ(std::get<Progress>(rows[3].control).label, "Unpacking…");
    }
  }
}

TEST(DataSections, TheDefaultFormatAndTheFeedSource) {
  Settings s = default_settings();
  s.download_format = "720";
  s.feed_source = "atom";  // an imported value that is neither option
  SectionInput in{s, ""};
  const auto downloads = downloads_rows(in);
  const auto& df = std::get<Dropdown>(find(downloads, "df")->control);
  ASSERT_EQ(df.entries.size(), 5u);
  EXPECT_EQ(df.button_label, "Up to 720p");
  EXPECT_EQ(df.entries[0].label, "1080p (recommended)");
  // Picks write into the settings passed to them, so a copy takes the changes and the snapshot
  // behind the rows keeps "720" and "atom".
  Settings picked = s;
  df.picks[4](picked);
  EXPECT_EQ(picked.download_format, "audio");

  const auto feed = feed_rows(in);
  EXPECT_EQ(ids(feed), (std::vector<std::string>{"fs", "fis", "fil"}));
  const auto& fs = std::get<Segments>(find(feed, "fs")->control);
  ASSERT_EQ(fs.entries.size(), 2u);
  // An unknown stored value selects neither segment; it does not fall back to the first one.
  // Picking a segment still replaces it with a valid value.
  EXPECT_FALSE(fs.entries[0].selected);
  EXPECT_FALSE(fs.entries[1].selected);
  fs.picks[1](picked);
  EXPECT_EQ(picked.feed_source, "rss");
  EXPECT_EQ(find(feed, "fis")->description, "Extra request per channel");
  EXPECT_FALSE(std::get<Toggle>(find(feed, "fis")->control).on);
  EXPECT_TRUE(std::get<Toggle>(find(feed, "fil")->control).on);
}

TEST(DataSections, ButtonsCallTheirActionsAndASearchKeepsTheCounts) {
  const Settings s = default_settings();
  std::vector<std::string> calls;
  SectionActions act;
  act.clear_search_history = [&] { calls.push_back("csh"); };
  act.clear_watch_history = [&] { calls.push_back("cwh"); };
  act.import_files = [&] { calls.push_back("imp"); };
  act.export_data = [&](ExportKind kind, std::string_view name) {
    // Both non-backup kinds are logged as "subs", so the CSV and OPML exports are told apart here
    // by their file name only.
    calls.push_back(std::string(kind == ExportKind::Backup ? "backup " : "subs ") + std::string(name));
  };
  act.get_ytdlp = [&] { calls.push_back("ytdlp"); };
  SectionInput in{s, ""};
  in.actions = &act;
  in.counts = DataCounts{3, 12, 2, "/home/u/.local/share/kelvarin"};

  const auto privacy = privacy_rows(in);
  EXPECT_EQ(ids(privacy), (std::vector<std::string>{"he2", "se", "csh", "cwh"}));
  const auto data = data_rows(in);
  EXPECT_EQ(ids(data), (std::vector<std::string>{"data-counts", "imp", "exp-all", "exp-np", "exp-csv", "exp-opml"}));
  EXPECT_EQ(find(data, "data-counts")->description,
            "3 subscriptions, 12 history entries, 2 playlists, stored in /home/u/.local/share/kelvarin");
  EXPECT_EQ(find(data, "exp-opml")->description, "For RSS readers");
  // The log is compared as one ordered list, so these clicks must run in the order of the expected
  // entries below.
  for (const char* id : {"csh", "cwh"}) std::get<Button>(find(privacy, id)->control).click();
  for (const char* id : {"imp", "exp-all", "exp-csv", "exp-opml"}) std::get<Button>(find(data, id)->control).click();
  // The row vector is a temporary that lives until the end of this statement. Keeping the found
  // pointer for a later line would leave it dangling.
  std::get<Button>(find(downloads_rows(in), "get-ytdlp")->control).click();
  EXPECT_EQ(calls, (std::vector<std::string>{"csh", "cwh", "imp", "backup kelvarin-backup.json",
                                             "subs subscriptions.csv", "subs subscriptions.opml", "ytdlp"}));

  // While an import runs its row shows that instead of the button.
  in.importing = true;
  // A fraction of -1 stands for a running import, which has no measured share to show.
  EXPECT_EQ(std::get<Progress>(find(data_rows(in), "imp-prog")->control).fraction, -1);

  // A search keeps the counts line and the matching rows only; with no matching row, nothing
  // (regression: the counts line alone had the section listed for every search).
  SectionInput searched{s, "opml"};
  searched.counts = in.counts;
  EXPECT_EQ(ids(data_rows(searched)), (std::vector<std::string>{"data-counts", "imp", "exp-opml"}));
  SectionInput nothing{s, "zzz"};
  nothing.counts = in.counts;
  EXPECT_TRUE(data_rows(nothing).empty());
  EXPECT_TRUE(privacy_rows(nothing).empty());
  // "watch" is found in two rows here, while the search-history button and "se" drop out.
  EXPECT_EQ(ids(privacy_rows(SectionInput{s, "watch"})), (std::vector<std::string>{"he2", "cwh"}));
}

}  // namespace
}  // namespace kelvarin::ui::prefs
