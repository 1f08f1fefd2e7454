/*
 * Finds a newer release of the program and fetches its setup file. The release list from GitHub is
 * reduced to its greatest version, which is reported only when it exceeds the running one. A setup
 * asset is then downloaded, checked against its size and SHA-256 digest, and its path turned into
 * a start command. The steps share no state, so the caller carries results from one to the next
 * and must call installer_command only with a path that download_installer returned.
 */
#include "downloads/UpdateCheck.h"

#include "api/http/Http.h"
#include "core/Crypto.h"
#include "core/Endpoints.h"
#include "core/Text.h"
#include "model/JsonView.h"

#include <fmt/format.h>

#include <system_error>

namespace kelvarin {

namespace fs = std::filesystem;

namespace {

// Decimal digits (after one optional "+") within 64 bits; 0 for anything else.
uint64_t read_number(std::string_view text, bool allow_plus) {
  if (allow_plus && text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return 0;
  uint64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    const uint64_t digit = static_cast<uint64_t>(c - '0');
    // Tests before multiplying, because unsigned arithmetic would wrap silently. With n at
    // 1844674407370955161 a further 5 still fits and gives UINT64_MAX, while a further 6 makes the
    // limit 1844674407370955160 and the result 0.
    if (n > (UINT64_MAX - digit) / 10) return 0;
    n = n * 10 + digit;
  }
  return n;
}

uint32_t pre_release_rank(std::string_view pre) {
  // A final release outranks its own pre-releases, so 1.2.3 is newer than 1.2.3-rc9. The prefixes
  // are matched in lower case only; parse_version lowers the text first.
  if (pre.empty()) return 9;
  if (pre.starts_with("rc")) return 3;
  if (pre.starts_with("beta")) return 2;
  if (pre.starts_with("alpha")) return 1;
  return 0;
}

}  // namespace

std::string keep_ascii_digits(std::string_view text) {
  std::string digits;
  for (char c : text)
    if (c >= '0' && c <= '9') digits.push_back(c);
  return digits;
}

ReleaseVersion parse_version(std::string_view text) {
  text = trim_unicode(text);
  while (!text.empty() && (text.front() == 'v' || text.front() == 'V')) text.remove_prefix(1);
  const size_t dash = text.find('-');
  std::string_view core = text.substr(0, dash);
  const std::string pre = dash == std::string_view::npos ? std::string() : ascii_lower(text.substr(dash + 1));

  ReleaseVersion v;
  uint64_t* fields[] = {&v.major, &v.minor, &v.patch};
  for (uint64_t* field : fields) {
    const size_t dot = core.find('.');
    *field = read_number(core.substr(0, dot), true);
    if (dot == std::string_view::npos) break;
    core.remove_prefix(dot + 1);
  }
  v.pre_rank = pre_release_rank(pre);
  // Digits are joined across separators, so "beta.2" gives 2 and "rc1.2" gives 12.
  v.pre_number = read_number(keep_ascii_digits(pre), false);
  return v;
}

Result<std::optional<ReleaseInfo>> choose_newer_release(JsonView list, std::string_view current,
                                                        std::string_view repository, bool installers) {
  if (!list.is_array()) return Error("unexpected reply from GitHub");
  std::optional<JsonView> best;
  ReleaseVersion best_version;
  for (JsonView release : list.elements()) {
    auto tag = release["tag_name"].string();
    if (!release.is_object() || release["draft"].boolean() == true || !tag) continue;
    const ReleaseVersion version = parse_version(*tag);
    if (!best || version >= best_version) {
      best = release;
      best_version = version;
    }
  }
  if (!best || best_version <= parse_version(current)) return std::optional<ReleaseInfo>();
  return read_release_info(*best, repository, installers);
}

Result<std::optional<ReleaseInfo>> fetch_latest_release(bool installers) {
  KEL_TRY(auto list,
          http_get_json(fmt::format("{}/repos/{}/releases?per_page=15", endpoints()->github_api, kReleaseRepository)));
  return choose_newer_release(list.root(), kCurrentVersion, kReleaseRepository, installers);
}

Result<fs::path> download_installer(const SetupAsset& asset, const fs::path& folder, InstallerProgress& progress) {
  std::error_code ec;
  // Deletes the folder with all its contents, so it must be one that holds nothing but downloads
  // of this kind.
  fs::remove_all(folder, ec);
  fs::create_directories(folder, ec);
  if (ec) return Error(fmt::format("create {}", platform::path_to_utf8(folder)), Error(ec.message()));
  const fs::path file = folder / platform::path_from_utf8(asset.name);
  // The lambda gathers every early return in one place, so that the cleanup after it runs
  // whichever step failed.
  Result<fs::path> checked = [&]() -> Result<fs::path> {
    {
      KEL_TRY(auto sink, FileSink::create(file));
      Status downloaded = http_download_update(asset.url, *sink, asset.size, progress);
      // Closed even when the transfer failed, and before the checks below read the file; Windows
      // may also refuse to delete a file that is still open. The transfer's error is reported
      // ahead of one from closing.
      Status closed = sink->close();
      if (!downloaded) return Error("download failed", std::move(downloaded).error());
      KEL_TRY_STATUS(std::move(closed));
    }
    // A size of 0 skips only the length check; the digest is still required.
    if (asset.size != 0) {
      const uintmax_t length = fs::file_size(file, ec);
      if (ec) return Error(fmt::format("read {}", platform::path_to_utf8(file)), Error(ec.message()));
      if (length != asset.size) return Error("the download is incomplete");
    }
    if (!asset.sha256) return Error("GitHub gave no checksum for the installer. Download it from the releases page");
    KEL_TRY(auto digest, sha256_file(file));
    if (digest != *asset.sha256) return Error("the download doesn't match the release's checksum");
    return file;
  }();
  // Only a checked installer stays: a part of one would only take the disk.
  if (!checked.ok()) fs::remove(file, ec);
  return checked;
}

platform::SpawnOptions installer_command(const fs::path& installer) {
  platform::SpawnOptions options;
  options.program = installer;
  for (std::string_view s : kInstallerSwitches) options.args.emplace_back(s);
  options.inherit_stdin = true;
  options.detached = true;
  return options;
}

}  // namespace kelvarin
