#pragma once
// The program's own updates below the interface: comparing versions, choosing the newest release of
// the release list, and downloading a release's setup program. The interface's update check and
// installation (ui/dialogs/UpdateFlow.h) run these on workers and keep the state.
//
// Thread safety: pure functions, and blocking jobs (network, files) for a worker thread.

#include "api/http/Download.h"
#include "core/Result.h"
#include "downloads/Release.h"
#include "model/JsonFwd.h"
#include "platform/Platform.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kelvarin {

// A version in comparable form: the numbers of "major.minor.patch", then the pre-release's rank
// (none 9, "rc…" 3, "beta…" 2, "alpha…" 1, anything else 0) and its digits read as one number.
struct ReleaseVersion {
  uint64_t major = 0;
  uint64_t minor = 0;
  uint64_t patch = 0;
  uint32_t pre_rank = 0;
  uint64_t pre_number = 0;

  auto operator<=>(const ReleaseVersion&) const = default;
};

// "v1.2.3-rc1" and the like: white space and leading "v"/"V" dropped, the core before the first
// "-", the pre-release after it. Pieces that are not plain decimal numbers (an optional "+", then
// digits, within 64 bits) count as 0. Never fails.
ReleaseVersion parse_version(std::string_view text);
// The ASCII digits of the text, in order.
std::string keep_ascii_digits(std::string_view text);

// The newest release of a release list newer than `current`: among the objects that are no drafts
// and have a string "tag_name", the greatest version (a later one of equal version wins); none
// when it is not newer. "unexpected reply from GitHub" when the list is no array.
Result<std::optional<ReleaseInfo>> choose_newer_release(JsonView list, std::string_view current = kCurrentVersion,
                                                        std::string_view repository = kReleaseRepository,
                                                        bool installers = platform::kWindows);
// Asks the release list (its first 15) of the program's repository on the API host, without
// credentials, and chooses from it; the request's error as it stands. Blocks.
Result<std::optional<ReleaseInfo>> fetch_latest_release(bool installers = platform::kWindows);

// How far the installer's download is, 0..1, shared by its thread and the interface.
using InstallerProgress = SharedDownloadFraction;

// Downloads the setup program into `folder` (emptied first) under the asset's name, checks its size
// and digest and returns its path. Errors: the file system's, "download failed" (the transfer's
// error as cause; a body longer than the asset's size is one), "the download is incomplete", "the
// download doesn't match the release's checksum", and "GitHub gave no checksum for the installer.
// Download it from the releases page" (nothing is started without a matching digest). After any
// failure the file is deleted: the folder keeps no part of an installer. Blocks.
Result<std::filesystem::path> download_installer(const SetupAsset& asset, const std::filesystem::path& folder,
                                                 InstallerProgress& progress);

// The setup program's silent-install switches, in order.
inline constexpr std::string_view kInstallerSwitches[] = {"/SILENT", "/SUPPRESSMSGBOXES", "/NORESTART",
                                                          "/CLOSEAPPLICATIONS", "/RESTARTAPPLICATIONS"};
// The installer's start: the file with the five switches, detached so it outlives the program.
platform::SpawnOptions installer_command(const std::filesystem::path& installer);

}  // namespace kelvarin
