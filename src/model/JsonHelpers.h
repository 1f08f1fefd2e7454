#pragma once
// Small readers for InnerTube answers and community-service answers: display texts, key searches,
// thumbnail choice, image-address fixes and the advertisement test. Every page parser is built on
// these, and many screens show exactly what they return.
//
// None of them fails: a value that cannot be read gives an empty optional (for text_of an empty
// text). Searches over a tree visit at most kMaxJsonWalkDepth levels.
//
// Thread safety: pure functions; any thread.

#include "model/JsonView.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin {

// The display text of an InnerTube text value: a JSON string as is; for an object, its
// "simpleText" string, else the concatenated "text" strings of its "runs" array (elements
// without one add nothing), else its "content" string. A member of the wrong kind is passed
// over for the next rule. Anything else gives "".
std::string text_of(JsonView value);

// The first member named `key` anywhere in the tree: an object's own member wins over deeper
// ones, otherwise members and elements are searched in document order. Absent when none.
JsonView json_find_key(JsonView value, std::string_view key);

// Appends every member named `key` in document order; a matched member's value is not searched
// for further matches.
void json_find_all(JsonView value, std::string_view key, std::vector<JsonView>& out);
std::vector<JsonView> json_find_all(JsonView value, std::string_view key);

// The first member named `key`, in the order json_find_all lists them, whose value `accept` takes;
// absent when none does. Stops at the first match.
JsonView json_find_first(JsonView value, std::string_view key, const std::function<bool(JsonView)>& accept);

// An owned copy of the JSON string at an RFC 6901 pointer ("" is the value itself; a pointer
// without the leading "/" finds nothing); absent when the path leads nowhere or to another kind.
std::optional<std::string> json_get_string(JsonView value, std::string_view pointer);

// "//host/x" becomes "https://host/x"; every other text is returned as is.
std::string normalize_url(std::string_view url);

// Shrinks a channel-avatar address (on the avatar image hosts) whose last "=s<N>" asks for more
// than 240 pixels to "=s240"; every other address comes back unchanged.
std::string resize_avatar_url(std::string_view url);

// Thumbnail holders are objects with an image list under "thumbnails" (or "sources" when there is
// no "thumbnails" member at all); each image has "url" and optional integer "width"/"height".

// The first image's url (normalised); absent when that image has none.
std::optional<std::string> first_thumbnail_url(JsonView holder);
// The image 320 to 480 wide nearest to 336 (earlier wins a tie), for compact cards.
std::optional<std::string> compact_thumbnail_url(JsonView holder);
// The smallest image at least 600 wide or 700 high, else the widest (later wins a tie); the url
// normalised and, for avatars, resized.
std::optional<std::string> best_thumbnail_url(JsonView holder);

// True when an advertisement marker occurs anywhere inside: one of the advertisement renderer or
// metadata keys, an ad badge style, or an AD_BADGE icon.
bool is_ad_renderer(JsonView value);

}  // namespace kelvarin
