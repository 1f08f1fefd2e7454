/*
 * Picks one video and one audio format out of a StreamSet by filtering first and comparing sort
 * keys after. Video formats are held to the height cap and ranked by video_key; audio formats pass
 * through wider and wider filters until some remain. height_class is the common measure behind the
 * cap, the ranking and the quality list. The chosen formats are pointers into the set's vectors,
 * so the set must outlive them unchanged.
 */
#include "player/controller/FormatChoice.h"

#include "api/streams/PlayerResponse.h"
#include "core/Text.h"

#include <algorithm>
#include <tuple>

namespace kelvarin::player {

namespace {

bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// The result views a literal, not the local copy, so it stays valid after the return. An empty
// codecs text counts as h264.
std::string_view codec_family(std::string_view codecs) {
  std::string l = ascii_lower(codecs);
  if (starts_with(l, "av01")) return "av1";
  if (starts_with(l, "vp9") || starts_with(l, "vp09")) return "vp9";
  return "h264";
}

// Compared field by field, larger is better.
using VideoKey = std::tuple<uint32_t, bool, uint32_t, uint64_t, uint64_t>;

// SDR is compared before frame rate, so at equal height a 30 fps SDR format beats a 60 fps HDR
// one. Bitrate is cut to whole thousands: 2500100 and 2500900 tie, and the next field or the list
// order decides.
VideoKey video_key(const StreamFormat& f, const FormatPrefs& prefs) {
  uint64_t kbps = f.bitrate / 1000;
  uint64_t rank = static_cast<uint64_t>(codec_rank(f.codecs, prefs.codec_pref));
  bool sdr = !is_hdr_codecs(f.codecs);
  return prefs.enhanced_bitrate ? VideoKey{height_class(f), sdr, f.fps, kbps, rank}
                                : VideoKey{height_class(f), sdr, f.fps, rank, kbps};
}

// With cap 720 and classes 1080, 480, 720 the search starts at the 480 entry and ends on 720. With
// cap 240 and classes 1080, 360 nothing fits and 360 is returned, so null means an empty list.
const StreamFormat* choose_video(const std::vector<StreamFormat>& v, uint32_t cap, const FormatPrefs& prefs) {
  if (v.empty()) return nullptr;
  auto fits = [&](const StreamFormat& f) { return cap == 0 || height_class(f) <= cap; };
  size_t start = v.size();
  for (size_t i = 0; i < v.size(); ++i) {
    if (fits(v[i])) {
      start = i;
      break;
    }
  }
  if (start < v.size()) {
    const StreamFormat* best = &v[start];
    VideoKey best_key = video_key(*best, prefs);
    for (size_t i = start + 1; i < v.size(); ++i) {
      if (!fits(v[i])) continue;
      VideoKey key = video_key(v[i], prefs);
      if (key >= best_key) {  // a full tie goes to the later entry
        best = &v[i];
        best_key = key;
      }
    }
    return best;
  }
  // Nothing fits the cap: the lowest class, the earliest of equals.
  const StreamFormat* lowest = &v[0];
  for (const auto& f : v)
    if (height_class(f) < height_class(*lowest)) lowest = &f;
  return lowest;
}

const StreamFormat* choose_audio(const std::vector<StreamFormat>& a, const FormatPrefs& prefs,
                                 const std::optional<std::string>& wanted) {
  if (a.empty()) return nullptr;
  std::vector<const StreamFormat*> candidates;
  auto keep = [&](auto pred) {
    for (const auto& f : a)
      if (pred(f)) candidates.push_back(&f);
  };
  if (wanted) {
    keep([&](const StreamFormat& f) { return f.audio_track_name == *wanted; });
  } else if (!prefs.original_audio) {
    keep([&](const StreamFormat& f) { return f.audio_track_name && starts_with(*f.audio_track_name, prefs.language); });
  }
  // A wanted name that no format carries skips the default-track step and lets the whole list
  // compete.
  if (candidates.empty() && !wanted) keep([](const StreamFormat& f) { return f.audio_is_default; });
  if (candidates.empty()) keep([](const StreamFormat&) { return true; });

  const StreamFormat* best = nullptr;
  for (const StreamFormat* f : candidates) {
    if (!best) {
      best = f;
      continue;
    }
    auto key = [](const StreamFormat* x) {
      return std::make_tuple(x->codecs.find("opus") != std::string::npos, x->bitrate);
    };
    if (key(f) >= key(best)) best = f;
  }
  return best;
}

}  // namespace

// The 9 / 16 term files a wide picture under its usual class: 1920x800 gives max(800, 1080) =
// 1080. With no width known, a height of 600 is 120 away from both 480 and 720 and becomes 480.
// The product is taken in 64 bits so that a huge side cannot overflow.
uint32_t height_class(const StreamFormat& f) {
  uint32_t h = f.height;
  if (f.width != 0) {
    uint32_t shorter = std::min(f.width, f.height), longer = std::max(f.width, f.height);
    h = std::max<uint32_t>(shorter, static_cast<uint32_t>(uint64_t(longer) * 9 / 16));
  }
  uint32_t best = kStandardHeights[0];
  for (uint32_t s : kStandardHeights) {
    auto diff = [&](uint32_t x) { return x > h ? x - h : h - x; };
    if (diff(s) < diff(best)) best = s;  // strictly closer: a tie keeps the lower height
  }
  return best;
}

// With "h264" preferred the ranks are h264 3, vp9 2, av1 0.
int codec_rank(std::string_view codecs, std::string_view codec_pref) {
  std::string_view family = codec_family(codecs);
  if (family == codec_pref) return 3;
  if (family == "vp9") return 2;
  if (family == "h264") return 1;
  return 0;
}

AvChoice select_av_formats(const StreamSet& set, uint32_t max_height, const FormatPrefs& prefs,
                           const std::optional<std::string>& wanted_audio) {
  return {choose_video(set.video_formats, max_height, prefs), choose_audio(set.audio_formats, prefs, wanted_audio)};
}

std::optional<std::string> choose_audio_track(const StreamSet& set, const FormatPrefs& prefs,
                                              const std::optional<std::string>& wanted_audio) {
  if (set.audio_formats.empty()) return std::nullopt;
  if (wanted_audio) return wanted_audio;
  std::optional<std::string> fallback;
  for (const auto& f : set.audio_formats) {
    if (f.audio_is_default) {
      fallback = f.audio_track_name;
      break;
    }
  }
  // An empty language must be skipped here, since it would equal the empty label of a rendition
  // that names no language.
  if (!prefs.original_audio && !prefs.language.empty()) {
    std::string want = ascii_lower(prefs.language);
    for (const auto& f : set.audio_formats) {
      // An HLS rendition keeps its language in quality_label.
      std::string lang = ascii_lower(f.quality_label);
      // "en" takes "en" and "en-US" but not "eng", because the dash is part of the prefix.
      if (lang == want || starts_with(lang, want + "-")) return f.audio_track_name;
    }
  }
  return fallback;
}

// Duplicates stay; Player::quality_heights sorts and removes them. A format without a height is
// left out because height_class would still give it a standard height.
std::vector<uint32_t> quality_classes(const std::vector<StreamFormat>& formats) {
  std::vector<uint32_t> out;
  for (const auto& f : formats)
    if (f.height != 0) out.push_back(height_class(f));
  return out;
}

}  // namespace kelvarin::player
