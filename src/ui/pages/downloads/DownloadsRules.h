#pragma once
// What the downloads page shows of the download list, as plain rules: the rows newest first with
// their state line, colour, progress and buttons, the "Clear list" button, the folder and engine
// line, and which rows changed between two copies of the list.
//
// Thread safety: pure functions.

#include "downloads/DownloadList.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin::ui::downloads {

// The colour of a row's state line.
enum class LineColour { Secondary, Saved, Failure, Muted };

enum class RowAction { Cancel, Open, ShowInFolder, DeleteFile, Remove, Retry };

struct RowButton {
  RowAction action;
  std::string name;  // element id: "dlc-7", "dlo-7", "dlf-7", "dld-7", "dlr-7", "dly-7"
  std::string_view icon;
  std::string_view label;  // English; empty for an icon-only button
};

struct DownloadRow {
  uint64_t id = 0;
  uint64_t revision = 0;
  std::string video_id;
  std::string title;
  std::string thumbnail;
  std::string subtitle;  // "{channel}, format {format}"
  bool progress_bar = false;
  double fill = 0;  // 0..1 of the track
  std::string line;
  LineColour colour = LineColour::Secondary;
  std::vector<RowButton> buttons;
};

// One row of an entry.
DownloadRow download_row(const Download& d);
// The rows of a copy of the list (oldest first): newest first.
std::vector<DownloadRow> download_rows(const std::vector<Download>& list);

// The buttons of a state, in order: Cancel while active; Open, show in folder, delete and remove
// when Done; Retry and remove when Failed; remove alone when Cancelled.
//
// A Failed row's line says why in a sentence (download_failure_text); the error as it came stays in
// the entry and in the log.
std::vector<RowButton> row_buttons(uint64_t id, DownloadState state);

// "Clear list" shows when any entry is finished.
bool shows_clear(const std::vector<Download>& list);

// The line under the title: the folder and the engine (none while the lookup has not answered).
std::string saving_line(std::string_view folder, std::optional<bool> ytdlp_found);

// How the shown rows become the new ones.
struct RowsChange {
  enum Kind { None, Update, Prepend, Reset } kind = None;
  size_t prepended = 0;         // Prepend: new rows at the top
  std::vector<size_t> changed;  // Update and Prepend: indexes (in the new rows) whose entry changed
};
// Same entries in the same order: the rows whose revision moved; new entries on top of the same
// ones: those and the changed; anything else (removals): everything anew.
RowsChange rows_change(const std::vector<DownloadRow>& shown, const std::vector<DownloadRow>& next);

}  // namespace kelvarin::ui::downloads
