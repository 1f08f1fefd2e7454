#include "downloads/Release.h"

#include "model/JsonView.h"

#include <fmt/format.h>

namespace kelvarin {

namespace {

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// "sha256:" and 64 hex digits, lower-cased; none for any other digest.
std::optional<std::string> sha256_of(JsonView digest) {
  auto text = digest.string();
  constexpr std::string_view prefix = "sha256:";
  if (!text || text->size() != prefix.size() + 64 || text->substr(0, prefix.size()) != prefix) return std::nullopt;
  std::string hex(text->substr(prefix.size()));
  for (char& c : hex) {
    if (!is_hex(c)) return std::nullopt;
    c = ascii_lower(c);
  }
  return hex;
}

bool names_a_setup_program(std::string_view name) {
  std::string lower(name);
  for (char& c : lower) c = ascii_lower(c);
  return lower.size() >= 4 && lower.compare(lower.size() - 4, 4, ".exe") == 0 && lower.find("setup") != std::string::npos;
}

// A name that stays one file in the download folder.
bool plain_file_name(std::string_view name) {
  return name.find_first_of("/:\\") == std::string_view::npos && name.front() != '.';
}

std::optional<SetupAsset> setup_asset_of(JsonView assets, std::string_view repository) {
  const std::string prefix = fmt::format("https://github.com/{}/releases/download/", repository);
  for (JsonView asset : assets.elements()) {
    auto name = asset["name"].string();
    if (!asset.is_object() || !name || name->empty() || !names_a_setup_program(*name)) continue;
    auto url = asset["browser_download_url"].string();
    if (!url || !plain_file_name(*name) || url->substr(0, prefix.size()) != prefix) continue;
    SetupAsset found;
    found.name = std::string(*name);
    found.url = std::string(*url);
    found.sha256 = sha256_of(asset["digest"]);
    found.size = asset["size"].uint().value_or(0);
    return found;
  }
  return std::nullopt;
}

}  // namespace

std::optional<ReleaseInfo> read_release_info(JsonView release, std::string_view repository) {
  auto tag = release["tag_name"].string();
  if (!release.is_object() || !tag) return std::nullopt;
  ReleaseInfo info;
  info.tag = std::string(*tag);
  auto name = release["name"].string();
  info.name = name && !name->empty() ? std::string(*name) : info.tag;
  info.body = release["body"].string_copy().value_or("");
  info.html_url = release["html_url"].string_copy().value_or("");
  info.prerelease = release["prerelease"].boolean().value_or(false);
  info.setup_asset = setup_asset_of(release["assets"], repository);
  return info;
}

}  // namespace kelvarin
