// Playlists: the proxy's rewrite (with the proxy's own reference check) and the reading of a
// master playlist's formats.
#include "FuzzInput.h"
#include "api/streams/HlsPlaylist.h"
#include "player/proxy/HlsRewrite.h"

using namespace kelvarin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = fuzz::text_of(data, size);
  // Stands in for the proxy's own URL maker: a reference that does not resolve against the fixed
  // base gives nullopt, and the rest end in the length of the absolute address, so no state
  // carries between inputs.
  proxy::MakeProxyUrl make_url = [](std::string_view reference, bool playlist) -> std::optional<std::string> {
    auto absolute = proxy::resolve_playlist_reference("https://cdn.example/a/master.m3u8", reference);
    if (!absolute) return std::nullopt;
    return std::string(playlist ? "http://127.0.0.1:1/h/" : "http://127.0.0.1:1/p/") + std::to_string(absolute->size());
  };
  // The first byte sets the limit in steps of 8, from 0 to 2040, and stays part of the text: a
  // playlist starting with "#" (35) gets 280. Empty input has no byte to read.
  const uint32_t max = size > 0 ? uint32_t(data[0]) * 8 : 0;
  (void)proxy::rewrite_hls_playlist(text, max, std::string("Original"), "vp9", make_url);
  (void)proxy::rewrite_hls_uris(text, max, make_url);
  (void)proxy::parse_resolution_height(text);
  (void)proxy::proxy_hls_attr(text, "URI");
  (void)read_hls_master(text);
  (void)hls_name_attr(text);
  return 0;
}
