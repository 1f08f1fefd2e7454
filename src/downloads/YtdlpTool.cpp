#include "downloads/YtdlpTool.h"

#include "core/Text.h"
#include "settings/Settings.h"

#include <cstdlib>
#include <string>
#include <system_error>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace kelvarin {

namespace fs = std::filesystem;

namespace {

bool usable_file(const fs::path& p) {
  std::error_code ec;
  if (!fs::is_regular_file(p, ec)) return false;
#ifdef _WIN32
  return true;
#else
  return ::access(p.c_str(), X_OK) == 0;
#endif
}

}  // namespace

std::optional<fs::path> find_ytdlp() {
  std::string configured = current_settings()->ytdlp_path;
  size_t a = configured.find_first_not_of(" \t\r\n"), b = configured.find_last_not_of(" \t\r\n");
  if (a != std::string::npos) {
    fs::path p = fs::u8path(configured.substr(a, b - a + 1));
    if (usable_file(p)) return p;
  }
#ifdef _WIN32
  const char* name = "yt-dlp.exe";
  const char sep = ';';
#else
  const char* name = "yt-dlp";
  const char sep = ':';
#endif
  const char* path = std::getenv("PATH");
  if (!path) return std::nullopt;
  std::string_view rest = path;
  while (true) {
    size_t cut = rest.find(sep);
    std::string_view dir = rest.substr(0, cut);
    if (!dir.empty()) {
      fs::path candidate = fs::path(std::string(dir)) / name;
      if (usable_file(candidate)) return candidate;
    }
    if (cut == std::string_view::npos) break;
    rest.remove_prefix(cut + 1);
  }
  return std::nullopt;
}

bool classify_ytdlp_error(std::string_view text) {
  std::string lower = ascii_lower(text);
  if (lower.find("cancelled") != std::string::npos) return false;
  for (const char* marker : {"not available", "unavailable", "requested format", "reloaded"})
    if (lower.find(marker) != std::string::npos) return true;
  return false;
}

}  // namespace kelvarin
