#pragma once
// How the engines are configured: the main engine's creation options, the preview engine's, the
// proxy option both share, and the caption look pushed into an engine whenever tracks or settings
// are applied.
//
// Thread safety: pure functions, except apply_caption_style (the engine's owner thread).

#include "player/controller/PlaybackSettings.h"
#include "player/mpv/Engine.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelvarin::player {

inline constexpr const char* kEngineUserAgent =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/140.0.0.0 Safari/537.36";

// Whether the proxy setting goes to the engines: trimmed and lower-cased, it begins with "http://"
// or "https://" (the engines cannot use other schemes).
bool mpv_proxy_option(std::string_view proxy);

// What a loaded file may open, for both engines: no scripts, no unsafe playlist entries, and the
// demuxer's own nested opens (HLS segments and keys, references inside a container) only over
// http(s), never a local file or another protocol. The address loaded itself is checked before
// (StreamAddress.h); these hold for whatever that address then refers to.
const EngineOptions& restricted_loading_options();

// The main engine's options in the order they are applied, the restricted loading ones last before
// the proxy. A proxy (which may carry a password)
// comes before the log file, so the engine has it before it starts writing its log.
EngineOptions main_engine_options(const PlaybackSettings& settings, const std::optional<std::string>& log_file);

// The log file the main engine writes: KELVARIN_MPV_LOG when set to valid UTF-8.
std::optional<std::string> engine_log_file_from_environment();

// The hover preview engine's options: muted, no audio or subtitle track, a small cache.
EngineOptions preview_engine_options(const PlaybackSettings& settings);

// "#AARRGGBB" of a colour and an opacity in percent (above 100 counts as 100).
std::string mpv_color(uint32_t rgb, uint32_t opacity_percent);

using PropertyList = std::vector<std::pair<std::string, std::string>>;

// The caption look as engine properties, in the order they are set.
PropertyList caption_style_properties(const PlaybackSettings& settings);

// Sets the caption look on the engine. Where the engine has no "sub-border-style" (libmpv 0.35),
// the background box follows "sub-back-color" alone, so a look without the box also makes that
// colour fully transparent.
void apply_caption_style(Engine& engine, const PlaybackSettings& settings);

}  // namespace kelvarin::player
