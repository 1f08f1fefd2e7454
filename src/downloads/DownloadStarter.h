#pragma once
// Turning a request to download a video, or a playlist's videos, into Queued entries of the download
// queue: a download folder is asked for until the user has chosen one, and the outside programs the
// format needs are looked up first. When one is missing the user is offered to fetch it (or, while
// that fetch runs, the request waits for it) or to take the single-stream download instead.
//
// Formats "single" and "audio" need no outside program; every other format needs yt-dlp and, when
// yt-dlp is there, FFmpeg to join picture and sound.
//
// Each waiting request is tagged with the tool it waits for: when that tool's fetch ends, its own
// requests start again (and meet the checks anew) or, on a failed fetch, are dropped; requests
// waiting for the other tool stay.
//
// Thread safety: the public methods run on the UI thread (the executor's). The tool lookups and the
// fetches run on the worker; their answers come back through the executor.

#include "core/Executor.h"
#include "core/Observers.h"
#include "core/Result.h"
#include "core/ToastSink.h"
#include "core/Worker.h"
#include "downloads/DownloadQueue.h"
#include "downloads/DownloadSettings.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kelvarin {

class SettingsHolder;

enum class DownloadTool : uint8_t { Ytdlp, Ffmpeg };

// What starting downloads needs of the interface and of the tool fetching.
struct DownloadStartPorts {
  // The settings it reads (the download format, whether a folder was chosen); required.
  DownloadSettingsPort settings;
  Executor* ui = nullptr;
  Worker* worker = nullptr;
  std::function<void(std::string message, std::vector<ToastAction> actions)> toast;
  // Asks for a download folder (folders only, one, with the prompt "Save downloads here"); calls
  // `chosen` on the UI thread with the folder, or with none when the picker was closed or failed.
  std::function<void(std::function<void(std::optional<std::filesystem::path>)> chosen)> pick_folder;
  // Stores the chosen folder (the download_dir setting, and that the user chose it).
  std::function<void(const std::filesystem::path&)> set_download_dir;
  // Fetches one tool; blocks, on the worker.
  std::function<Status(DownloadTool)> fetch_tool;
  // The tool's progress cell: 0 when its fetch starts, -1 once it has ended.
  std::function<void(DownloadTool, int32_t)> set_fetch_progress;
};

// A tool fetch started or ended (its flag changed and, at the end, the tool generation moved).
struct ToolFetchChange {
  DownloadTool tool;
  bool running;
};

class DownloadStarter : public std::enable_shared_from_this<DownloadStarter> {
 public:
  static std::shared_ptr<DownloadStarter> make(DownloadQueue& queue, DownloadStartPorts ports);

  // One video; without a format, the download_format setting's.
  void start_download(const VideoItem& video, const std::optional<std::string>& format);
  // One download per video, with the default format, and a toast naming how many.
  void start_batch_download(std::vector<VideoItem> videos);
  // The offer's "Get yt-dlp" / "Get FFmpeg": the request waits for the tool, whose fetch starts.
  void queue_for_tool(DownloadTool tool, const VideoItem& video, const std::string& format);
  // Starts the tool's fetch unless it runs already.
  void start_fetch(DownloadTool tool);

  bool fetch_running(DownloadTool tool) const;
  // Moves once per ended fetch, whatever its outcome.
  uint64_t tools_generation() const { return m_generation.load(); }
  // Requests waiting for a fetch (tests, the settings page).
  size_t waiting(DownloadTool tool) const;

  Observers<ToolFetchChange>::Subscription observe(Observers<ToolFetchChange>::Callback observer);

 private:
  struct Request {
    VideoItem video;
    std::string format;
  };
  DownloadStarter(DownloadQueue& queue, DownloadStartPorts ports);
  // Asks for the folder first when none was chosen; `then` runs once there is one.
  void with_folder(std::function<void()> then);
  // Looks the tools up on the worker, then starts, parks or offers each request in order, then
  // runs `after`.
  void start_all(std::vector<Request> requests, std::function<void()> after = {});
  void decide(const Request& r, bool ytdlp, bool ffmpeg);
  void offer(DownloadTool tool, const Request& r);
  void fetched(DownloadTool tool, Status outcome);

  DownloadQueue& m_queue;
  DownloadStartPorts m_ports;
  std::atomic<bool> m_fetching[2] = {false, false};
  std::atomic<uint64_t> m_generation{0};
  mutable std::mutex m_mutex;  // guards m_waiting
  std::vector<std::pair<DownloadTool, Request>> m_waiting;
  Observers<ToolFetchChange> m_observers;
};

}  // namespace kelvarin
