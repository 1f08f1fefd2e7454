#pragma once
// The one list reader of every InnerTube answer: feeds, search results and their further pages,
// related videos, channel tabs, playlist contents, signed-in feeds and TV-client pages.
//
// parse_items does not depend on the shape of the answer around the entries: it walks the whole
// tree in document order and reacts to renderer keys wherever they stand ("videoRenderer",
// "lockupViewModel", "tileRenderer", "continuationItemRenderer" ...). Advertising renderers and page
// furniture ("header", "menu", "topbar", "endScreen", "playerOverlays", "frameworkUpdates",
// "engagementPanels") are skipped with everything below them, and a recognised renderer is not
// searched for renderers nested inside it. Items found under "onResponseReceivedCommands" count:
// that is where a search continuation puts its results and its next token.
//
// Thread safety: pure functions of their input (plus the clock, for publish-time estimates, and
// the thumbnail host of endpoints()); any thread. The page belongs to the caller.

#include "api/json/JsonView.h"
#include "api/types/Items.h"
#include "core/Clock.h"

#include <optional>
#include <string>

namespace kelvarin {

// Appends the entries of `answer` (a whole answer or any part of it) to `page.items` in document
// order and sets `page.continuation` to the last continuation token found, keeping the earlier
// token when none is found. Never removes or reorders what the page held; no de-duplication.
void parse_items(JsonView answer, ItemPage& page, const Clock& clock = system_clock());

// The token of a continuation renderer (or of any value around one): the first present of
// "/continuationEndpoint/continuationCommand/token", "/button/buttonRenderer/command/
// continuationCommand/token", or the "token" of the first "continuationCommand" object anywhere.
// Absent when the value found there is not a string (later places are not tried then).
std::optional<std::string> extract_continuation(JsonView renderer);

}  // namespace kelvarin
