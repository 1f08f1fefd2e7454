#pragma once
// One channel page through the anonymous web client: the channel's own record (name, id, handle,
// avatar, counts, description), its banner, its tabs with the parameters that open each of them, and
// the items of the tab the answer shows.
//
// Threads: fetch_channel_page blocks (worker threads only); read_channel_page is pure.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/innertube/InnerTube.h"
#include "core/Clock.h"
#include "core/Result.h"
#include "model/Items.h"
#include "model/JsonFwd.h"

namespace kelvarin {

struct ChannelTab {
  std::string title;                  // as the service words it; never empty
  std::string key;                    // lower-case name: "videos", "shorts", "streams", "featured", "playlists"...
  std::optional<std::string> params;  // browse parameters that open this tab
  bool selected = false;

  bool operator==(const ChannelTab&) const = default;
};

struct ChannelInfo {
  ChannelItem channel;
  std::optional<std::string> banner;
  std::vector<ChannelTab> tabs;  // in answer order
  ItemPage page;                 // the items of the tab shown, with its continuation
};

// Tab parameters of the tabs the feed refresh and the channel page open directly. The Videos value
// is the one the platform's own web client sends.
inline constexpr std::string_view kChannelVideosParams = "EgZ2aWRlb3PyBgQKAjoA";
inline constexpr std::string_view kChannelShortsParams = "EgZzaG9ydHPyBgUKA5oBAA==";
inline constexpr std::string_view kChannelLiveParams = "EgdzdHJlYW1z8gYECgJ6AA==";

// Reads a channel browse answer for the channel `channel_id`; ages are counted back from the clock.
ChannelInfo read_channel_page(std::string_view channel_id, JsonView answer, const Clock& clock = system_clock());

// The key of a tab from its address and title (see ChannelTab::key).
std::string channel_tab_key(std::optional<std::string_view> url, std::string_view title);

// Browses the channel (with the tab parameters when given) and reads the answer. Worker thread only.
Result<ChannelInfo> fetch_channel_page(const ContentLocale& locale, std::string_view channel_id,
                                       std::optional<std::string_view> params = {});

}  // namespace kelvarin
