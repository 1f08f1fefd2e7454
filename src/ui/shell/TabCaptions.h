#pragma once
// What a tab of the tab strip shows: its route's icon and caption. A Channel tab names the followed
// channel, a Watch tab the video while the player has that very video (names and titles bounded as
// every shown line); any other route shows its route title.
//
// Thread safety: pure functions.

#include "store/Records.h"
#include "ui/app/Route.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin::shell {

// The player's current video as the strip reads it.
struct PlayingVideo {
  std::string id;
  std::string title;
};

std::string_view tab_icon(const ui::Route& route);

std::string tab_caption(const ui::Route& route, const std::vector<SubscriptionRecord>& followed,
                        const std::optional<PlayingVideo>& playing);

}  // namespace kelvarin::shell
