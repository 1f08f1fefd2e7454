/*
 * Carries out the download actions of the interface, mostly by giving run_on_worker a job for the
 * worker and a continuation that updates the interface. The constructor wires the starter to the
 * settings, toasts and folder picker, and looks for yt-dlp again when a fetch of it ends. A change
 * of folder or a new yt-dlp answer is announced through engineChanged. Jobs take copies of the
 * paths, ids and settings text they need instead of reading them from this object.
 */
#include "ui/pages/downloads/DownloadsUi.h"

#include "core/Executor.h"
#include "downloads/DownloadFiles.h"
#include "downloads/DownloadFolder.h"
#include "i18n/I18n.h"
#include "platform/Platform.h"
#include "settings/SettingsHolder.h"
#include "ui/kit/QtWorker.h"
#include "ui/kit/Toasts.h"
#include "ui/shell/ShellSettings.h"

namespace kelvarin::ui::downloads {

namespace fs = std::filesystem;

DownloadsUi::DownloadsUi(Parts parts, DownloadQueue& queue, Ports ports, QObject* parent)
    : QObject(parent), m_parts(std::move(parts)), m_queue(queue), m_ports(std::move(ports)) {
  // The ports must be complete before make() below, which takes them by move.
  DownloadStartPorts start;
  start.settings = &m_parts.settings;
  start.ui = &m_parts.executor;
  start.worker = &m_parts.worker;
  start.toast = [toasts = &m_parts.toasts](std::string message, std::vector<ToastAction> actions) {
    toasts->show(std::move(message), std::move(actions));
  };
  start.pick_folder = [this](std::function<void(std::optional<fs::path>)> chosen) { pick_folder(std::move(chosen)); };
  start.set_download_dir = [this](const fs::path& folder) {
    choose_download_dir(m_parts.settings, folder);
    Q_EMIT engineChanged();
  };
  start.fetch_tool = m_ports.fetch_tool ? m_ports.fetch_tool
                                        : [](DownloadTool) -> Status { return Error("fetching is not available"); };
  start.set_fetch_progress = m_ports.set_fetch_progress;
  m_starter = DownloadStarter::make(m_queue, std::move(start));
  // A fetched yt-dlp changes the engine.
  m_fetches = m_starter->observe([self = QPointer<DownloadsUi>(this)](const ToolFetchChange& c) {
    // Progress reports and fetches of other tools cannot change the yt-dlp answer, so only the end
    // of a yt-dlp fetch leads to a lookup.
    if (c.running || c.tool != DownloadTool::Ytdlp) return;
    self->m_parts.executor.post([self] {
      // Tested when the posted task runs, because this object may have been destroyed since it was
      // posted.
      if (self) self->look_for_ytdlp();
    });
  });
}

DownloadsUi::~DownloadsUi() = default;

void DownloadsUi::start_download(const VideoItem& video, const std::optional<std::string>& format) {
  m_starter->start_download(video, format);
}

void DownloadsUi::start_batch_download(std::vector<VideoItem> videos) {
  m_starter->start_batch_download(std::move(videos));
}

void DownloadsUi::open_in_external_player(const std::string& video_id, double start) {
  ExternalPlayerPorts ports{&m_parts.worker, &m_parts.executor,
                            [toasts = &m_parts.toasts](std::string message) { toasts->show(std::move(message)); }};
  kelvarin::open_in_external_player(video_id, start, m_ports.players, ports);
}

void DownloadsUi::open_downloaded_file(const std::string& path) {
  run_on_worker(
      m_parts.worker, this, m_parts.executor,
      [path]() -> bool {
        auto file = file_to_open(path);
        // The file opens with its program; a failure of the system's handler shows nothing.
        if (file) (void)platform::open_external(platform::path_to_utf8(*file));
        // Tells whether a file was found, not whether a program opened it, so the toast below
        // appears only for a missing file.
        return file.has_value();
      },
      [this](bool opened) {
        if (!opened) toast(std::string(kelvarin::tr("File not found (moved or deleted)")));
      });
}

void DownloadsUi::show_in_folder(const std::string& path) { m_parts.show_in_folder(platform::path_from_utf8(path)); }

void DownloadsUi::delete_downloaded_file(uint64_t id) {
  std::optional<std::string> path;
  // The state is checked before result is used, because result is the saved path only for a Done
  // entry; for a Failed one it holds the error text. An entry that is gone or not Done has no file
  // to delete and goes straight to remove().
  if (auto entry = m_queue.list().find(id); entry && entry->state == DownloadState::Done) path = entry->result;
  if (!path) {
    remove(id);
    return;
  }
  run_on_worker(
      m_parts.worker, this, m_parts.executor, [p = *path] { return delete_download_file(p); },
      [this, id](DeleteOutcome outcome) {
        // A failed deletion keeps the entry, so its file can still be reached from the list. An
        // outcome that is neither Failed nor Deleted removes the entry without a toast.
        if (outcome.kind == DeleteOutcome::Failed) {
          toast(tr_fmt("Could not delete: {0}", outcome.error));
          return;
        }
        if (outcome.kind == DeleteOutcome::Deleted) toast(std::string(kelvarin::tr("Deleted from disk")));
        remove(id);
      });
}

// The list changes at once, from the worker: the views hear it as from a download.
void DownloadsUi::remove(uint64_t id) {
  run_on_worker(
      m_parts.worker, this, m_parts.executor,
      [queue = &m_queue, id] {
        queue->remove(id);
        return true;
      },
      [](bool) {});
}

void DownloadsUi::retry(uint64_t id) {
  // A copy, taken before remove(), because the video and format are still needed once the entry
  // has left the list.
  const std::optional<Download> failed = list().find(id);
  if (!failed || failed->state != DownloadState::Failed) return;
  remove(id);
  start_download(failed->video, failed->format);
}

void DownloadsUi::clear_finished() {
  run_on_worker(
      m_parts.worker, this, m_parts.executor,
      [queue = &m_queue] {
        queue->clear_finished();
        return true;
      },
      [](bool) {});
}

void DownloadsUi::pick_folder(std::function<void(std::optional<fs::path>)> chosen) {
  // Without a picker the callback still gets its answer, at once and before this call returns, so
  // callers must not count on a later one.
  if (!m_ports.pick_folder) {
    chosen(std::nullopt);
    return;
  }
  // The setting is read here, before the job starts; only the folder work runs on the worker. The
  // picker opens in the continuation, once the starting folder is known.
  run_on_worker(
      m_parts.worker, this, m_parts.executor,
      [dir = download_dir_setting(m_parts.settings)] { return folder_to_pick_from(dir); },
      [this, chosen = std::move(chosen)](std::optional<fs::path> start) { m_ports.pick_folder(start, chosen); });
}

void DownloadsUi::choose_download_folder() {
  pick_folder([self = QPointer<DownloadsUi>(this)](std::optional<fs::path> folder) {
    // The picker can stay open longer than this object lives, so self is tested before anything
    // else. A closed picker or an empty path leaves the setting as it was.
    if (!self || !folder || folder->empty()) return;
    choose_download_dir(self->m_parts.settings, *folder);
    Q_EMIT self->engineChanged();
  });
}

void DownloadsUi::open_download_folder() {
  run_on_worker(
      m_parts.worker, this, m_parts.executor,
      [dir = download_dir_setting(m_parts.settings)] { return kelvarin::open_download_folder(dir).ok(); }, [](bool) {});
}

void DownloadsUi::toast(std::string message) { m_parts.toasts.show(std::move(message)); }

std::string DownloadsUi::download_folder_text() const {
  const std::string chosen = download_dir_setting(m_parts.settings);
  auto dir = effective_download_dir(chosen);
  // When no usable folder can be worked out, the text of the setting itself is shown, which may be
  // empty.
  return dir.ok() ? platform::path_to_utf8(*dir) : chosen;
}

void DownloadsUi::look_for_ytdlp() {
  // One lookup runs at a time, and a call made meanwhile is dropped. The previous answer stays in
  // m_ytdlp until the new one arrives, so the engine line does not fall back to its checking text.
  if (!m_looking) {
    m_looking = true;
    // The job takes a copy of the lookup function; when none is set, the answer is false.
    run_on_worker(
        m_parts.worker, this, m_parts.executor,
        [find = m_queue.services().find_ytdlp] { return find && find().has_value(); },
        [this](bool found) {
          // Cleared before the signal, so a slot of engineChanged may start another lookup.
          m_looking = false;
          m_ytdlp = found;
          Q_EMIT engineChanged();
        });
  }
}

}  // namespace kelvarin::ui::downloads
