#pragma once
// The interface's side of the downloads, one per interface session: starting downloads (the folder
// picker, the toasts, the tool offers), the actions on finished ones that the downloads page and the
// shell's pop-over share (open the file, show it in its folder, delete it, choose and open the
// download folder), whether yt-dlp is there, and "Open in external player".
//
// Thread safety: UI thread only. Blocking work (file lookups, starting programs, tool lookups, a
// launch) runs on workers and comes back here.

#include "core/Result.h"
#include "downloads/DownloadQueue.h"
#include "downloads/DownloadStarter.h"
#include "downloads/ExternalPlayer.h"

#include <QObject>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kelvarin {
class Executor;
class SettingsHolder;
class Worker;
}  // namespace kelvarin

namespace kelvarin::ui {
class Toasts;
}

namespace kelvarin::ui::downloads {

class DownloadsUi : public QObject {
  Q_OBJECT

 public:
  struct Ports {
    // The folder picker of the window (folders only, one, "Save downloads here"), opened in `start`
    // (the folder downloads go to now) when there is one; `chosen` gets the folder, or none when the
    // picker was closed.
    std::function<void(const std::optional<std::filesystem::path>& start,
                       std::function<void(std::optional<std::filesystem::path>)> chosen)>
        pick_folder;
    // Fetches one tool (blocks, on a worker); none: a fetch fails at once.
    std::function<Status(DownloadTool)> fetch_tool;
    std::function<void(DownloadTool, int32_t)> set_fetch_progress;
    ExternalPlayerServices players;
  };

  // What the downloads reach of the interface: the settings (the folder, its choice), the executor
  // their results come back on and the worker their file and folder jobs run on, the toasts, and
  // the shell's "Show in folder" (asked of the shell when it runs: the shell is made after this).
  // Each part outlives this.
  struct Parts {
    SettingsHolder& settings;
    Executor& executor;
    Worker& worker;
    Toasts& toasts;
    std::function<void(const std::filesystem::path& file)> show_in_folder;
  };

  DownloadsUi(Parts parts, DownloadQueue& queue, Ports ports, QObject* parent = nullptr);
  ~DownloadsUi() override;

  DownloadQueue& queue() { return m_queue; }
  DownloadList& list() { return m_queue.list(); }
  DownloadStarter& starter() { return *m_starter; }

  // Menu entries.
  void start_download(const VideoItem& video, const std::optional<std::string>& format);
  void start_batch_download(std::vector<VideoItem> videos);
  void open_in_external_player(const std::string& video_id, double start);

  // A finished download's file: opened with the system (found again by its id when it was moved or
  // renamed), or "File not found (moved or deleted)".
  void open_downloaded_file(const std::string& path);
  void show_in_folder(const std::string& path);
  // Deletes a Done entry's file, then removes the entry.
  void delete_downloaded_file(uint64_t id);
  void cancel(uint64_t id) { m_queue.cancel(id); }
  // A finished entry, or every finished entry, leaves the list; the history is written on a worker.
  void remove(uint64_t id);
  // A Failed entry's Retry: it leaves the list and its video is downloaded again in its format, as a
  // new download (the folder and tool checks of any start included).
  void retry(uint64_t id);
  void clear_finished();
  // "Change folder": the picker, then the download_dir setting.
  void choose_download_folder();
  // The download folder (made when missing) in the system's file manager.
  void open_download_folder();
  // The folder downloads go to, as shown.
  std::string download_folder_text() const;

  // Whether yt-dlp is there: none until a lookup has answered.
  std::optional<bool> ytdlp_found() const { return m_ytdlp; }
  // Looks again on a worker (the page does when it is made, and a finished yt-dlp fetch does);
  // engineChanged() follows the answer.
  void look_for_ytdlp();

 Q_SIGNALS:
  // The folder setting or the yt-dlp answer changed.
  void engineChanged();

 private:
  void toast(std::string message);
  // The picker, in the folder the downloads go to now (the proposed one until the user chose one),
  // which a worker makes first.
  void pick_folder(std::function<void(std::optional<std::filesystem::path>)> chosen);

  Parts m_parts;
  DownloadQueue& m_queue;
  Ports m_ports;
  std::shared_ptr<DownloadStarter> m_starter;
  std::optional<bool> m_ytdlp;
  bool m_looking = false;
  Observers<ToolFetchChange>::Subscription m_fetches;
};

}  // namespace kelvarin::ui::downloads
