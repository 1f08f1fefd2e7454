#include "api/streams/HlsPlaylist.h"

#include "core/Decimal.h"
#include "api/streams/PlayerResponse.h"
#include "core/Text.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <unordered_set>

namespace kelvarin {


std::vector<std::string_view> split_playlist_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    if (nl != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  return lines;
}

std::optional<std::string> hls_attr(std::string_view line, std::string_view name) {
  std::string key = std::string(name) + "=";
  size_t at = line.find(key);
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view piece = line.substr(at + key.size());
  piece = piece.substr(0, piece.find(key));
  if (piece.starts_with('"')) {
    piece.remove_prefix(1);
    return std::string(piece.substr(0, piece.find('"')));
  }
  return std::string(piece.substr(0, piece.find(',')));
}

std::optional<std::string> hls_name_attr(std::string_view line) {
  std::string_view key = ",NAME=\"";
  size_t at = line.find(key);
  if (at == std::string_view::npos) {
    key = ":NAME=\"";
    at = line.find(key);
  }
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view piece = line.substr(at + key.size());
  piece = piece.substr(0, piece.find(key));
  return std::string(piece.substr(0, piece.find('"')));
}

namespace {

// A decimal floating-point text as a whole frame rate: clamped to the 32-bit range and cut toward
// zero; 0 when unreadable (NaN included).
uint32_t read_frame_rate(std::string_view text) {
  // from_chars takes no leading "+"; anything negative clamps to 0 whatever its form.
  if (text.starts_with('+')) text.remove_prefix(1);
  double v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || std::isnan(v)) return 0;
  if (v <= 0) return 0;
  if (v >= 4294967295.0) return std::numeric_limits<uint32_t>::max();
  return static_cast<uint32_t>(v);
}

}  // namespace

HlsMasterReading read_hls_master(std::string_view text) {
  HlsMasterReading out;
  // What has been seen, so that each line is checked against it at once, however many came before.
  std::unordered_set<std::string> rendition_names;
  std::map<std::pair<uint32_t, uint32_t>, size_t> variant_at;  // (tier, frame rate) -> index
  std::vector<std::string_view> lines = split_playlist_lines(text);
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string_view line = lines[i];
    if (line.size() < 12) continue;
    if (line.starts_with("#EXT-X-MEDIA") && line.find("TYPE=AUDIO") != std::string_view::npos) {
      std::string language;
      if (auto raw = hls_attr(line, "LANGUAGE"))
        if (auto label = audio_track_label(*raw)) language = *label;
      std::optional<std::string> name = hls_name_attr(line);
      bool original = line.find("acont=original") != std::string_view::npos ||
                      line.find("acont%3Doriginal") != std::string_view::npos ||
                      (name && is_original_audio_label(*name));
      if (original && !language.empty() && !out.original_language) out.original_language = language;
      if (!name || !rendition_names.insert(*name).second) continue;
      StreamFormat r;
      r.mime_type = "audio/hls";
      r.quality_label = language;
      r.audio_track_name = std::move(name);
      r.audio_is_default = original;
      r.is_audio = true;
      out.renditions.push_back(std::move(r));
      continue;
    }
    if (line.size() >= 17 && line.starts_with("#EXT-X-STREAM-INF")) {
      if (i + 1 >= lines.size()) break;
      std::string url(trim_unicode(lines[++i]));
      uint32_t width = 0, height = 0;
      if (auto res = hls_attr(line, "RESOLUTION")) {
        size_t x = res->find('x');
        if (x != std::string::npos) {
          auto w = parse_u32(std::string_view(*res).substr(0, x));
          auto h = parse_u32(std::string_view(*res).substr(x + 1));
          if (w && h) {
            width = *w;
            height = *h;
          }
        }
      }
      uint32_t fps = 0;
      if (auto rate = hls_attr(line, "FRAME-RATE")) fps = read_frame_rate(*rate);
      uint64_t bandwidth = 0;
      if (auto bw = hls_attr(line, "BANDWIDTH")) bandwidth = parse_u64(*bw).value_or(0);
      std::string codecs = hls_attr(line, "CODECS").value_or("");
      uint32_t tier = nearest_quality_tier(width, height);

      auto [at, added] = variant_at.try_emplace({tier, fps}, out.variants.size());
      if (!added) {
        StreamFormat* same = &out.variants[at->second];
        bool old_hdr = is_hdr_codecs(same->codecs), new_hdr = is_hdr_codecs(codecs);
        if ((old_hdr == new_hdr && bandwidth > same->bitrate) || (old_hdr && !new_hdr)) {
          same->url = std::move(url);
          same->codecs = std::move(codecs);
          same->bitrate = bandwidth;
        }
        continue;
      }
      StreamFormat v;
      v.url = std::move(url);
      v.mime_type = "application/vnd.apple.mpegurl";
      v.codecs = std::move(codecs);
      v.quality_label = fps > 30 ? fmt::format("{}p{}", tier, fps) : fmt::format("{}p", tier);
      v.bitrate = bandwidth;
      v.width = width;
      v.height = height;
      v.fps = fps;
      out.variants.push_back(std::move(v));
    }
  }
  if (!out.original_language && out.renditions.size() == 1 && !out.renditions[0].quality_label.empty())
    out.original_language = out.renditions[0].quality_label;
  return out;
}

void apply_hls_master(StreamSet& set, HlsMasterReading reading, const char* source) {
  set.video_formats = std::move(reading.variants);
  if (reading.renditions.size() >= 2)
    set.audio_formats = std::move(reading.renditions);
  else
    set.audio_formats.clear();
  set.muxed_formats.clear();
  if (!set.original_audio_language) set.original_audio_language = std::move(reading.original_language);
  set.source = source;
  set.is_hls = true;
}

}  // namespace kelvarin
