#include "downloads/YtdlpTool.h"

#include "core/Text.h"
#include "platform/Platform.h"
#include "settings/Settings.h"

#include <string>

namespace kelvarin {

namespace fs = std::filesystem;

std::optional<fs::path> find_ytdlp() {
  std::string configured = current_settings()->ytdlp_path;
  size_t a = configured.find_first_not_of(" \t\r\n"), b = configured.find_last_not_of(" \t\r\n");
  if (a != std::string::npos) {
    fs::path p = fs::u8path(configured.substr(a, b - a + 1));
    if (platform::is_executable_file(p)) return p;
  }
  return platform::find_program_on_path("yt-dlp");
}

bool classify_ytdlp_error(std::string_view text) {
  std::string lower = ascii_lower(text);
  if (lower.find("cancelled") != std::string::npos) return false;
  for (const char* marker : {"not available", "unavailable", "requested format", "reloaded"})
    if (lower.find(marker) != std::string::npos) return true;
  return false;
}

}  // namespace kelvarin
