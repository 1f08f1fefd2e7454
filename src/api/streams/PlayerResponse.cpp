#include "api/streams/PlayerResponse.h"

#include "core/Decimal.h"
#include "core/Text.h"
#include "core/Url.h"
#include "model/JsonHelpers.h"
#include "model/Unicode.h"

#include <array>
#include <cstdlib>
#include <vector>

namespace kelvarin {

namespace {

// The id's language part: up to its first ".".
std::string_view id_language_part(std::string_view id) { return id.substr(0, id.find('.')); }

bool ends_with_dot4(std::string_view id) { return id.size() >= 2 && id.ends_with(".4"); }

// Step 1 of the original-language inference: the raw audio objects of both format lists.
std::optional<std::string> original_from_formats(JsonView streaming) {
  std::optional<std::string> fallback;
  for (const char* list : {"adaptiveFormats", "formats"}) {
    for (JsonView f : streaming[list].elements()) {
      auto mime = f["mimeType"].string();
      if (!mime || !mime->starts_with("audio")) continue;
      JsonView track = f["audioTrack"];
      std::string_view xtags = f["xtags"].string().value_or("");
      std::string_view id = track["id"].string().value_or("");
      std::string_view name = track["displayName"].string().value_or("");
      bool is_default = track["audioIsDefault"].boolean().value_or(false);
      bool dubbed = track["isAutoDubbed"].boolean().value_or(false);

      std::optional<std::string> language = audio_track_label(id_language_part(id));
      if (!language) {
        std::string_view rest = xtags;
        while (true) {
          size_t colon = rest.find(':');
          std::string_view piece = rest.substr(0, colon);
          if (piece.starts_with("lang=")) {
            language = audio_track_label(piece.substr(5));
            break;
          }
          if (colon == std::string_view::npos) break;
          rest.remove_prefix(colon + 1);
        }
        if (!language) continue;
      }
      bool original =
          xtags.find("acont=original") != std::string_view::npos || is_original_audio_label(name) || id.ends_with(".4");
      if (original) return language;
      if (is_default && !dubbed && !fallback) fallback = language;
    }
  }
  return fallback;
}

std::optional<std::string> infer_original_language(JsonView captions, JsonView streaming) {
  if (auto found = original_from_formats(streaming)) return found;
  JsonView tracks = captions["audioTracks"];
  for (JsonView t : tracks.elements()) {
    auto id = t["audioTrackId"].string();
    if (!id || !ends_with_dot4(*id)) continue;
    if (auto label = audio_track_label(id_language_part(*id))) return label;
  }
  if (tracks.is_array() && tracks.size() == 1)
    if (auto id = tracks[size_t{0}]["audioTrackId"].string()) return audio_track_label(id_language_part(*id));
  return std::nullopt;
}

std::optional<size_t> choose_default_caption(JsonView captions, const std::optional<std::string>& original,
                                             size_t caption_count) {
  uint64_t n = captions["defaultAudioTrackIndex"].uint().value_or(0);
  JsonView tracks = captions["audioTracks"];
  if (!tracks.is_array()) return std::nullopt;

  JsonView chosen;
  for (JsonView t : tracks.elements()) {
    auto id = t["audioTrackId"].string();
    if (id && ends_with_dot4(*id)) {
      chosen = t;
      break;
    }
  }
  if (!chosen && original) {
    std::string want = ascii_lower(*original);
    for (JsonView t : tracks.elements()) {
      auto id = t["audioTrackId"].string();
      if (id && ascii_lower(id_language_part(*id)) == want) {
        chosen = t;
        break;
      }
    }
  }
  if (!chosen && n < tracks.size()) chosen = tracks[static_cast<size_t>(n)];
  auto index = chosen["defaultCaptionTrackIndex"].uint();
  if (!index || *index >= caption_count) return std::nullopt;
  return static_cast<size_t>(*index);
}

// The i-th "."-separated field, or none.
std::optional<std::string_view> dot_field(std::string_view text, size_t i) {
  for (size_t k = 0; k < i; ++k) {
    size_t dot = text.find('.');
    if (dot == std::string_view::npos) return std::nullopt;
    text.remove_prefix(dot + 1);
  }
  return text.substr(0, text.find('.'));
}

void replace_all(std::string& s, std::string_view from, std::string_view to) {
  if (from.empty()) return;
  for (size_t pos = 0; (pos = s.find(from, pos)) != std::string::npos; pos += to.size())
    s.replace(pos, from.size(), to);
}

std::optional<Storyboard> parse_storyboard(JsonView answer) {
  auto spec = answer["storyboards"]["playerStoryboardSpecRenderer"]["spec"].string();
  if (!spec) return std::nullopt;
  std::vector<std::string_view> pieces;
  for (std::string_view rest = *spec;;) {
    size_t bar = rest.find('|');
    pieces.push_back(rest.substr(0, bar));
    if (bar == std::string_view::npos) break;
    rest.remove_prefix(bar + 1);
  }
  if (pieces.size() < 2) return std::nullopt;
  size_t level = pieces.size() - 2;
  std::vector<std::string_view> fields;
  for (std::string_view rest = pieces.back();;) {
    size_t hash = rest.find('#');
    fields.push_back(rest.substr(0, hash));
    if (hash == std::string_view::npos) break;
    rest.remove_prefix(hash + 1);
  }
  if (fields.size() < 8) return std::nullopt;
  std::array<uint32_t, 6> numbers{};
  for (size_t i = 0; i < 6; ++i) {
    auto v = parse_u32(fields[i]);
    if (!v) return std::nullopt;
    numbers[i] = *v;
  }
  Storyboard sb;
  sb.url_template = std::string(pieces.front());
  replace_all(sb.url_template, "$L", std::to_string(level));
  replace_all(sb.url_template, "$N", fields[6]);
  sb.url_template += "&sigh=";
  sb.url_template += fields[7];
  sb.frame_width = numbers[0];
  sb.frame_height = numbers[1];
  sb.frame_count = numbers[2];
  sb.columns = numbers[3];
  sb.rows = numbers[4];
  sb.interval_ms = numbers[5];
  return sb;
}

}  // namespace

std::optional<StreamFormat> parse_format(JsonView format) {
  auto url = format["url"].string();
  if (!url || !is_plain_http_url(*url)) return std::nullopt;
  StreamFormat f;
  f.url = std::string(*url);
  std::string_view mime = format["mimeType"].string().value_or("");
  if (size_t semi = mime.find(';'); semi != std::string_view::npos) {
    f.mime_type = std::string(trim_unicode(mime.substr(0, semi)));
    std::string_view codecs = trim_unicode(mime.substr(semi + 1));
    while (codecs.starts_with("codecs=")) codecs.remove_prefix(7);
    while (!codecs.empty() && codecs.front() == '"') codecs.remove_prefix(1);
    while (!codecs.empty() && codecs.back() == '"') codecs.remove_suffix(1);
    f.codecs = std::string(codecs);
  } else {
    f.mime_type = std::string(mime);
  }
  f.is_audio = f.mime_type.starts_with("audio");
  f.itag = static_cast<uint32_t>(format["itag"].uint().value_or(0));
  f.bitrate = format["bitrate"].uint().value_or(0);
  f.width = static_cast<uint32_t>(format["width"].uint().value_or(0));
  f.height = static_cast<uint32_t>(format["height"].uint().value_or(0));
  f.fps = static_cast<uint32_t>(format["fps"].uint().value_or(0));
  f.quality_label = std::string(format["qualityLabel"].string().value_or(""));
  if (auto name = format["audioTrack"]["displayName"].string()) f.audio_track_name = std::string(*name);
  f.audio_is_default = format["audioTrack"]["audioIsDefault"].boolean().value_or(true);
  if (auto length = format["contentLength"].string()) f.content_length = parse_u64(*length);
  return f;
}

StreamSet parse_player_response(JsonView answer) {
  StreamSet set;
  JsonView details = answer["videoDetails"];
  JsonView streaming = answer["streamingData"];
  JsonView captions = answer["captions"]["playerCaptionsTracklistRenderer"];
  set.video_id = std::string(details["videoId"].string().value_or(""));
  set.title = std::string(details["title"].string().value_or(""));
  set.author = std::string(details["author"].string().value_or(""));
  set.channel_id = std::string(details["channelId"].string().value_or(""));
  if (auto length = details["lengthSeconds"].string()) set.length_seconds = parse_u64(*length).value_or(0);
  if (auto views = details["viewCount"].string()) set.view_count = parse_u64(*views);
  set.description = std::string(details["shortDescription"].string().value_or(""));
  set.is_live = details["isLive"].boolean().value_or(false);
  if (auto hls = streaming["hlsManifestUrl"].string(); hls && is_plain_http_url(*hls))
    set.hls_manifest_url = std::string(*hls);

  for (JsonView e : streaming["adaptiveFormats"].elements()) {
    if (auto f = parse_format(e)) (f->is_audio ? set.audio_formats : set.video_formats).push_back(std::move(*f));
  }
  for (JsonView e : streaming["formats"].elements()) {
    if (auto f = parse_format(e)) {
      f->is_muxed = true;
      set.muxed_formats.push_back(std::move(*f));
    }
  }

  for (JsonView t : captions["captionTracks"].elements()) {
    auto base = t["baseUrl"].string();
    if (!base || !is_plain_http_url(*base)) continue;
    CaptionTrack track;
    track.language = std::string(t["languageCode"].string().value_or(""));
    track.name = text_of(t["name"]);
    std::string url(*base);
    replace_all(url, "&fmt=srv3", "");
    track.url = url + "&fmt=vtt";
    track.is_auto = t["kind"].string().value_or("") == "asr";
    set.caption_tracks.push_back(std::move(track));
  }

  set.original_audio_language = infer_original_language(captions, streaming);
  set.default_caption_index = choose_default_caption(captions, set.original_audio_language, set.caption_tracks.size());
  set.storyboard = parse_storyboard(answer);
  sort_stream_formats(set);
  return set;
}

std::optional<std::string> audio_track_label(std::string_view code) {
  std::string_view t = trim_unicode(code);
  while (t.ends_with("-orig")) t.remove_suffix(5);
  t = trim_unicode(t);
  if (t.empty()) return std::nullopt;
  std::string lower = ascii_lower(t);
  for (const char* placeholder : {"unknown", "none", "und", "zxx", "mul", "qaa"})
    if (lower == placeholder) return std::nullopt;
  return std::string(t);
}

bool is_original_audio_label(std::string_view name) {
  static constexpr std::array<std::string_view, 8> kMarks = {
      "original", "orijinal", "(orig)", "оригинал", "原声", "オリジナル", "원본", "الأصلية",
  };
  std::string lower = unicode_lower(name);
  for (std::string_view mark : kMarks)
    if (lower.find(mark) != std::string::npos) return true;
  return false;
}

bool is_hdr_codecs(std::string_view codecs) {
  std::string lower = unicode_lower(codecs);
  std::string_view rest = lower;
  while (true) {
    size_t comma = rest.find(',');
    std::string_view entry = trim_unicode(rest.substr(0, comma));
    if (entry.size() >= 4) {
      if (entry.starts_with("vp9.2") || entry.starts_with("vp09.02")) return true;
      // av01.<profile>.<level><tier>.<bit depth>...
      if (entry.starts_with("av01") && dot_field(entry, 3) == "10") return true;
    }
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return false;
}

uint32_t nearest_quality_tier(uint32_t width, uint32_t height) {
  static constexpr std::array<uint32_t, 9> kTiers = {144, 240, 360, 480, 720, 1080, 1440, 2160, 4320};
  uint64_t h = height;
  if (width != 0) {
    uint64_t small = std::min(width, height), large = std::max(width, height);
    h = std::max(small, large * 9 / 16);
  }
  uint32_t best = kTiers[0];
  uint64_t best_diff = h > best ? h - best : best - h;
  for (uint32_t tier : kTiers) {
    uint64_t diff = h > tier ? h - tier : tier - h;
    if (diff < best_diff) {
      best = tier;
      best_diff = diff;
    }
  }
  return best;
}

}  // namespace kelvarin
