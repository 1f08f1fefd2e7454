#pragma once
// Internal to the item parsers: what one parse reads from outside its input, taken once per
// answer rather than once per entry.

#include "core/Clock.h"
#include "core/Endpoints.h"
#include "model/Ids.h"
#include "model/ItemParser.h"
#include "model/Items.h"
#include "model/JsonHelpers.h"

#include <optional>
#include <string>
#include <string_view>

namespace kelvarin::detail {

struct ParseContext {
  explicit ParseContext(const Clock& c) : clock(c), thumbnail_origin(endpoints()->thumbnails) {}

  // The platform's own still of a video, used when a renderer carries none: "hqdefault" for
  // ordinary videos, "oar2" (portrait) for Shorts.
  std::string video_still(std::string_view id, std::string_view name) const {
    return video_still_url(thumbnail_origin, id, name);
  }

  // is_ad_renderer, answered from what an earlier walk of the answer found when it can be.
  bool is_ad(JsonView renderer) const {
    if (ads) {
      if (auto known = ads->find(renderer)) return *known;
    }
    return is_ad_renderer(renderer);
  }

  const Clock& clock;
  std::string thumbnail_origin;
  const AdVerdicts* ads = nullptr;
};

std::optional<Item> parse_lockup_item(JsonView lockup, const ParseContext& context);
std::optional<VideoItem> parse_tile_item(JsonView tile, const ParseContext& context);

}  // namespace kelvarin::detail
