/*
 * Builds the set of callbacks through which the external-player code resolves streams, picks
 * formats, gets proxy URLs and starts programs. The resolver, the proxy and the settings holder
 * are kept by reference or pointer, so they must outlive the returned object and every copy of its
 * callbacks.
 */
#include "app/DownloadsWiring.h"

#include "api/streams/StreamResolver.h"
#include "platform/Platform.h"
#include "player/controller/FormatChoice.h"
#include "player/proxy/StreamProxy.h"
#include "settings/Settings.h"
#include "settings/SettingsHolder.h"

namespace kelvarin::app {

ExternalPlayerServices program_external_player_services(std::filesystem::path data_dir, StreamResolver& streams,
                                                        proxy::ProxyService& proxy, SettingsHolder& settings) {
  ExternalPlayerServices s;
  s.settings = &settings;
  s.resolve_streams = [&streams](const std::string& id) { return streams.resolve(id); };
  s.select_formats = [&holder = settings](const StreamSet& set, uint32_t max_height) {
    // Read at each call, so a settings change applies from the next selection on. The capture is
    // named `holder` because this local takes the name `settings`.
    const auto settings = holder.current();
    // H.264 first, whatever the codec preference of the in-window player: external players on every
    // system decode it.
    const player::FormatPrefs prefs{"h264", settings->enhanced_bitrate, settings->original_audio, settings->language};
    const player::AvChoice choice = player::select_av_formats(set, max_height, prefs, std::nullopt);
    std::pair<std::optional<StreamFormat>, std::optional<StreamFormat>> out;
    // Each side is copied only when a format was chosen; with audio but no video, the result is an
    // empty first and a filled second.
    if (choice.video) out.first = *choice.video;
    if (choice.audio) out.second = *choice.audio;
    return out;
  };
  s.proxied_hls_url = [&proxy](const std::string& url, uint32_t max_height) {
    return proxy.proxied_hls_url(url, max_height, std::nullopt);
  };
  s.proxy_stream_url = [&proxy](const StreamFormat& f) {
    return proxy.proxy_stream_url(f.url, f.content_length, f.mime_type);
  };
  s.start_player = [](const std::filesystem::path& program, std::vector<std::string> args) {
    return start_detached_program(program, std::move(args));
  };
  s.open_file = [](const std::filesystem::path& file) { return platform::open_external(platform::path_to_utf8(file)); };
  s.data_dir = std::move(data_dir);
  return s;
}

}  // namespace kelvarin::app
