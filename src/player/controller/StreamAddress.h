#pragma once
// Turning a StreamSet into the one address the engine opens: the HLS playlist through the local
// proxy, a live playlist as it is, or the chosen video and audio formats joined into one EDL
// address; and the per-file options of a load. Also the preview's cheaper choice.
//
// Every address of a set came from outside, so each one is checked before it is used: only plain
// http(s) addresses (core/Url.h) reach the engine, alone or as the parts of the EDL join made here;
// a choice that would need any other address gives none ("No playable stream found").
//
// Thread safety: pure apart from the address functions, which register streams with the proxy.

#include "api/streams/StreamSet.h"
#include "player/controller/FormatChoice.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace kelvarin::proxy {
class ProxyService;
}

namespace kelvarin::player {

// How stream addresses reach the engine: the local proxy's forms of a playlist and of a stream (the
// address itself where it is not proxied); none when the address is refused.
struct StreamAddresses {
  std::function<std::optional<std::string>(const std::string& url, uint32_t max_height,
                                           const std::optional<std::string>& audio)>
      hls;
  std::function<std::optional<std::string>(const std::string& url, std::optional<uint64_t> length,
                                           const std::string& mime)>
      stream;
};

// Through `proxy`.
StreamAddresses proxy_stream_addresses(proxy::ProxyService& proxy);

// The shortest decimal text that reads back as the same number, never with an exponent
// ("1", "1.25", "599.9").
std::string plain_decimal(double value);

// "%{bytes}%{text}": the engine's length-prefixed form, which lets a text hold any character.
std::string length_prefixed(const std::string& text);

// The video and audio streams (each through the proxy where it applies) as one EDL address, or
// the one that is given alone; none without either or when an address is refused.
std::optional<std::string> edl_join_url(const StreamFormat* video, const StreamFormat* audio,
                                        const StreamAddresses& addresses);

// What the main player opens for the set; none when nothing is playable.
std::optional<std::string> main_stream_url(const StreamSet& set, uint32_t max_height, bool audio_only,
                                           const FormatPrefs& prefs, const std::optional<std::string>& audio_track,
                                           const StreamAddresses& addresses);

// What the hover preview opens: the video alone, at most 360 lines where the program chooses.
std::optional<std::string> preview_stream_url(const StreamSet& set, const FormatPrefs& prefs,
                                              const StreamAddresses& addresses);

struct LoadOptions {
  double speed = 1;
  bool hls_vod = false;         // an HLS set that is not live: a short stream analysis
  std::optional<double> start;  // only above 0 is written
  bool paused = false;
  std::optional<std::string> title;
};

// "speed=..,[demuxer-lavf-analyzeduration=0.8,][start=..,]pause=yes|no[,force-media-title=%n%title]".
std::string per_file_options(const LoadOptions& options);

}  // namespace kelvarin::player
