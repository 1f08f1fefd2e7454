#pragma once
// Reading yt-dlp's failures. Finding the program: downloads/ToolLocation.h.
//
// Thread safety: any thread.

#include "downloads/ToolLocation.h"

#include <string_view>

namespace kelvarin {

// Whether a failure text suggests running once more with other player clients: it mentions
// "not available", "unavailable", "requested format" or "reloaded" (any letter case) and not
// "cancelled".
bool classify_ytdlp_error(std::string_view text);

}  // namespace kelvarin
