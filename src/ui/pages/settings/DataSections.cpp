/*
 * Turns the settings, the tools' state and the store's counts into rows for four settings
 * sections. Each section function fills a RowList made with the search query and returns what it
 * took in, and the buttons carry callbacks from the page's actions, or empty ones when the page
 * gives none. The two tool rows share tool_control and tool_row_id, which both rest on
 * tool_progress, so a running fetch changes control and id together. Nothing is kept between
 * calls: a change shows once the page builds its rows again.
 */
#include "ui/pages/settings/DataSections.h"

#include "i18n/I18n.h"
#include "settings/Settings.h"
#include "ui/pages/settings/SettingsSections.h"

#include <algorithm>
#include <array>

namespace kelvarin::ui::prefs {

namespace {

// The first text of an option is the value kept in the setting, the second its label. Changing a
// value would leave settings already saved without a matching option.
inline constexpr std::array<Option<std::string_view>, 2> kFeedSourceChoice{{{"full", "Full"}, {"rss", "RSS"}}};

inline constexpr std::array<Option<std::string_view>, 5> kDownloadFormats{{
    {"1080", "1080p (recommended)"},
    {"best", "Best available (up to 4K, large files)"},
    {"720", "Up to 720p"},
    {"480", "Up to 480p"},
    {"audio", "Audio only"},
}};

// The sizes the fetch buttons name; not measured.
constexpr std::string_view kYtdlpSize = "24 MB";
constexpr std::string_view kFfmpegSize = "91 MB";

// A tool's control: its fetch's progress while one runs, else the fetch button while the tool is
// missing, else nothing.
Control tool_control(int32_t cell, bool missing, std::string_view label_template, std::string_view size,
                     const std::function<void()>& get) {
  // A running fetch comes before the missing test, because the tool is usually still missing while
  // it is being fetched. With the tool missing, a cell of 42 gives the bar and -1 the button.
  if (auto progress = tool_progress(cell)) return *progress;
  if (missing) return button("download", tr_fmt(label_template, size), get);
  return NoControl{};
}

// Tests the same cases in the same order as tool_control, so the id changes with the kind of
// control: for "ytdlp", a cell of 42 gives "ytdlp-prog", -1 gives "get-ytdlp" while it is missing
// and "ytdlp-row" once it is there. Keep the two in step.
std::string tool_row_id(int32_t cell, bool missing, std::string_view name) {
  if (tool_progress(cell)) return std::string(name) + "-prog";
  if (missing) return "get-" + std::string(name);
  return std::string(name) + "-row";
}

}  // namespace

std::string data_counts_line(const DataCounts& c) {
  return tr_fmt("{0} subscriptions, {1} history entries, {2} playlists, stored in {3}", c.subscriptions, c.history,
                c.playlists, c.data_dir);
}

std::optional<Progress> tool_progress(int32_t cell) {
  // Any negative cell means that no fetch runs, and callers take the empty result as that answer.
  if (cell < 0) return std::nullopt;
  // Has to come before the cap below, which would turn 1000 into an ordinary 100%.
  if (cell == 1000) return Progress{std::string(tr("Unpacking…")), 1.0};
  // The text and the bar use the same capped number: 42 gives "42%" and 0.42, while 130 gives
  // "100%" and 1.0.
  const int32_t percent = std::min<int32_t>(cell, 100);
  return Progress{tr_fmt("Downloading… {0}%", percent), percent / 100.0};
}

std::vector<Row> feed_rows(const SectionInput& in) {
  const Settings& s = in.settings;
  RowList rows(in.query);
  rows.add_tr("fs", "Feed source", "", choice(kFeedSourceChoice, s, &Settings::feed_source));
  rows.add_tr("fis", "Include Shorts in feed", "Extra request per channel", toggle(s, &Settings::feed_include_shorts));
  rows.add_tr("fil", "Include live streams in feed", "", toggle(s, &Settings::feed_include_live));
  return rows.take();
}

std::vector<Row> privacy_rows(const SectionInput& in) {
  const Settings& s = in.settings;
  const SectionActions no_actions;
  // Falls back to the local empty actions, so the callbacks below can be read without a null
  // check.
  const SectionActions& act = in.actions ? *in.actions : no_actions;
  RowList rows(in.query);
  rows.add_tr("he2", "Save watch history",
              "Kept on this computer, and in your YouTube history when connected in General",
              toggle(s, &Settings::history_enabled));
  rows.add_tr("se", "Save search history", "", toggle(s, &Settings::search_history_enabled));
  rows.add_tr("csh", "Clear search history", "", button("trash-2", "Clear", act.clear_search_history));
  rows.add_tr("cwh", "Clear watch history", "", button("trash-2", "Clear", act.clear_watch_history));
  return rows.take();
}

std::vector<Row> downloads_rows(const SectionInput& in) {
  const Settings& s = in.settings;
  const SectionActions no_actions;
  const SectionActions& act = in.actions ? *in.actions : no_actions;
  RowList rows(in.query);
  rows.add_tr("download_dir", "Download folder", "", TextBox{"download_dir", 360});
  Control format = choice(kDownloadFormats, s, &Settings::download_format);
  // Control can hold several kinds, so the width is set only if `choice` made a Dropdown.
  if (auto* d = std::get_if<Dropdown>(&format)) d->width = 300;  // the longest label fits
  rows.add_tr("df", "Default format", "", std::move(format));

  // Until the first detection has answered, yt-dlp shows as missing and FFmpeg as neither.
  const std::optional<std::string> version = in.tools ? in.tools->ytdlp_version() : std::nullopt;
  // Without tools there is no version either, so the row then offers the fetch.
  const bool ytdlp_missing = !version;
  rows.add(tool_row_id(in.ytdlp_fetch, ytdlp_missing, "ytdlp"), "yt-dlp",
           version ? tr_fmt("Installed ({0}). Downloads in every quality, with SponsorBlock chapters", *version)
                   : std::string(tr("Needed for downloads above 360p. Kelvarin can fetch it for you")),
           tool_control(in.ytdlp_fetch, ytdlp_missing, "Get yt-dlp ({0})", kYtdlpSize, act.get_ytdlp));

  // Checking stands in when there are no tools. It is not Absent, so no fetch button is offered
  // before the answer is known.
  const auto ffmpeg = in.tools ? in.tools->ffmpeg() : ToolDetection::Presence::Checking;
  const bool ffmpeg_missing = ffmpeg == ToolDetection::Presence::Absent;
  // Stays empty while the detection is still checking, which leaves the row without a description.
  std::string ffmpeg_text;
  if (ffmpeg == ToolDetection::Presence::Absent)
    ffmpeg_text = tr("Needed to join video and audio above 360p. Kelvarin can fetch it for you");
  else if (ffmpeg == ToolDetection::Presence::Present)
    ffmpeg_text = tr("Installed. Joins the video and audio of downloads above 360p");
  rows.add(tool_row_id(in.ffmpeg_fetch, ffmpeg_missing, "ffmpeg"), "FFmpeg", std::move(ffmpeg_text),
           tool_control(in.ffmpeg_fetch, ffmpeg_missing, "Get FFmpeg ({0})", kFfmpegSize, act.get_ffmpeg));
  return rows.take();
}

std::vector<Row> data_rows(const SectionInput& in) {
  const SectionActions no_actions;
  const SectionActions& act = in.actions ? *in.actions : no_actions;
  RowList rows(in.query);
  // The counts line stands whatever the search (beside the rows it found).
  if (in.counts) rows.add_always("data-counts", "", data_counts_line(*in.counts), NoControl{});
  // While files import, more can be chosen: they are imported after them.
  Control import = button("upload", "Choose file…", act.import_files);
  // The single button gives way to a progress control with two buttons of its own. The one for
  // more files calls the same import_files action, and the other asks the running import to stop.
  if (in.importing) {
    Progress running{std::string(tr("Importing…")), -1, {}};
    running.buttons.push_back(Button{"upload", std::string(tr("Choose file…")), act.import_files, "imp-more"});
    running.buttons.push_back(Button{"", std::string(tr("Cancel")), act.cancel_import, "imp-cancel"});
    import = std::move(running);
  }
  // The id follows the control: "imp" for the plain button, "imp-prog" while files import.
  rows.add_tr(in.importing ? "imp-prog" : "imp", "Import", "Takeout, NewPipe, FreeTube, OPML or Kelvarin backup",
              std::move(import));
  for (const ExportRow& r : kExportRows) {
    // The callback holds copies of the action and of the export row, since it is called on a
    // click, long after the locals here are gone. The copied row's texts point to string literals,
    // which stay valid.
    rows.add_tr(std::string(r.id), r.label, r.description,
                button("download", "Export…", [export_data = act.export_data, r] {
                  // The wrapper itself is never empty, so a missing action has to be caught here;
                  // calling an empty std::function throws.
                  if (export_data) export_data(r.kind, r.file_name);
                }));
  }
  return rows.take();
}

}  // namespace kelvarin::ui::prefs
