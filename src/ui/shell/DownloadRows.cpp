/*
 * Turns download entries into plain display values: counts, fractions, text, element ids and
 * button lists. Nothing here keeps state or changes an entry, so each result is only as fresh as
 * the list passed in. For the button, download_queue_summary() reduces the list to a count and a
 * mean, and downloads_button() turns those into what is drawn. For the rows, popover_entries()
 * picks the entries, and the status, fill and action functions then work from one entry's state or
 * progress.
 */
#include "ui/shell/DownloadRows.h"

#include "core/Text.h"
#include "i18n/I18n.h"
#include "ui/kit/ErrorText.h"

#include <algorithm>
#include <cmath>

namespace kelvarin::shell {

namespace {

bool is_active(DownloadState s) { return s == DownloadState::Queued || s == DownloadState::Running; }

// Replaces NaN and infinity with 0, so one bad progress value cannot spoil a sum or a rounding.
// Finite values pass unchanged, even outside 0 to 1; limiting the range is left to the callers.
double fraction_or_zero(double v) { return std::isfinite(v) ? v : 0.0; }

}  // namespace

QueueSummary download_queue_summary(const std::vector<DownloadEntry>& list) {
  QueueSummary out;
  double sum = 0;
  for (const auto& d : list) {
    if (!is_active(d.state)) continue;
    ++out.count;
    // Queued entries count too and pull the mean down: one running at 0.5 and one queued at 0 give
    // 0.25.
    sum += fraction_or_zero(d.progress);
  }
  if (out.count > 0) out.mean_progress = sum / static_cast<double>(out.count);
  return out;
}

DownloadsButton downloads_button(const QueueSummary& summary) {
  DownloadsButton b;
  if (summary.count == 0) return b;
  b.active = true;
  b.count = summary.count;
  b.fill = std::min(1.0, std::max(0.04, fraction_or_zero(summary.mean_progress)));
  b.badge_key = "dl-badge-" + std::to_string(summary.count);
  return b;
}

// The pointers refer to elements of the caller's vector, so they hold only while that vector lives
// and is not reallocated.
std::vector<const DownloadEntry*> active_downloads(const std::vector<DownloadEntry>& downloads) {
  std::vector<const DownloadEntry*> out;
  for (const auto& d : downloads)
    if (d.state == DownloadState::Queued || d.state == DownloadState::Running) out.push_back(&d);
  return out;
}

std::vector<DownloadEntry> popover_entries(const std::vector<DownloadEntry>& list) {
  std::vector<DownloadEntry> out;
  // The list is oldest first, so walking it backwards yields the newest first and the limit drops
  // the oldest.
  for (auto it = list.rbegin(); it != list.rend() && out.size() < kPopoverRows; ++it) out.push_back(*it);
  return out;
}

bool any_finished(const std::vector<DownloadEntry>& list) {
  return std::any_of(list.begin(), list.end(), [](const DownloadEntry& d) { return is_finished(d.state); });
}

std::string download_label(const DownloadEntry& d) { return d.title.empty() ? d.video_id : d.title; }

// With progress 0.454 and status "x at 3 MB/s at y" the result is "45%, 3 MB/s". Without a second
// "at", the rest of the line is kept.
std::string running_status(double progress, std::string_view status) {
  std::string out = std::to_string(static_cast<long long>(std::llround(fraction_or_zero(progress) * 100))) + "%";
  const size_t at = status.find("at");
  if (at == std::string_view::npos) return out;
  std::string_view rest = status.substr(at + 2);
  rest = trim_ascii(rest.substr(0, rest.find("at")));
  out += ", ";
  out += rest;
  return out;
}

DownloadStatusLine download_status_line(const DownloadEntry& d, std::optional<uint64_t> done_file_size) {
  switch (d.state) {
    case DownloadState::Queued: return {std::string(tr("Waiting…")), false, true};
    case DownloadState::Running: return {running_status(d.progress, d.status), false, true};
    case DownloadState::Done:
      // No size means the file's metadata could not be read. Otherwise megabytes are decimal:
      // 12,345,678 bytes show as 12.3 MB.
      if (!done_file_size) return {std::string(tr("File missing")), false, false};
      return {
          tr_fmt("{0} MB, {1}", fmt::format("{:.1f}", static_cast<double>(*done_file_size) / 1'000'000.0), d.format),
          false, false};
    case DownloadState::Failed: return {tr_fmt("Failed: {0}", ui::download_failure_text(d.result)), true, false};
    case DownloadState::Cancelled: return {std::string(tr("Cancelled")), false, false};
  }
  return {};
}

double row_progress_fill(double progress) { return std::min(1.0, std::max(0.02, fraction_or_zero(progress))); }

std::vector<DownloadAction> download_actions(DownloadState s) {
  switch (s) {
    case DownloadState::Queued:
    case DownloadState::Running: return {DownloadAction::Cancel};
    case DownloadState::Done: return {DownloadAction::ShowInFolder, DownloadAction::DeleteFile, DownloadAction::Remove};
    case DownloadState::Failed:
    case DownloadState::Cancelled: return {DownloadAction::Remove};
  }
  return {};
}

// Cancel and Remove share the icon "x", so the prefix is what tells their buttons apart.
std::string_view download_action_prefix(DownloadAction a) {
  switch (a) {
    case DownloadAction::Cancel: return "dlp-c-";
    case DownloadAction::ShowInFolder: return "dlp-f-";
    case DownloadAction::DeleteFile: return "dlp-d-";
    case DownloadAction::Remove: return "dlp-r-";
  }
  return "";
}

std::string_view download_action_icon(DownloadAction a) {
  switch (a) {
    case DownloadAction::Cancel: return "x";
    case DownloadAction::ShowInFolder: return "folder-open";
    case DownloadAction::DeleteFile: return "trash-2";
    case DownloadAction::Remove: return "x";
  }
  return "";
}

std::string_view download_action_label(DownloadAction a) {
  switch (a) {
    case DownloadAction::Cancel: return "Cancel";
    case DownloadAction::ShowInFolder: return tr("Show in folder");
    case DownloadAction::DeleteFile: return tr("Delete file");
    case DownloadAction::Remove: return tr("Remove from list");
  }
  return "";
}

}  // namespace kelvarin::shell
