/*
 * Turns one release of a GitHub answer into a ReleaseInfo and decides which of its addresses may
 * be used. read_release_info takes the plain fields with their defaults and, when installers are
 * wanted, has setup_asset_of pick the setup program. The installer's address and the page chosen
 * by release_page_to_open are both held to prefixes built from the configured web host and the
 * repository, with lies_under as the common test.
 */
#include "downloads/Release.h"

#include "core/Endpoints.h"
#include "core/Text.h"
#include "model/JsonView.h"

#include <fmt/format.h>

namespace kelvarin {

namespace {

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool names_a_setup_program(std::string_view name) {
  const std::string lower = ascii_lower(name);
  return lower.ends_with(".exe") && lower.find("setup") != std::string::npos;
}

// A name that stays one file in the download folder.
bool plain_file_name(std::string_view name) {
  // The name must not be empty, since front() is undefined then; setup_asset_of rules that out
  // first. The leading-dot test refuses "." and ".." along with hidden names.
  return name.find_first_of("/:\\") == std::string_view::npos && name.front() != '.';
}

std::optional<SetupAsset> setup_asset_of(JsonView assets, std::string_view repository) {
  const std::string prefix = release_download_prefix(repository);
  for (JsonView asset : assets.elements()) {
    auto name = asset["name"].string();
    if (!asset.is_object() || !name || name->empty() || !names_a_setup_program(*name)) continue;
    auto url = asset["browser_download_url"].string();
    // An unfit asset is passed over rather than ending the search, so a later one can still be
    // chosen.
    if (!url || !plain_file_name(*name) || !lies_under(*url, prefix)) continue;
    SetupAsset found;
    found.name = std::string(*name);
    found.url = std::string(*url);
    found.sha256 = sha256_digest_of(asset["digest"]);
    found.size = asset["size"].uint().value_or(0);
    return found;
  }
  return std::nullopt;
}

}  // namespace

std::string release_download_prefix(std::string_view repository) {
  return fmt::format("{}/{}/releases/download/", endpoints()->github_web, repository);
}

std::string releases_page_url(std::string_view repository) {
  return fmt::format("{}/{}/releases", endpoints()->github_web, repository);
}

bool lies_under(std::string_view url, std::string_view prefix) {
  if (!url.starts_with(prefix)) return false;
  std::string_view rest = url.substr(prefix.size());
  if (rest.find('\\') != std::string_view::npos) return false;
  // Lower-cased so that "%2E" is caught like "%2e". The query and fragment are searched too, as
  // they are cut off only afterwards.
  const std::string lower = ascii_lower(rest);
  for (std::string_view encoded : {"%2e", "%2f", "%5c"})
    if (lower.find(encoded) != std::string::npos) return false;
  // Segments up to the query or fragment, where a path ends.
  rest = rest.substr(0, rest.find_first_of("?#"));
  // For "v1/../x" the segments are "v1" and then "..", which fails. An empty rest is one empty
  // segment and passes.
  for (;;) {
    const size_t slash = rest.find('/');
    const std::string_view segment = rest.substr(0, slash);
    if (segment == "." || segment == "..") return false;
    if (slash == std::string_view::npos) return true;
    rest.remove_prefix(slash + 1);
  }
}

std::optional<std::string> sha256_digest_of(JsonView digest) {
  auto text = digest.string();
  constexpr std::string_view prefix = "sha256:";
  // The whole text must be 7 + 64 = 71 characters, so the substr below leaves exactly the digits.
  if (!text || text->size() != prefix.size() + 64 || !text->starts_with(prefix)) return std::nullopt;
  std::string hex(text->substr(prefix.size()));
  for (char c : hex)
    if (!is_hex(c)) return std::nullopt;
  return ascii_lower(hex);
}

std::optional<ReleaseInfo> read_release_info(JsonView release, std::string_view repository, bool installers) {
  auto tag = release["tag_name"].string();
  if (!release.is_object() || !tag) return std::nullopt;
  ReleaseInfo info;
  info.tag = std::string(*tag);
  auto name = release["name"].string();
  info.name = name && !name->empty() ? std::string(*name) : info.tag;
  info.body = release["body"].string_copy().value_or("");
  info.html_url = release["html_url"].string_copy().value_or("");
  info.prerelease = release["prerelease"].boolean().value_or(false);
  if (installers) info.setup_asset = setup_asset_of(release["assets"], repository);
  return info;
}

std::string release_page_to_open(const ReleaseInfo& release, std::string_view repository) {
  const std::string page = releases_page_url(repository);
  // The added slash keeps a sibling such as "releases-old" from matching. An empty html_url fails
  // the test and gives the releases page.
  if (lies_under(release.html_url, page + "/")) return release.html_url;
  return page;
}

}  // namespace kelvarin
