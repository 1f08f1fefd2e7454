/*
 * Runs the page's store and file jobs on the worker and brings their results back as toasts,
 * redraws and fresh counts. An import is a chain: import_files creates a Run, whose step starts
 * one file and whose callback calls step again until the list is used up, then import_ended tells
 * the page. Work that must report even after the page is closed uses a static Lifetime and
 * captures no page state without a check, while read_counts is tied to m_life. The worker,
 * executor, toast sink and settings holder are held by reference or pointer and must outlive the
 * jobs started here.
 */
#include "ui/pages/settings/DataActions.h"

#include "i18n/I18n.h"
#include "import/Export.h"
#include "import/Import.h"
#include "platform/Platform.h"

namespace kelvarin::ui::prefs {

namespace {

// Runs on the worker, so it touches only the store and the path it is given, never the page. The
// history count is the size of the progress map.
Result<DataCounts> count_data(Store& store, const std::filesystem::path& data_dir) {
  DataCounts c;
  KEL_TRY(auto subscriptions, store.list_subscriptions());
  c.subscriptions = subscriptions.size();
  KEL_TRY(auto progress, store.load_progress_map());
  c.history = progress.size();
  KEL_TRY(auto playlists, store.list_playlists());
  c.playlists = playlists.size();
  c.data_dir = platform::path_to_utf8(data_dir);
  return c;
}

// The toast of a failed import.
std::string import_failure_text(const Error& error) {
  // The known causes are tested first; any other error falls through to its own message.
  if (error.says(kImportCancelled)) return std::string(tr("Import cancelled; what it had imported is kept"));
  if (error.says(platform::kDiskFull))
    return std::string(tr("Import failed: the disk is full; free some space and import the file again"));
  if (error.says(platform::kNotARegularFile))
    return std::string(tr("Import failed: not a file (a folder, a device or a pipe cannot be imported)"));
  return tr_fmt("Import failed: {0}", error.message());
}

}  // namespace

std::string import_summary_text(const ImportSummary& summary) {
  return tr_fmt("Imported {0}, {1}, {2} ({3})",
                tr_count(summary.subscriptions, "{0} subscription", "{0} subscriptions"),
                tr_count(summary.history, "{0} history entry", "{0} history entries"),
                tr_count(summary.playlists, "{0} playlist", "{0} playlists"),
                tr_count(summary.videos, "{0} video", "{0} videos"));
}

// One import of several files. It goes on when the page that started it is closed: the page's own
// state is then left alone.
struct DataActions::Run {
  std::vector<std::filesystem::path> files;
  // Index of the file to start next. It moves on before the import begins, so it already points
  // past the running file.
  size_t next = 0;
  // A copy, so that the callbacks can still be called once the page and its own m_jobs are gone.
  DataJobs jobs;
  Worker* worker;
  Executor* executor;
  ToastSink* toasts;
  SettingsHolder* settings;
  // May dangle once the page is closed: check `alive` before each use.
  DataActions* page;
  std::weak_ptr<const void> alive;  // the page's
  std::stop_token stop;
  size_t imported = 0;  // files that imported
  bool cancelled = false;
  // Set when step finds nothing left. import_files then starts a new Run, since files appended to
  // this one would never be reached.
  bool ended = false;

  void step(std::shared_ptr<Run> self);
};

// Starts one file or ends the run. `self` is handed on to the callbacks and is what keeps the Run
// alive between files, because the page holds only a weak pointer to it.
void DataActions::Run::step(std::shared_ptr<Run> self) {
  // The size is read anew at every step, so files appended by import_files in the meantime are
  // still imported.
  if (next == files.size()) {
    ended = true;
    // With three files of which one failed this says "2 of 3 files imported". A single file has
    // had its own toast, and a cancelled run gets no sum.
    if (files.size() > 1 && !cancelled)
      toasts->show_toast(tr_fmt("{0} of {1} files imported", imported, files.size()), {});
    if (!alive.expired()) page->import_ended();
    return;
  }
  std::filesystem::path file = files[next++];
  // The settings are captured before the file starts, so the callback can tell by comparison
  // whether they were replaced while it ran.
  auto finished = [self, before = settings->current()](Result<ImportSummary> result) {
    Run& run = *self;
    if (result) {
      ++run.imported;
      run.toasts->show_toast(import_summary_text(*result), {});
    } else {
      run.toasts->show_toast(import_failure_text(result.error()), {});
      if (result.error().says(kImportCancelled)) {
        run.cancelled = true;
        run.next = run.files.size();  // nor the files after it
      }
    }
    // Done after a failure too, since a cancelled import keeps what it had already written.
    if (run.jobs.reload_watch_progress) run.jobs.reload_watch_progress();
    if (run.settings->current() != before) {
      // The program-wide follow-up runs even with the page closed; only the page's inputs depend
      // on it being alive.
      if (run.jobs.settings_replaced) run.jobs.settings_replaced();
      if (!run.alive.expired()) run.page->m_inputs_replaced();
    }
    run.step(self);
  };
  // Never expires, unlike m_life, so the chain goes on after the page is closed. A fault of the
  // job is turned into a failed Result and takes the same path through `finished`, which moves on
  // to the next file.
  static const Lifetime always;
  run_on_worker(
      *worker, *executor, always.weak(),
      [store = jobs.store, settings = settings, file = std::move(file), stop = stop] {
        return import_file(*store, *settings, file, stop);
      },
      finished, [finished](const Error& fault) { finished(Result<ImportSummary>(fault)); });
}

DataActions::DataActions(DataJobs jobs, Worker& worker, Executor& executor, ToastSink& toasts, SettingsHolder& settings,
                         std::function<void()> changed, std::function<void()> inputs_replaced)
    : m_jobs(std::move(jobs)),
      m_worker(worker),
      m_executor(executor),
      m_toasts(toasts),
      m_settings(settings),
      m_changed(std::move(changed)),
      m_inputs_replaced(std::move(inputs_replaced)) {}

std::filesystem::path DataActions::export_folder() const {
  return m_jobs.export_folder ? m_jobs.export_folder() : std::filesystem::temp_directory_path();
}

void DataActions::read_counts() {
  if (!m_jobs.store) return;
  // Reads can overlap, as every relevant store change starts one; the number lets an older answer
  // be dropped instead of overwriting a newer one.
  const uint64_t number = m_count_reads.start();
  run_on_worker(
      m_worker, m_executor, m_life.weak(),
      [store = m_jobs.store, dir = m_jobs.data_dir] { return count_data(*store, dir); },
      [this, number](Result<DataCounts> counts) {
        if (!m_count_reads.is_current(number) || !counts) return;  // a later read answers
        // Equal counts cause no redraw. Before the first answer m_counts is empty and equals
        // nothing, so that answer is stored even when all counts are 0.
        if (m_counts == *counts) return;
        m_counts = std::move(*counts);
        m_changed();
      },
      [](const Error&) {});
}

void DataActions::watch_store() {
  if (!m_jobs.store) return;
  // A change is looked at only if it touches one of these lists, the ones count_data reads.
  constexpr uint32_t lists = static_cast<uint32_t>(StoreList::Subscriptions) |
                             static_cast<uint32_t>(StoreList::History) | static_cast<uint32_t>(StoreList::Playlists);
  // The page may close between the post and the task, so the check is made inside the posted task,
  // on the thread that owns the page.
  std::weak_ptr<const void> alive = m_life.weak();
  m_store_watch = m_jobs.store->observe([this, alive, &executor = m_executor](const StoreChange& change) {
    if ((change.lists & lists) == 0) return;
    executor.post([this, alive] {
      if (!alive.expired()) read_counts();
    });
  });
}

void DataActions::import_files(std::vector<std::filesystem::path> files) {
  if (files.empty() || !m_jobs.store) return;
  // A run that was cancelled, or asked to stop, takes no more files: its callback skips to the end
  // of the list and would drop them.
  if (auto running = m_run.lock();
      running && !running->ended && !running->cancelled && !m_import_stop.stop_requested()) {
    for (auto& f : files) running->files.push_back(std::move(f));
    return;
  }
  // A stop request cannot be withdrawn, so the first of the running imports gets a new source. The
  // count is taken back in import_ended.
  if (m_importing++ == 0) m_import_stop = std::stop_source();
  m_changed();
  // The values follow the order of Run's fields up to `stop`, and the rest keep their defaults;
  // reordering the fields means changing this list.
  auto run = std::make_shared<Run>(Run{std::move(files), 0, m_jobs, &m_worker, &m_executor, &m_toasts, &m_settings,
                                       this, m_life.weak(), m_import_stop.get_token()});
  m_run = run;
  run->step(run);
}

// Only asks. The run still counts as importing until import_file returns and the callback sees
// kImportCancelled.
void DataActions::cancel_import() { m_import_stop.request_stop(); }

// The count drops before m_changed, so the redraw already sees importing() as false when this was
// the last run.
void DataActions::import_ended() {
  --m_importing;
  m_changed();
  read_counts();
}

void DataActions::export_to(ExportKind kind, std::filesystem::path path) {
  if (!m_jobs.store) return;
  static const Lifetime always;
  // Made before `path` is moved into the job, which leaves nothing to show afterwards.
  const std::string shown = platform::path_to_utf8(path);
  auto finished = [&toasts = m_toasts, shown](Status status) {
    if (status) toasts.show_toast(tr_fmt("Exported to {0}", shown), {});
    else toasts.show_toast(tr_fmt("Export failed: {0}", status.error().message()), {});
  };
  run_on_worker(
      m_worker, m_executor, always.weak(),
      [store = m_jobs.store, &settings = m_settings, kind, path = std::move(path)] {
        return kind == ExportKind::Backup ? export_backup_json(*store, settings, path)
                                          : export_subscriptions(*store, path);
      },
      finished, [finished](const Error& fault) { finished(Status(fault)); });
}

void DataActions::clear_search_history() {
  if (!m_jobs.store) return;
  static const Lifetime always;
  run_on_worker(
      m_worker, m_executor, always.weak(), [store = m_jobs.store] { return store->clear_search_history(); },
      [&toasts = m_toasts](const Status&) { toasts.show_toast(std::string(tr("Search history cleared")), {}); });
}

void DataActions::clear_watch_history() {
  if (!m_jobs.store) return;
  static const Lifetime always;
  // `forget` is copied out of m_jobs because the page may be gone by the time the store answers.
  // It runs before the toast, so the positions in memory are dropped by the time the user reads
  // it.
  run_on_worker(
      m_worker, m_executor, always.weak(), [store = m_jobs.store] { return store->clear_history(); },
      [&toasts = m_toasts, forget = m_jobs.forget_all_progress](const Status&) {
        if (forget) forget();
        toasts.show_toast(std::string(tr("Watch history cleared")), {});
      });
}

void DataActions::fetch_ytdlp() const {
  if (m_jobs.fetch_ytdlp) m_jobs.fetch_ytdlp();
}

void DataActions::fetch_ffmpeg() const {
  if (m_jobs.fetch_ffmpeg) m_jobs.fetch_ffmpeg();
}

}  // namespace kelvarin::ui::prefs
