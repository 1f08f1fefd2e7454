#pragma once
// GitHub releases as the program reads them: its own releases for the update check and the update
// dialog (one release of the list read into a ReleaseInfo, with its Windows setup program when it
// offers one), the state of updating that the interface shows, and the checks every address taken
// from a release answer passes before it is fetched or opened.
//
// Addresses are on the web host of core/Endpoints.h (github_web), so tests point them at a fake
// server.
//
// Thread safety: plain values and pure functions (they read the endpoints' snapshot).

#include "model/JsonFwd.h"
#include "platform/Platform.h"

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

// "<web host>/<repository>/releases/download/": where a repository's release files lie.
std::string release_download_prefix(std::string_view repository);
// "<web host>/<repository>/releases": the repository's releases page.
std::string releases_page_url(std::string_view repository);

// Whether the address begins with the prefix (byte for byte) and the rest is a plain path: no "."
// or ".." segment, no backslash, and no percent-encoded dot, slash or backslash, so that no reader
// of the address can take it outside the prefix.
bool lies_under(std::string_view url, std::string_view prefix);

// A "sha256:" digest followed by exactly 64 hexadecimal digits, as the digits in lower case; none
// for anything else (another algorithm, another length, not a text).
std::optional<std::string> sha256_digest_of(JsonView digest);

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
// the wrong type take their defaults; `repository` decides which download addresses count. Setup
// programs are looked for only where they can run (`installers`: on Windows); elsewhere a release
// has none and "Update now" opens its page.
std::optional<ReleaseInfo> read_release_info(JsonView release, std::string_view repository = kReleaseRepository,
                                             bool installers = platform::kWindows);

// The page to open for a release: its html_url when that lies under the repository's releases
// page, else the releases page itself.
std::string release_page_to_open(const ReleaseInfo& release, std::string_view repository = kReleaseRepository);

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
