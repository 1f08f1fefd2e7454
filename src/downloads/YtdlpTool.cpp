/*
 * Sorts yt-dlp error texts by substrings, ignoring ASCII case: one of four markers gives true, but
 * "cancelled" anywhere gives false first.
 */
#include "downloads/YtdlpTool.h"

#include "core/Text.h"

#include <string>

namespace kelvarin {

bool classify_ytdlp_error(std::string_view text) {
  std::string lower = ascii_lower(text);
  if (lower.find("cancelled") != std::string::npos) return false;
  for (const char* marker : {"not available", "unavailable", "requested format", "reloaded"})
    if (lower.find(marker) != std::string::npos) return true;
  return false;
}

}  // namespace kelvarin
