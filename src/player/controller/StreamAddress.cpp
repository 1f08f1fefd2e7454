/*
 * Chooses what the engine opens for a set of streams and writes the options that go with it. A set
 * takes the first path that fits: the HLS playlist through the proxy, the manifest as it is,
 * separately chosen formats, then a muxed format. Addresses pass the http check before they go to
 * the proxy and again when they come back, and a refusal at either point yields none.
 */
#include "player/controller/StreamAddress.h"

#include "core/Url.h"
#include "player/proxy/StreamProxy.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>

namespace kelvarin::player {

StreamAddresses proxy_stream_addresses(proxy::ProxyService& proxy) {
  return {[&proxy](const std::string& url, uint32_t max, const std::optional<std::string>& audio) {
            return proxy.proxied_hls_url(url, max, audio);
          },
          [&proxy](const std::string& url, std::optional<uint64_t> length, const std::string& mime) {
            return proxy.proxy_stream_url(url, length, mime);
          }};
}

// std::to_chars ignores the locale, so the separator is always a dot; a decimal comma would split
// the comma-separated options. Infinity and NaN become "0".
std::string plain_decimal(double value) {
  if (!std::isfinite(value)) return "0";
  // Fixed notation can be long: the largest double has 309 digits before the point, and the
  // smallest needs over 320 characters.
  char buf[400];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
  if (ec != std::errc()) return "0";
  std::string out(buf, end);
  if (out == "-0") out = "0";
  return out;
}

// The count is in bytes, not characters: "a,b" gives "%3%a,b", and a two-byte UTF-8 letter counts
// as 2.
std::string length_prefixed(const std::string& text) { return fmt::format("%{}%{}", text.size(), text); }

namespace {

// An address from outside as the engine may open it: checked, then its proxy form, checked again.
std::optional<std::string> checked(const std::optional<std::string>& address) {
  if (!address || !is_plain_http_url(*address)) return std::nullopt;
  return address;
}

std::optional<std::string> stream_address(const StreamFormat& f, const StreamAddresses& addresses) {
  if (!checked(f.url)) return std::nullopt;
  return checked(addresses.stream(f.url, f.content_length, f.mime_type));
}

std::optional<std::string> hls_address(const std::optional<std::string>& manifest, uint32_t max,
                                       const std::optional<std::string>& audio, const StreamAddresses& addresses) {
  if (!checked(manifest)) return std::nullopt;
  return checked(addresses.hls(*manifest, max, audio));
}

}  // namespace

std::optional<std::string> edl_join_url(const StreamFormat* video, const StreamFormat* audio,
                                        const StreamAddresses& addresses) {
  if (video && audio) {
    auto v = stream_address(*video, addresses);
    auto a = stream_address(*audio, addresses);
    // One refused half refuses the whole join, so a video is not opened silently without its
    // chosen audio.
    if (!v || !a) return std::nullopt;
    return "edl://!no_clip;!no_chapters;" + length_prefixed(*v) + ";!new_stream;!no_clip;!no_chapters;" +
           length_prefixed(*a);
  }
  if (video) return stream_address(*video, addresses);
  if (audio) return stream_address(*audio, addresses);
  return std::nullopt;
}

std::optional<std::string> main_stream_url(const StreamSet& set, uint32_t max_height, bool audio_only,
                                           const FormatPrefs& prefs, const std::optional<std::string>& audio_track,
                                           const StreamAddresses& addresses) {
  if (set.is_hls)
    return hls_address(set.hls_manifest_url, max_height, choose_audio_track(set, prefs, audio_track), addresses);
  // The manifest goes out unproxied here, so max_height and audio_track have no effect on this
  // path.
  if (set.is_live || (set.video_formats.empty() && set.muxed_formats.empty())) return checked(set.hls_manifest_url);
  AvChoice choice = select_av_formats(set, max_height, prefs, audio_track);
  // Without an audio choice either, this falls through to the muxed formats, even for audio only.
  if (audio_only) choice.video = nullptr;
  if (choice.video || choice.audio) return edl_join_url(choice.video, choice.audio, addresses);
  if (set.muxed_formats.empty()) return std::nullopt;
  // Takes the last muxed entry, where the preview takes the first; neither goes through the proxy.
  return checked(set.muxed_formats.back().url);
}

std::optional<std::string> preview_stream_url(const StreamSet& set, const FormatPrefs& prefs,
                                              const StreamAddresses& addresses) {
  if (set.is_hls) return hls_address(set.hls_manifest_url, 360, std::nullopt, addresses);
  if (set.is_live || (set.video_formats.empty() && set.muxed_formats.empty())) return checked(set.hls_manifest_url);
  AvChoice choice = select_av_formats(set, 360, prefs, std::nullopt);
  if (choice.video) return edl_join_url(choice.video, nullptr, addresses);
  if (set.muxed_formats.empty()) return std::nullopt;
  return checked(set.muxed_formats.front().url);
}

std::string per_file_options(const LoadOptions& o) {
  std::string out = "speed=" + plain_decimal(o.speed);
  if (o.hls_vod) out += ",demuxer-lavf-analyzeduration=0.8";
  // A start of zero or below is left out. Speed 1.25, start 90, not paused and title "Hi" give
  // "speed=1.25,start=90,pause=no,force-media-title=%2%Hi".
  if (o.start && *o.start > 0) out += ",start=" + plain_decimal(*o.start);
  out += o.paused ? ",pause=yes" : ",pause=no";
  if (o.title) out += ",force-media-title=" + length_prefixed(*o.title);
  return out;
}

}  // namespace kelvarin::player
