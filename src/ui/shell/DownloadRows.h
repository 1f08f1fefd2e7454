#pragma once
// What the top bar's downloads button and the downloads pop-over show of the download list.
//
// The list itself belongs to the downloader; these functions read a copy of it (oldest first), taken
// under the list's lock by the caller.
//
// Thread safety: pure functions.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin::shell {

enum class DownloadState { Queued, Running, Done, Failed, Cancelled };

inline bool is_finished(DownloadState s) {
  return s == DownloadState::Done || s == DownloadState::Failed || s == DownloadState::Cancelled;
}

// One download as the pop-over reads it.
struct DownloadEntry {
  uint64_t id = 0;
  std::string title;
  std::string video_id;
  std::string thumbnail;
  DownloadState state = DownloadState::Queued;
  std::string result;   // the saved file's path when Done, the error message when Failed
  std::string format;   // "single", "audio", "best" or a height
  std::string status;   // the worker's progress line
  double progress = 0;  // 0 to 1
};

// The active downloads (Queued or Running): their number and mean progress; (0, 0) for none.
struct QueueSummary {
  size_t count = 0;
  double mean_progress = 0;
};
QueueSummary download_queue_summary(const std::vector<DownloadEntry>& list);

// The downloads button: the plain icon without active downloads; otherwise the pulsing icon, a
// progress track filled to at least 4 %, and a count badge whose fade-in restarts with every count.
struct DownloadsButton {
  bool active = false;
  size_t count = 0;
  double fill = 0;        // fraction of the track, 0.04 to 1
  std::string badge_key;  // "dl-badge-" and the count
};
DownloadsButton downloads_button(const QueueSummary& summary);

// The downloads that are queued or running.
std::vector<const DownloadEntry*> active_downloads(const std::vector<DownloadEntry>& downloads);

// The pop-over: the newest 50 downloads first.
inline constexpr size_t kPopoverRows = 50;
std::vector<DownloadEntry> popover_entries(const std::vector<DownloadEntry>& list);

// Whether "Clear list" shows: any entry of the whole list is finished.
bool any_finished(const std::vector<DownloadEntry>& list);

// The row's label: the title, or the video id when the title is empty.
std::string download_label(const DownloadEntry& d);

// The row's status line. `done_file_size` is the saved file's size in bytes when its metadata could
// be read (Done rows only). The Running line is not translated.
struct DownloadStatusLine {
  std::string text;
  bool failed = false;        // drawn in the failure colour
  bool progress_bar = false;  // Queued and Running
};
DownloadStatusLine download_status_line(const DownloadEntry& d, std::optional<uint64_t> done_file_size);

// "45%" and, when the worker's line holds "at", ", " and the trimmed text from the first "at" to the
// next one (or the end).
std::string running_status(double progress, std::string_view status);

// The fill of a row's progress bar: the progress kept within 0.02..1.
double row_progress_fill(double progress);

// The row's icon buttons, in order.
enum class DownloadAction { Cancel, ShowInFolder, DeleteFile, Remove };
std::vector<DownloadAction> download_actions(DownloadState s);
// The element id prefix of each button ("dlp-c-", "dlp-f-", "dlp-d-", "dlp-r-"), its icon and its
// (not displayed) label.
std::string_view download_action_prefix(DownloadAction a);
std::string_view download_action_icon(DownloadAction a);
std::string_view download_action_label(DownloadAction a);

// The download list as the button and the pop-over use it. The downloader implements it over its
// shared list; snapshot() copies the list under its lock. The listener may be called on any thread
// whenever an entry is added, changes state or progresses; once set_listener() returns, the listener
// it replaced is no longer called.
class DownloadListPort {
 public:
  virtual ~DownloadListPort() = default;
  virtual std::vector<DownloadEntry> snapshot() = 0;
  virtual void set_listener(std::function<void()> changed) = 0;
  virtual void cancel(uint64_t id) = 0;        // raises the entry's cancel flag
  virtual void remove_entry(uint64_t id) = 0;  // a finished entry leaves the list
  virtual void delete_file(uint64_t id) = 0;   // a Done entry's file is deleted, then the entry
  virtual void clear_finished() = 0;
  virtual void open_file(const std::string& path) = 0;
};

// The list while no downloader is connected: always empty.
class EmptyDownloadList final : public DownloadListPort {
 public:
  std::vector<DownloadEntry> snapshot() override { return {}; }
  void set_listener(std::function<void()>) override {}
  void cancel(uint64_t) override {}
  void remove_entry(uint64_t) override {}
  void delete_file(uint64_t) override {}
  void clear_finished() override {}
  void open_file(const std::string&) override {}
};

}  // namespace kelvarin::shell
