/*
 * Turns copies of download entries into display rows and works out how one set of shown rows
 * becomes the next. Each row carries its entry's id and revision, and rows_change compares just
 * these two, so a change of an entry that leaves its revision alone goes unnoticed there. The text
 * and colour of a row, its progress and its buttons all follow from the entry's state.
 */
#include "ui/pages/downloads/DownloadsRules.h"

#include "i18n/I18n.h"
#include "ui/kit/ErrorText.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace kelvarin::ui::downloads {

namespace {

// The id makes the element name unique per entry: "dlc-" with id 7 gives "dlc-7". The name is an
// owned string, but icon and label stay views, so callers must pass text that outlives the button,
// as the literals below do.
RowButton button(RowAction action, const char* prefix, uint64_t id, std::string_view icon, std::string_view label) {
  return RowButton{action, fmt::format("{}{}", prefix, id), icon, label};
}

}  // namespace

std::vector<RowButton> row_buttons(uint64_t id, DownloadState state) {
  switch (state) {
    case DownloadState::Queued:
    case DownloadState::Running: return {button(RowAction::Cancel, "dlc-", id, "x", "Cancel")};
    case DownloadState::Done:
      return {button(RowAction::Open, "dlo-", id, "play", "Open"),
              button(RowAction::ShowInFolder, "dlf-", id, "folder-open", ""),
              button(RowAction::DeleteFile, "dld-", id, "trash-2", ""), button(RowAction::Remove, "dlr-", id, "x", "")};
    case DownloadState::Failed:
      return {button(RowAction::Retry, "dly-", id, "rotate-cw", "Retry"),
              button(RowAction::Remove, "dlr-", id, "x", "")};
    case DownloadState::Cancelled: return {button(RowAction::Remove, "dlr-", id, "x", "")};
  }
  // Reached only by a value that is none of the enumerators, which gets no buttons.
  return {};
}

DownloadRow download_row(const Download& d) {
  DownloadRow r;
  r.id = d.id;
  r.revision = d.revision;
  r.video_id = d.video.id;
  r.title = d.video.title;
  r.thumbnail = d.video.thumbnail;
  r.subtitle = tr_fmt("{0}, format {1}", d.video.channel_name, d.format);
  r.progress_bar = is_active(d.state);
  // The finite check has to come first because clamp passes a NaN through. A NaN or infinite
  // progress draws an empty track, and 1.2 becomes 1.0.
  r.fill = std::isfinite(d.progress) ? std::clamp(static_cast<double>(d.progress), 0.0, 1.0) : 0.0;
  switch (d.state) {
    case DownloadState::Queued: r.line = std::string(tr("Queued")); break;
    // A running download may not have reported a status yet; the row then says that it is
    // starting.
    case DownloadState::Running: r.line = d.status.empty() ? std::string(tr("Starting\xE2\x80\xA6")) : d.status; break;
    case DownloadState::Done:
      r.line = tr_fmt("Saved to {0}", d.result);
      r.colour = LineColour::Saved;
      break;
    case DownloadState::Failed:
      r.line = tr_fmt("Failed: {0}", download_failure_text(d.result));
      r.colour = LineColour::Failure;
      break;
    case DownloadState::Cancelled:
      r.line = std::string(tr("Cancelled"));
      r.colour = LineColour::Muted;
      break;
  }
  r.buttons = row_buttons(d.id, d.state);
  return r;
}

std::vector<DownloadRow> download_rows(const std::vector<Download>& list) {
  std::vector<DownloadRow> rows;
  rows.reserve(list.size());
  // The list is stored oldest first, so walking it backwards puts the newest entry on top.
  for (auto it = list.rbegin(); it != list.rend(); ++it) rows.push_back(download_row(*it));
  return rows;
}

bool shows_clear(const std::vector<Download>& list) {
  return std::any_of(list.begin(), list.end(), [](const Download& d) { return is_finished(d.state); });
}

std::string saving_line(std::string_view folder, std::optional<bool> ytdlp_found) {
  std::string_view engine = !ytdlp_found   ? tr("Checking\xE2\x80\xA6")
                            : *ytdlp_found ? tr("yt-dlp (all qualities, SponsorBlock chapters)")
                                           : tr("built-in (combined 360p/720p or audio only). Install yt-dlp for more");
  return tr_fmt("Saving to {0}. Engine {1}", folder, engine);
}

RowsChange rows_change(const std::vector<DownloadRow>& shown, const std::vector<DownloadRow>& next) {
  RowsChange c;
  if (next.size() < shown.size()) {
    c.kind = RowsChange::Reset;
    return c;
  }
  // The size check above keeps this unsigned subtraction from wrapping. With shown ids 5, 4 and
  // next ids 7, 6, 5, 4, added is 2, and shown[0] is compared with next[2].
  const size_t added = next.size() - shown.size();
  for (size_t i = 0; i < shown.size(); ++i)
    if (next[added + i].id != shown[i].id) {
      c.kind = RowsChange::Reset;
      return c;
    }
  for (size_t i = 0; i < shown.size(); ++i)
    if (next[added + i].revision != shown[i].revision) c.changed.push_back(added + i);
  c.prepended = added;
  // Prepend wins when older rows changed as well, so whoever applies it must also go through
  // changed, whose indexes already count the added rows.
  c.kind = added > 0 ? RowsChange::Prepend : c.changed.empty() ? RowsChange::None : RowsChange::Update;
  return c;
}

}  // namespace kelvarin::ui::downloads
