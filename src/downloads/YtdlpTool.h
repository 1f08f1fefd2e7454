#pragma once
// Finding the yt-dlp program and reading its failures.
//
// Thread safety: any thread.

#include <filesystem>
#include <optional>
#include <string_view>

namespace kelvarin {

// A usable yt-dlp: the ytdlp_path setting when it names an existing file, else "yt-dlp" on the
// PATH; none when neither exists.
std::optional<std::filesystem::path> find_ytdlp();

// Whether a failure text suggests running once more with other player clients: it mentions
// "not available", "unavailable", "requested format" or "reloaded" (any letter case) and not
// "cancelled".
bool classify_ytdlp_error(std::string_view text);

}  // namespace kelvarin
