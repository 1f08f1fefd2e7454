/*
 * Turns the download_dir setting into a folder on disk: the setting, or the system's Downloads
 * folder when it is empty, gives a path, which is then made absolute and created. The picker's
 * variant drops the reason of a failure and answers none, while the opening variant hands the
 * error to its caller.
 */
#include "downloads/DownloadFolder.h"

#include "platform/Platform.h"

#include <system_error>

namespace kelvarin {

Result<std::filesystem::path> effective_download_dir(std::string_view download_dir_setting) {
  if (!download_dir_setting.empty()) return platform::path_from_utf8(download_dir_setting);
  auto downloads = platform::known_folder(platform::KnownFolder::Downloads);
  if (!downloads.ok()) return std::move(downloads).error().context("no download folder");
  return std::move(downloads).value();
}

std::optional<std::filesystem::path> folder_to_pick_from(std::string_view download_dir_setting) {
  auto dir = effective_download_dir(download_dir_setting);
  if (!dir.ok()) return std::nullopt;
  std::error_code ec;
  std::filesystem::path folder = std::filesystem::absolute(*dir, ec);
  if (ec) return std::nullopt;
  std::filesystem::create_directories(folder, ec);
  // A query that fails answers false here, so a path that cannot be confirmed as a directory
  // counts as none.
  if (ec || !std::filesystem::is_directory(folder, ec)) return std::nullopt;
  return folder;
}

Result<std::filesystem::path> open_download_folder(std::string_view download_dir_setting) {
  auto dir = effective_download_dir(download_dir_setting);
  if (!dir.ok()) return dir;
  std::error_code ec;
  // A relative setting names a folder under the current one, where the downloads go too.
  std::filesystem::path folder = std::filesystem::absolute(*dir, ec);
  // The path as it was set is still tried when it cannot be made absolute.
  if (ec) folder = *dir;
  std::filesystem::create_directories(folder, ec);
  if (ec) return Error(fmt::format("can't create {}: {}", platform::path_to_utf8(folder), ec.message()));
  auto opened = platform::open_external(platform::path_to_utf8(folder));
  if (!opened.ok()) return std::move(opened).error();
  return folder;
}

}  // namespace kelvarin
