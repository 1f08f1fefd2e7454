/*
 * Resolves a stored download path to a file that can be opened, or deletes the file at that path.
 * Opening tries the exact path first; failing that, it takes the bracketed id from the stored
 * name, checks it and searches with it, accepting media files alone. Deleting acts on the exact
 * path and does no search.
 */
#include "downloads/DownloadFiles.h"

#include "core/Text.h"
#include "downloads/DownloadWorker.h"
#include "model/Ids.h"
#include "platform/Platform.h"

#include <array>
#include <system_error>

namespace kelvarin {

namespace fs = std::filesystem;

std::optional<std::string> video_id_in_file_name(std::string_view name) {
  const size_t open = name.rfind('[');
  if (open == std::string_view::npos) return std::nullopt;
  // "Clip [a] [b].mp4" gives "b". Empty brackets give an empty string rather than none, so the
  // caller has to check the id.
  const size_t close = name.find(']', open + 1);
  if (close == std::string_view::npos) return std::nullopt;
  return std::string(name.substr(open + 1, close - open - 1));
}

bool is_media_file_name(const fs::path& name) {
  static constexpr std::array<std::string_view, 10> kMedia = {".mp4",  ".webm", ".m4a", ".mkv", ".mp3",
                                                              ".opus", ".ogg",  ".mov", ".flv", ".ts"};
  // extension() is the last suffix with its dot: "x.MP4" matches, while "x.mp4.part" yields
  // ".part" and does not.
  const std::string extension = ascii_lower(platform::path_to_utf8(name.extension()));
  for (std::string_view m : kMedia)
    if (extension == m) return true;
  return false;
}

std::optional<fs::path> file_to_open(const std::string& stored_path) {
  const fs::path path = platform::path_from_utf8(stored_path);
  std::error_code ec;
  if (fs::is_regular_file(path, ec)) return path;
  if (!path.has_filename()) return std::nullopt;
  auto id = video_id_in_file_name(platform::path_to_utf8(path.filename()));
  // Only an id names files to look for: brackets holding anything else find nothing.
  if (!id || !is_valid_video_id(*id)) return std::nullopt;
  // What is found again was never stored by us: only a media file is opened.
  return find_download_by_id(path, *id, [](const fs::path& file) { return is_media_file_name(file.filename()); });
}

DeleteOutcome delete_download_file(const std::string& stored_path) {
  const fs::path path = platform::path_from_utf8(stored_path);
  std::error_code ec;
  const auto status = fs::symlink_status(path, ec);
  // symlink_status does not follow links, so a link is refused here, as is a directory, which
  // fs::remove would delete if it were empty. A path that does not exist passes on to fs::remove,
  // which returns false without an error: Missing.
  if (!ec && fs::exists(status) && !fs::is_regular_file(status)) return {DeleteOutcome::Failed, "not a file"};
  const bool removed = fs::remove(path, ec);
  if (ec) return {DeleteOutcome::Failed, ec.message()};
  return {removed ? DeleteOutcome::Deleted : DeleteOutcome::Missing, {}};
}

}  // namespace kelvarin
