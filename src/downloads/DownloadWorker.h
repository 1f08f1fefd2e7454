#pragma once
// What one download does once its turn has come: through yt-dlp when the program has one (with up to
// three retries on refusal: another selector, other player clients, the iOS HLS playlist), else the
// built-in download of one resolved stream through the HTTP client.
//
// Thread safety: download_worker blocks and runs on a download thread; it reads the settings once.
// The other functions are pure or only read the file system.

#include "api/streams/StreamSet.h"
#include "core/Result.h"
#include "downloads/DownloadList.h"
#include "downloads/DownloadSettings.h"
#include "downloads/YtdlpRunner.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kelvarin {

class SettingsHolder;
class StreamResolver;
class ToolLocator;

// The yt-dlp format selector of a format text: "best", "audio", "single", or a height.
std::string format_selector(std::string_view format);
// The selector of the retry after an HTTP 403: HLS variants first, then the selector itself.
std::string hls_first_selector(std::string_view selector);

// A title as the leading part of a file name: characters Windows refuses replaced by "_", white
// space trimmed, at most 150 characters. Trailing dots are kept; a " [id]" always follows the stem.
std::string clean_title_stem(std::string_view title);

// The error that ends a download whose HLS attempt failed too: that attempt's when it was
// cancelled, else the earlier one (the first attempts say most about the failure).
Error pick_retry_error(Error earlier, Error last);

// The downloaded file of the video in the folder of `path` (or in `path`, a folder): `path` itself
// when it is a file, else the largest file whose name holds "[<id>]" and is no partial download
// (".part", ".ytdl", ".tmp"), among those `accept` takes when given; none when there is no such
// file or the folder cannot be read.
std::optional<std::filesystem::path> find_download_by_id(
    const std::filesystem::path& path, std::string_view video_id,
    const std::function<bool(const std::filesystem::path&)>& accept = {});

// What a download uses of the rest of the program; tests put stand-ins in.
struct DownloadServices {
  // The settings a download reads (the folder, the format, yt-dlp's options); required.
  DownloadSettingsPort settings;
  // The program to start as yt-dlp (a full path or a bare name); none: the built-in download.
  std::function<std::optional<std::filesystem::path>()> find_ytdlp;
  // The FFmpeg to hand yt-dlp; the bare name when it is only on the search path.
  std::function<std::optional<std::filesystem::path>()> find_ffmpeg;
  // The built-in download's streams: a set whose formats are direct addresses, never HLS playlists.
  std::function<Result<StreamSet>(const std::string& video_id)> resolve_streams;
  // The address of the video's HLS master playlist of the iOS player client.
  std::function<Result<std::string>(const std::string& video_id)> ios_hls_manifest;
  YtdlpRunOptions ytdlp;
};

// The program's own: `settings`, the tool lookups, `streams`, the iOS player request.
DownloadServices default_download_services(StreamResolver& streams, SettingsHolder& settings, ToolLocator& tools);

// Downloads the entry's video into the download folder; returns the saved file's path. Fails with
// "cancelled" once `cancel` is set (or with whatever error stopped it then), and otherwise with the
// message shown for the failure.
Result<std::string> download_worker(const Download& entry, const std::atomic<bool>& cancel,
                                    const DownloadProgressCallback& progress, const DownloadServices& services);

}  // namespace kelvarin
