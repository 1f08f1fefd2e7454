/*
 * Turns playback settings into name and value lists for the mpv engine. One list is for the main
 * player and a leaner one for previews; both take in the same loading restrictions, and the proxy
 * if its scheme fits. A third list holds the caption style, and it alone is also applied here,
 * property by property, to an Engine.
 */
#include "player/controller/EngineSetup.h"

#include "core/Text.h"
#include "core/Utf8.h"

#include <fmt/format.h>

#include <cmath>
#include <cstdlib>

namespace kelvarin::player {

bool mpv_proxy_option(std::string_view proxy) {
  const std::string lower = ascii_lower(trim_ascii(proxy).substr(0, 8));
  return lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0;
}

// The whitelist names network protocols and leaves out "file", so a playlist from the network
// cannot make the demuxer open local files through it.
const EngineOptions& restricted_loading_options() {
  static const EngineOptions options = {
      {"load-scripts", "no"},
      {"load-unsafe-playlists", "no"},
      {"demuxer-lavf-o", "protocol_whitelist=[http,https,tls,tcp,crypto,httpproxy]"},
  };
  return options;
}

// The volume is passed as a whole number, so 72.6 becomes "73".
EngineOptions main_engine_options(const PlaybackSettings& s, const std::optional<std::string>& log_file) {
  EngineOptions o = {
      {"vo", "libmpv"},
      {"hwdec", s.hwdec ? "auto-copy" : "no"},
      {"keep-open", "yes"},
      {"idle", "yes"},
      {"ytdl", "no"},
      {"terminal", "no"},
      {"input-default-bindings", "no"},
      {"input-vo-keyboard", "no"},
      {"osc", "no"},
      {"cache", "yes"},
      {"demuxer-max-bytes", "96MiB"},
      {"demuxer-max-back-bytes", "24MiB"},
      {"demuxer-readahead-secs", "40"},
      {"network-timeout", "20"},
      {"user-agent", kEngineUserAgent},
      {"volume", fmt::format("{}", static_cast<long long>(std::round(s.volume)))},
      {"volume-max", "150"},
      {"hr-seek", "yes"},
      {"force-seekable", "yes"},
      {"audio-client-name", "Kelvarin"},
      {"sub-font-size", "42"},
      {"sub-border-size", "2.5"},
      {"sub-auto", "no"},
      {"osd-level", "0"},
      {"zimg-fast", "yes"},
      {"zimg-scaler", "bilinear"},
      {"zimg-dither", "no"},
      {"zimg-threads", "auto"},
      {"sws-scaler", "fast-bilinear"},
      {"sws-allow-zimg", "no"},
      {"sws-fast", "yes"},
      {"video-sync", "audio"},
      {"framedrop", "vo"},
      // Without a sound device the sound plays to no output, so a video goes on, and audio only
      // too, instead of ending with nothing left to play.
      {"audio-fallback-to-null", "yes"},
  };
  o.insert(o.end(), restricted_loading_options().begin(), restricted_loading_options().end());
  if (mpv_proxy_option(s.proxy)) o.emplace_back("http-proxy", s.proxy);
  if (log_file) o.emplace_back("log-file", *log_file);
  return o;
}

std::optional<std::string> engine_log_file_from_environment() {
  const char* value = std::getenv("KELVARIN_MPV_LOG");
  if (!value || !is_valid_utf8(value)) return std::nullopt;
  return std::string(value);
}

// Keeps previews cheap: no sound or subtitles, software decoding, the lowest HLS bitrate and a
// quarter of the main engine's forward buffer. The proxy is the only setting read.
EngineOptions preview_engine_options(const PlaybackSettings& s) {
  EngineOptions o = {
      {"vo", "libmpv"},
      {"hwdec", "no"},
      {"mute", "yes"},
      {"aid", "no"},
      {"sid", "no"},
      {"keep-open", "yes"},
      {"idle", "yes"},
      {"ytdl", "no"},
      {"terminal", "no"},
      {"input-default-bindings", "no"},
      {"osc", "no"},
      {"osd-level", "0"},
      {"cache", "yes"},
      {"demuxer-max-bytes", "24MiB"},
      {"network-timeout", "15"},
      {"hls-bitrate", "min"},
      {"user-agent", kEngineUserAgent},
      {"zimg-fast", "yes"},
      {"sws-scaler", "fast-bilinear"},
      {"framedrop", "vo"},
  };
  o.insert(o.end(), restricted_loading_options().begin(), restricted_loading_options().end());
  if (mpv_proxy_option(s.proxy)) o.emplace_back("http-proxy", s.proxy);
  return o;
}

// Alpha comes first, as mpv expects. Adding 50 before the division rounds to nearest: 50 percent
// gives 12800 / 100 = 128, so white becomes #80FFFFFF. The clamp and the mask keep the parts to
// two and six digits.
std::string mpv_color(uint32_t rgb, uint32_t opacity_percent) {
  uint32_t alpha = (std::min<uint32_t>(opacity_percent, 100) * 255 + 50) / 100;
  return fmt::format("#{:02X}{:06X}", alpha, rgb & 0xFFFFFF);
}

PropertyList caption_style_properties(const PlaybackSettings& s) {
  const char* font = s.caption_font == "mono"     ? "Consolas"
                     : s.caption_font == "casual" ? "Comic Sans MS"
                     : s.caption_font == "serif"  ? "Georgia"
                                                  : "Segoe UI";
  PropertyList p = {{"sub-font-size", std::to_string(s.caption_size)},
                    {"sub-font", font},
                    {"sub-bold", "no"},
                    {"sub-margin-y", "40"},
                    {"sub-color", mpv_color(s.caption_color, s.caption_opacity)}};
  // With a background the function returns early, so caption_edge has no effect. Both paths set
  // border style, border size and shadow offset, so a switch replaces the earlier values.
  if (s.caption_background) {
    p.insert(p.end(), {{"sub-border-style", "background-box"},
                       {"sub-back-color", mpv_color(s.caption_bg_color, s.caption_bg_opacity)},
                       {"sub-border-size", "2"},
                       {"sub-shadow-offset", "0"}});
    return p;
  }
  p.insert(p.end(), {{"sub-border-style", "outline-and-shadow"},
                     {"sub-border-color", "#FF000000"},
                     {"sub-shadow-color", "#80000000"}});
  // These defaults stay for an edge name not listed below: outline and shadow together.
  const char *border = "2.5", *shadow = "1";
  if (s.caption_edge == "none") border = "0", shadow = "0";
  else if (s.caption_edge == "shadow") border = "0", shadow = "2";
  else if (s.caption_edge == "outline") border = "2.5", shadow = "0";
  p.insert(p.end(), {{"sub-border-size", border}, {"sub-shadow-offset", shadow}});
  return p;
}

void apply_caption_style(Engine& engine, const PlaybackSettings& s) {
  for (const auto& [name, value] : caption_style_properties(s)) {
    bool taken = engine.set_string(name, value);
    // An engine that does not know sub-border-style draws a box whenever the back colour is
    // visible, so zero alpha removes one left by an earlier style.
    if (!taken && name == "sub-border-style" && !s.caption_background) engine.set_string("sub-back-color", "#00000000");
  }
}

}  // namespace kelvarin::player
