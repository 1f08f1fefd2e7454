#pragma once
// The settings sections about the user's data and the outside tools: Subscriptions (how the feed is
// fetched), Privacy (recording and clearing the histories), Downloads (folder, default format, yt-dlp
// and FFmpeg with their fetches' progress) and Import / export (the store's counts, importing files
// and exporting the backup or the subscription list).
//
// Like the other sections they are plain functions of the page's inputs (SettingsSections.h); their
// buttons call the page's actions, which run the store and file work on the worker.
//
// Thread safety: pure functions of their input.

#include "ui/pages/settings/SettingsRows.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kelvarin::ui::prefs {

struct SectionInput;

// What the Import / export section counts: followed channels, watch history entries, playlists (the
// two built-in ones included), and where the data folder is.
struct DataCounts {
  uint64_t subscriptions = 0;
  uint64_t history = 0;
  uint64_t playlists = 0;
  std::string data_dir;  // as shown

  bool operator==(const DataCounts&) const = default;
};

// The counts line above the Import / export rows.
std::string data_counts_line(const DataCounts& counts);

// The look of a tool fetch's progress cell: none while no fetch runs (-1), "Downloading… n%" with its
// share of the bar while the file downloads (anything above 100 shows as 100), "Unpacking…" with a
// full bar while the archive is unpacked (1000).
std::optional<Progress> tool_progress(int32_t cell);

// What the export rows write.
enum class ExportKind : uint8_t { Backup, Subscriptions };

struct ExportRow {
  std::string_view id;
  std::string_view label;  // English
  std::string_view description;
  std::string_view file_name;  // suggested in the save dialog
  ExportKind kind;
};
inline constexpr ExportRow kExportRows[] = {
    {"exp-all", "Export full backup", "", "kelvarin-backup.json", ExportKind::Backup},
    {"exp-np", "Export subscriptions (NewPipe JSON)", "", "subscriptions.json", ExportKind::Subscriptions},
    {"exp-csv", "Export subscriptions (YouTube CSV)", "", "subscriptions.csv", ExportKind::Subscriptions},
    {"exp-opml", "Export subscriptions (OPML)", "For RSS readers", "subscriptions.opml", ExportKind::Subscriptions},
};

std::vector<Row> feed_rows(const SectionInput& in);
std::vector<Row> privacy_rows(const SectionInput& in);
std::vector<Row> downloads_rows(const SectionInput& in);
std::vector<Row> data_rows(const SectionInput& in);

}  // namespace kelvarin::ui::prefs
