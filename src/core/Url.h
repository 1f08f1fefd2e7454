#pragma once
// Percent-encoding of URL components, in one place for every layer.
//
// Thread safety: pure functions.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kelvarin {

// Percent-encodes the UTF-8 bytes of a text for use as one URL component (a query value, a path
// segment): the unreserved characters of RFC 3986 (A-Z a-z 0-9 - . _ ~) stay, every other byte becomes
// "%" and two upper-case hexadecimal digits. A space becomes "%20", never "+".
std::string url_encode(std::string_view text);

// Decodes a URL component: "%" and two hexadecimal digits (either case) become that byte, "+" becomes a
// space, a "%" not followed by two hexadecimal digits stays as it is. The resulting bytes are read as
// UTF-8, ill-formed sequences replaced by U+FFFD. Never fails.
std::string url_decode(std::string_view text);

// The length of an "http://" or "https://" prefix (7 or 8), the scheme in any ASCII case; 0 when the
// text starts otherwise.
size_t http_scheme_length(std::string_view url);

// Whether a text from outside may be handed to the player engine or a program as an address:
// "http://" or "https://" (scheme in any ASCII case), a host before the first "/", "?" or "#",
// well-formed UTF-8 and no control character anywhere (U+0000-U+001F, U+007F-U+009F). Anything
// else (local files, the engine's own schemes, a host-less "http:///etc") is refused.
bool is_plain_http_url(std::string_view url);

// The URL without its query and fragment, for naming a request in an error text when the query may
// carry a secret (a private user id, a key).
std::string_view url_without_query(std::string_view url);

// An http(s) origin, "scheme://host[:port]" with the scheme lower-cased and one trailing "/"
// dropped; nothing for anything else (a path, a query, user info, an empty host, a port outside 1 to
// 65535). Hosts are names or IPv4 addresses.
std::optional<std::string> parse_origin(std::string_view text);

}  // namespace kelvarin
