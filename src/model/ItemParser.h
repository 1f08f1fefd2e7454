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

#include "core/Clock.h"
#include "model/AdMarkers.h"
#include "model/Items.h"
#include "model/JsonView.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

namespace detail {

// What a reader that has already walked a whole answer learnt of its renderers: whether each one
// holds an advertisement marker, as is_ad_renderer would answer. A renderer is known by the address
// of its first key's text in the parsed document, which no other object shares. Verdicts must come
// from a walk that reached every value below the renderer.
class AdVerdicts {
 public:
  // Requires an object of the document the verdicts are asked about; empty objects are not kept.
  void add(simdjson::dom::element renderer, bool ad);
  // Makes the verdicts ready for find(); call once every verdict is added.
  void seal();
  // The verdict on `renderer`, or nullopt when it was not added. Requires seal() since the last add.
  std::optional<bool> find(JsonView renderer) const;

 private:
  static std::uintptr_t identity(simdjson::dom::element renderer);
  std::vector<std::pair<std::uintptr_t, bool>> m_verdicts;
};

// The member names whose renderers the item walk tests with is_ad_renderer.
inline constexpr std::array<std::string_view, 8> kAdTestedRenderers = {
    "tileRenderer",          "videoRenderer",         "lockupViewModel",          "gridVideoRenderer",
    "compactVideoRenderer", "playlistVideoRenderer", "videoWithContextRenderer", "playlistPanelVideoRenderer"};

inline bool is_ad_tested_renderer(std::string_view key) {
  for (auto name : kAdTestedRenderers) {
    if (key_equals(key, name)) return true;
  }
  return false;
}

// parse_items, with the advertisement test answered from `ads` for the renderers it knows.
void parse_items(JsonView answer, ItemPage& page, const Clock& clock, const AdVerdicts* ads);

}  // namespace detail

}  // namespace kelvarin
