#pragma once
// Readers for the two renderer shapes that carry their facts in generic rows of display texts
// rather than named fields: the web answers' "lockupViewModel" and the TV client's "tileRenderer".
// The rows are sorted by content: a part linked to a UC… channel is the channel, a part that talks
// of views or watchers is the view count, one that says "ago"/"streamed"/"premiere" is the age.
//
// Thread safety: pure functions of their input (plus the clock for publish-time estimates and the
// thumbnail host of endpoints()); any thread.

#include "core/Clock.h"
#include "model/Items.h"
#include "model/JsonView.h"

#include <optional>
#include <string>
#include <vector>

namespace kelvarin {

// One lockup (the value of a "lockupViewModel" member) as a Video, Playlist or Channel entry by its
// "contentType"; nothing for an advertisement, an unknown content type, or a lockup without
// "contentId" or its metadata view model.
std::optional<Item> parse_lockup_item(JsonView lockup, const Clock& clock = system_clock());

// One TV tile (the value of a "tileRenderer" member) as a video; nothing for an advertisement, a
// tile of another content type, or one without an id or its tileMetadataRenderer.
std::optional<VideoItem> parse_tile_item(JsonView tile);

// The display texts of a tile's "lineItemRenderer" objects, in order, untrimmed, leaving out empty
// texts and lone "•" separators.
std::vector<std::string> map_tile_items(const std::vector<JsonView>& line_items);

// A bare count ("1.2K", "1,234") gains " views"; any other text comes back unchanged.
std::string append_views_suffix(std::string text);

}  // namespace kelvarin
