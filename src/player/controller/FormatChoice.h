#pragma once
// Which adaptive video and audio format the player (and the hover preview) plays: the height class
// of a format, the codec rank, the quality cap, HDR, frame rate and bitrate preferences, the audio
// language rules and every tie-break; the audio rendition handed to the HLS proxy; and the height
// classes the quality menu offers. Pure functions over a StreamSet; results point into it.
//
// Thread safety: pure; any thread.

#include "api/streams/StreamSet.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin::player {

inline constexpr uint32_t kStandardHeights[] = {144, 240, 360, 480, 720, 1080, 1440, 2160, 4320};

// The nearest standard height (ties to the lower one) of the format's height, or, when its width
// is known, of max(shorter side, longer side * 9 / 16).
uint32_t height_class(const StreamFormat& format);

// 3 for the preferred family, else vp9 2, h264 1, av1 0. Families come from the codecs text:
// "av01..." av1, "vp9"/"vp09" vp9, anything else h264.
int codec_rank(std::string_view codecs, std::string_view codec_pref);

// What format choice reads of the settings.
struct FormatPrefs {
  std::string codec_pref = "vp9";
  bool enhanced_bitrate = false;  // bitrate before codec rank
  bool original_audio = true;     // the default track over one in the content language
  std::string language = "en";    // the content language
};

struct AvChoice {
  const StreamFormat* video = nullptr;
  const StreamFormat* audio = nullptr;
};

// The best video format within the cap (0: none; nothing fits: the lowest class) and the audio
// format for the wanted track name (none: by the language rules), preferring Opus, then bitrate.
AvChoice select_av_formats(const StreamSet& set, uint32_t max_height, const FormatPrefs& prefs,
                           const std::optional<std::string>& wanted_audio);

// The audio rendition name for the HLS proxy: the wanted one, else the one in the content language
// (with original audio off), else the default rendition's name.
std::optional<std::string> choose_audio_track(const StreamSet& set, const FormatPrefs& prefs,
                                              const std::optional<std::string>& wanted_audio);

// The height classes of the formats that have a height, in list order.
std::vector<uint32_t> quality_classes(const std::vector<StreamFormat>& formats);

}  // namespace kelvarin::player
