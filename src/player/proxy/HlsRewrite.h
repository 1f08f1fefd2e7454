#pragma once
// The proxy's HLS playlist rewrite. A master playlist is cut down to the one variant that fits the
// player's quality cap best (by the user's codec preference) and at most one audio rendition;
// any other playlist keeps its lines with every address pointing back at the proxy.
//
// Addresses are handed to a callback that registers them and returns the proxy address; it gets
// the reference as written in the playlist and resolves it itself. When it refuses (returns none),
// the line that carries the reference is left out, so the player never fetches it.
//
// Thread safety: pure functions apart from what the callback does.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kelvarin::proxy {

// (reference as written, whether it names a playlist) -> proxy address, or none to drop the line.
using MakeProxyUrl = std::function<std::optional<std::string>(std::string_view reference, bool playlist)>;

// The proxy's attribute reader: "NAME=" counts only right after "," or ":", so BANDWIDTH is not
// found inside AVERAGE-BANDWIDTH. Quoted values run to the next quote, others to the next comma.
std::optional<std::string> proxy_hls_attr(std::string_view line, std::string_view name);

// The quality tier of a RESOLUTION value "WxH"; none when unreadable.
std::optional<uint32_t> resolution_tier(std::string_view value);

// The tier of the first RESOLUTION= anywhere in a line (cut at the next comma; quotes not handled).
std::optional<uint32_t> parse_resolution_height(std::string_view line);

// Whether a media line is an AUDIO rendition of the group.
bool is_audio_rendition_of(std::string_view line, std::string_view group);

// The answer body for a playlist text: the master cut-down when the text holds "#EXT-X-STREAM-INF",
// else rewrite_hls_uris. `max` is a quality tier (0 = no cap); `audio` the wanted rendition NAME.
std::string rewrite_hls_playlist(std::string_view text, uint32_t max, const std::optional<std::string>& audio,
                                 std::string_view codec_pref, const MakeProxyUrl& make_url);

// A media playlist with its lines trimmed, blank lines dropped and every address (address lines
// and the first URI="..." of a tag) replaced; with a cap, variants above it are dropped as long as
// one variant meets it.
std::string rewrite_hls_uris(std::string_view text, uint32_t max, const MakeProxyUrl& make_url);

// The absolute address of a playlist reference: an absolute http(s) reference as written, a
// relative one resolved against `base` (RFC 3986). None for any other scheme or an unreadable one.
std::optional<std::string> resolve_playlist_reference(std::string_view base, std::string_view reference);

}  // namespace kelvarin::proxy
