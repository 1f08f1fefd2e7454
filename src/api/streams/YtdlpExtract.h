#pragma once
// Taking a video's streams from the external yt-dlp program: one run of "yt-dlp -J" (and a second
// one with other player clients when the first failure suggests it), its JSON read into a
// StreamSet with source "yt-dlp".
//
// Thread safety: any worker thread; blocks for the whole run. Runs share nothing.

#include "api/streams/StreamSet.h"
#include "core/Result.h"
#include "model/Ids.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin {

struct YtdlpOptions {
  // Finds the program before each run (the composition root passes the program's yt-dlp lookup);
  // without one there is no yt-dlp.
  std::function<std::optional<std::filesystem::path>()> find;
  // A run that takes longer is killed with everything it started.
  std::chrono::milliseconds time_limit{120'000};
  // The proxy setting as it is stored, and the IPv4-only setting, of the caller's snapshot.
  std::string proxy;
  bool force_ipv4 = false;
};

// The arguments of a run (after the program name), in order.
std::vector<std::string> ytdlp_arguments(const std::string& video_id,
                                         const std::optional<std::filesystem::path>& cookies, bool second_run,
                                         const YtdlpOptions& options);

// The set described by yt-dlp's -J output; fails only when the text is not JSON. Formats and
// playlists whose address is not a plain http(s) one (core/Url.h) are left out; a caption track
// with such an address keeps an empty one.
Result<StreamSet> parse_ytdlp_json(std::string_view json, const std::string& video_id);

// Whether a failure text suggests running once more with other player clients: it mentions
// "not available", "unavailable", "requested format" or "reloaded" (any letter case) and not
// "cancelled". The download worker asks the same of its failed downloads.
bool classify_ytdlp_error(std::string_view text);

// Runs yt-dlp for the video, signed in with the cookie file when given.
Result<StreamSet> ytdlp_extract(const std::string& video_id, const std::optional<std::filesystem::path>& cookies,
                                const YtdlpOptions& options = {});

}  // namespace kelvarin
