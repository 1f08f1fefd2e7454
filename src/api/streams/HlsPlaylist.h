#pragma once
// Reading the HLS master playlist that the iOS and visionOS player clients get: one video format per
// variant quality, one audio format per named audio rendition, and the playlist's original language.
//
// Thread safety: pure functions.

#include "api/streams/StreamSet.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin {

// The value of an attribute: the first "NAME=" anywhere in the line (no check of what stands
// before it), quoted or up to the next comma. None when the key does not occur.
std::optional<std::string> hls_attr(std::string_view line, std::string_view name);

// The quoted NAME attribute (",NAME=\"" or else ":NAME=\""), up to the next double quote.
std::optional<std::string> hls_name_attr(std::string_view line);

struct HlsMasterReading {
  std::vector<StreamFormat> variants;    // one per (tier, frame rate), in order of first appearance
  std::vector<StreamFormat> renditions;  // named audio renditions, duplicates by name dropped
  std::optional<std::string> original_language;
};

// Reads a master playlist's variants and audio renditions.
HlsMasterReading read_hls_master(std::string_view text);

// Replaces the set's formats by the playlist's (renditions only when there are two or more), takes
// the playlist's original language when the set has none, and marks the set as HLS from `source`.
void apply_hls_master(StreamSet& set, HlsMasterReading reading, const char* source);

// The text's lines: split at "\n", one "\r" before it removed, no empty piece after a final "\n".
std::vector<std::string_view> split_playlist_lines(std::string_view text);

}  // namespace kelvarin
