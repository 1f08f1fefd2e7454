#pragma once
// The program's own releases as the update check and the update dialog use them: one release of
// the GitHub release list read into a ReleaseInfo, with its Windows setup program when it offers
// one, and the state of updating that the interface shows.
//
// Thread safety: plain values and pure functions.

#include "model/JsonFwd.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace kelvarin {

// The running program's version, compared with release tags and shown as installed.
inline constexpr std::string_view kCurrentVersion = "0.7.3-alpha";
// The GitHub repository ("owner/name") whose releases are the program's.
inline constexpr std::string_view kReleaseRepository = "kelvarin-app/kelvarin";

// A release's installer: the first asset named "...setup...exe" (letter case aside) whose name is a
// plain file name and whose address lies under the repository's release downloads.
struct SetupAsset {
  std::string name;                   // as published: the download's file name
  std::string url;                    // its browser_download_url
  std::optional<std::string> sha256;  // 64 lower-case hex digits, from a "sha256:" digest
  uint64_t size = 0;                  // bytes; 0 when not given

  bool operator==(const SetupAsset&) const = default;
};

struct ReleaseInfo {
  std::string tag;
  std::string name;      // the tag when the release has no name
  std::string body;      // release notes, Markdown
  std::string html_url;  // the release's web page
  bool prerelease = false;
  std::optional<SetupAsset> setup_asset;

  bool operator==(const ReleaseInfo&) const = default;
};

// One element of a release list: none unless it is an object with a string "tag_name". Fields of
// the wrong type take their defaults; `repository` decides which download addresses count.
std::optional<ReleaseInfo> read_release_info(JsonView release, std::string_view repository = kReleaseRepository);

struct UpdateIdle {};
struct UpdateChecking {};
struct UpdateUpToDate {};
struct UpdateAvailable {
  ReleaseInfo release;
};
struct UpdateDownloading {
  ReleaseInfo release;
  float progress = 0;  // 0..1 of the installer downloaded
};
struct UpdateFailed {
  std::string message;
};
using UpdateState =
    std::variant<UpdateIdle, UpdateChecking, UpdateUpToDate, UpdateAvailable, UpdateDownloading, UpdateFailed>;

}  // namespace kelvarin
