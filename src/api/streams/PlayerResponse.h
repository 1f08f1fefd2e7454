#pragma once
// Reading an InnerTube player answer into a StreamSet, and the small label and codec helpers the
// HLS path and the proxy share.
//
// Thread safety: pure functions; any thread.

#include "api/streams/StreamSet.h"
#include "model/JsonFwd.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kelvarin {

// The set described by a player answer: details, direct formats, captions, original-audio language,
// default caption track and storyboard, formats in canonical order. `source` is left empty and
// `is_hls` false for the caller to set. Never fails: missing or ill-typed members give defaults.
// Only plain http(s) addresses are kept (core/Url.h): a format, playlist or caption track with any
// other address is left out, as if the answer did not have it.
StreamSet parse_player_response(JsonView answer);

// One format object; none when it has no string `url` (cipher-only formats) or one that is not a plain
// http(s) address. `is_muxed` stays false.
std::optional<StreamFormat> parse_format(JsonView format);

// The language label of an audio track id or language code: trimmed, every trailing "-orig"
// removed, none when empty or a placeholder code (unknown, none, und, zxx, mul, qaa).
std::optional<std::string> audio_track_label(std::string_view code);

// Whether an audio track's display name says it is the original audio, in any of the languages
// YouTube labels it in.
bool is_original_audio_label(std::string_view name);

// Whether a codecs text (one codec or a comma-separated list) holds a 10-bit video codec.
bool is_hdr_codecs(std::string_view codecs);

// The quality tier (144 ... 4320) of a picture: rated by its short side, or by the 16:9-equivalent
// height of its long side when that is larger; by the height alone when the width is 0. Ties go to
// the lower tier.
uint32_t nearest_quality_tier(uint32_t width, uint32_t height);

}  // namespace kelvarin
