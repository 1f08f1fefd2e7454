#pragma once
// The download list: every download started in this run and the finished ones restored from earlier
// runs, oldest first. Starting a download appends an entry; its worker moves it through its states
// and writes its progress; the downloads page, the shell's pop-over and the top bar read copies.
//
// Every entry carries a revision that moves on each change of the entry, and the list one that moves
// on every change at all, so a view that keeps what it drew last redraws only the entries that
// changed. Observers hear each change after it was made.
//
// Thread safety: every method may be called from any thread. One mutex guards the entries; it is
// held only to copy the list or change one entry (or to remove finished ones), never across file,
// store or network work, and observers are called after it was released, on the changing thread.
// The cancel flag of an entry is an atomic shared with the entry's worker, read without the lock.

#include "core/Observers.h"
#include "model/Items.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace kelvarin {

enum class DownloadState : uint8_t { Queued, Running, Done, Failed, Cancelled };

// Queued or Running.
constexpr bool is_active(DownloadState s) { return s == DownloadState::Queued || s == DownloadState::Running; }
// Done, Failed or Cancelled.
constexpr bool is_finished(DownloadState s) { return !is_active(s); }

struct Download {
  uint64_t id = 0;  // from 1, never reused within a run, never stored
  VideoItem video;
  std::string format;  // "best", "audio", "single" or a height such as "1080"
  DownloadState state = DownloadState::Queued;
  std::string result;                         // Done: the saved file's path; Failed: the message shown; otherwise empty
  float progress = 0;                         // 0 to 1
  std::string status;                         // the worker's one-line progress text while Running
  std::shared_ptr<std::atomic<bool>> cancel;  // shared with the worker and every copy
  uint64_t revision = 0;                      // moves on every change of this entry
};

// A finished download as the history keeps it: a Done entry has a path, a Failed one an error.
struct SavedDownload {
  VideoItem video;
  std::string format;
  std::optional<std::string> path;
  std::optional<std::string> error;

  bool operator==(const SavedDownload&) const = default;
};

// The active entries: how many, and the mean of their progress; (0, 0) with none.
struct DownloadSummary {
  size_t active = 0;
  float mean_progress = 0;
};

// What observers hear: the list's revision after the change.
struct DownloadListChange {
  uint64_t revision = 0;
};

class DownloadList {
 public:
  // A new Queued entry at the end; returns its id.
  uint64_t add(VideoItem video, std::string format);
  // Appends each saved download as Done (with its path) or Failed (with its error, or an empty
  // text), progress 1, in the given order.
  void restore(const std::vector<SavedDownload>& saved);

  std::vector<Download> snapshot() const;
  std::optional<Download> find(uint64_t id) const;
  uint64_t revision() const;

  // The worker's writes; each finds the entry by id and does nothing when it is not there.
  // Queued to Running; false when the entry is gone or no longer Queued (cancelled while waiting).
  bool start(uint64_t id);
  void report(uint64_t id, float progress, std::string status);
  // Ends an active entry: Done with the path (progress 1), Failed with the message, or Cancelled.
  // A finished entry stays as it was.
  void finish(uint64_t id, DownloadState state, std::string result = {});

  // Raises the entry's cancel flag. A Queued entry becomes Cancelled at once (its turn never
  // comes); a Running one when its worker has stopped; a finished one does not change.
  void cancel(uint64_t id);
  // Raises the cancel flag of every active entry (the program ends).
  void cancel_all();
  // Keeps only the active entries, in their order; true when any entry went.
  bool clear_finished();
  // Removes the entry when it is finished; true when it went.
  bool remove(uint64_t id);

  DownloadSummary summary() const;
  size_t running() const;
  bool any_active() const;

  Observers<DownloadListChange>::Subscription observe(Observers<DownloadListChange>::Callback observer);

 private:
  Download* entry(uint64_t id);  // with m_mutex held
  void changed(Download& d);     // with m_mutex held: both revisions move
  void notify();                 // without m_mutex

  mutable std::mutex m_mutex;
  std::vector<Download> m_entries;
  uint64_t m_next_id = 0;
  uint64_t m_revision = 0;
  Observers<DownloadListChange> m_observers;
};

}  // namespace kelvarin
