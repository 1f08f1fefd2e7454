#pragma once
// What the settings page's data sections do when clicked: the store's counts read for the Import /
// export section, files imported one after another, the backup or the subscriptions exported, and
// the two histories cleared. Store and file work runs on the worker; its toasts are shown on the
// interface thread also when the page was closed meanwhile (the page's own state is then left
// alone). A failed import says why in words of its own where the cause is one the user can act on
// (the disk is full, the choice is not a file, it was cancelled).
//
// An import that replaced the settings (our own backup) runs what follows any settings change (the
// theme, the language, the player, the pages) and gives the page's named inputs the new values, so a
// later Enter in one of them cannot write an old value back.
//
// Thread safety: interface thread (the executor's); the jobs run on the worker.

#include "core/Executor.h"
#include "core/Observers.h"
#include "core/Result.h"
#include "core/ToastSink.h"
#include "core/Worker.h"
#include "import/ImportSummary.h"
#include "settings/SettingsHolder.h"
#include "store/Store.h"
#include "ui/kit/Worker.h"
#include "ui/pages/settings/DataSections.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace kelvarin::ui::prefs {

// The toast of a finished import: "Imported 1 subscription, 12 history entries, 2 playlists
// (30 videos)", each count in its catalog form.
std::string import_summary_text(const ImportSummary& summary);

// What the data sections need of the program; tests give a store file and recording fakes.
struct DataJobs {
  Store* store = nullptr;
  std::filesystem::path data_dir;
  // Interface thread: the watch positions read again from the store, or all forgotten.
  std::function<void()> reload_watch_progress;
  std::function<void()> forget_all_progress;
  // After an import replaced the settings: what follows a settings change everywhere.
  std::function<void()> settings_replaced;
  // Starts the fetch of yt-dlp or FFmpeg unless it runs (interface thread); empty: nothing fetches.
  std::function<void()> fetch_ytdlp;
  std::function<void()> fetch_ffmpeg;
  // A running fetch's progress (kToolIdle, a percentage, kToolUnpacking); empty: none runs.
  std::function<int32_t()> ytdlp_fetch_progress;
  std::function<int32_t()> ffmpeg_fetch_progress;
  // The export dialog's starting folder.
  std::function<std::filesystem::path()> export_folder;
};

class DataActions {
 public:
  // `changed` redraws the page; `inputs_replaced` gives its named inputs the current settings.
  DataActions(DataJobs jobs, Worker& worker, Executor& executor, ToastSink& toasts, SettingsHolder& settings,
              std::function<void()> changed, std::function<void()> inputs_replaced);

  const std::optional<DataCounts>& counts() const { return m_counts; }
  bool importing() const { return m_importing > 0; }
  std::filesystem::path export_folder() const;

  // Reads the counts again (on the worker); the page redraws with them.
  void read_counts();
  // Imports the files in order, one at a time, with a toast for each; files chosen while an import
  // runs are imported after its own. After several, one more toast sums them up.
  void import_files(std::vector<std::filesystem::path> files);
  // Stops the running imports before their next batch; what they wrote before stays, and the files
  // after the one that runs are not imported.
  void cancel_import();
  // Writes the backup or the subscription list (its format from the file's extension) to `path`.
  void export_to(ExportKind kind, std::filesystem::path path);
  void clear_search_history();
  void clear_watch_history();
  void fetch_ytdlp() const;
  void fetch_ffmpeg() const;

  // Reads the counts again after every store write that changes them.
  void watch_store();

 private:
  struct Run;
  void import_ended();

  DataJobs m_jobs;
  Worker& m_worker;
  Executor& m_executor;
  ToastSink& m_toasts;
  SettingsHolder& m_settings;
  std::function<void()> m_changed;
  std::function<void()> m_inputs_replaced;
  Lifetime m_life;
  RequestCounter m_count_reads;
  std::optional<DataCounts> m_counts;
  int m_importing = 0;             // imports running
  std::stop_source m_import_stop;  // the running imports'; a fresh one once none runs
  std::weak_ptr<Run> m_run;        // the latest, which takes the files chosen while it runs
  Observers<StoreChange>::Subscription m_store_watch;
};

}  // namespace kelvarin::ui::prefs
