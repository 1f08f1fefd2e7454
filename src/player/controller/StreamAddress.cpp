#include "player/controller/StreamAddress.h"

#include "player/proxy/StreamProxy.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>

namespace kelvarin::player {

StreamAddresses proxy_stream_addresses() {
  return {[](const std::string& url, uint32_t max, const std::optional<std::string>& audio) {
            return proxy::proxied_hls_url(url, max, audio);
          },
          [](const std::string& url, std::optional<uint64_t> length, const std::string& mime) {
            return proxy::proxy_stream_url(url, length, mime);
          }};
}

std::string plain_decimal(double value) {
  if (!std::isfinite(value)) return "0";
  char buf[400];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
  if (ec != std::errc()) return "0";
  std::string out(buf, end);
  if (out == "-0") out = "0";
  return out;
}

std::string length_prefixed(const std::string& text) { return fmt::format("%{}%{}", text.size(), text); }

std::optional<std::string> edl_join_url(const StreamFormat* video, const StreamFormat* audio,
                                        const StreamAddresses& addresses) {
  auto address = [&](const StreamFormat& f) { return addresses.stream(f.url, f.content_length, f.mime_type); };
  if (video && audio)
    return "edl://!no_clip;!no_chapters;" + length_prefixed(address(*video)) + ";!new_stream;!no_clip;!no_chapters;" +
           length_prefixed(address(*audio));
  if (video) return address(*video);
  if (audio) return address(*audio);
  return std::nullopt;
}

std::optional<std::string> main_stream_url(const StreamSet& set, uint32_t max_height, bool audio_only,
                                           const FormatPrefs& prefs, const std::optional<std::string>& audio_track,
                                           const StreamAddresses& addresses) {
  if (set.is_hls) {
    auto audio = choose_audio_track(set, prefs, audio_track);
    if (!set.hls_manifest_url) return std::nullopt;
    return addresses.hls(*set.hls_manifest_url, max_height, audio);
  }
  if (set.is_live || (set.video_formats.empty() && set.muxed_formats.empty())) return set.hls_manifest_url;
  AvChoice choice = select_av_formats(set, max_height, prefs, audio_track);
  if (audio_only) choice.video = nullptr;
  if (choice.video || choice.audio) return edl_join_url(choice.video, choice.audio, addresses);
  if (set.muxed_formats.empty()) return std::nullopt;
  return set.muxed_formats.back().url;
}

std::optional<std::string> preview_stream_url(const StreamSet& set, const FormatPrefs& prefs,
                                              const StreamAddresses& addresses) {
  if (set.is_hls) {
    if (!set.hls_manifest_url) return std::nullopt;
    return addresses.hls(*set.hls_manifest_url, 360, std::nullopt);
  }
  if (set.is_live || (set.video_formats.empty() && set.muxed_formats.empty())) return set.hls_manifest_url;
  AvChoice choice = select_av_formats(set, 360, prefs, std::nullopt);
  if (choice.video) return edl_join_url(choice.video, nullptr, addresses);
  if (set.muxed_formats.empty()) return std::nullopt;
  return set.muxed_formats.front().url;
}

std::string per_file_options(const LoadOptions& o) {
  std::string out = "speed=" + plain_decimal(o.speed);
  if (o.hls_vod) out += ",demuxer-lavf-analyzeduration=0.8";
  if (o.start && *o.start > 0) out += ",start=" + plain_decimal(*o.start);
  out += o.paused ? ",pause=yes" : ",pause=no";
  if (o.title) out += ",force-media-title=" + length_prefixed(*o.title);
  return out;
}

}  // namespace kelvarin::player
