#pragma once
// Copying the device account's data into the local library: watch history (with how far each video
// was watched), recent searches and subscriptions. Only what is missing is added; nothing local is
// ever deleted.
//
// Threads: everything blocks on the network and the store (worker threads only).

#include "api/innertube/InnerTube.h"
#include "core/Result.h"
#include "model/Items.h"
#include "model/JsonFwd.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelvarin {
class Store;
}

namespace kelvarin::auth {

// How far the account says a history tile was watched, and its duration (0 when not shown).
struct TileProgress {
  double progress = 0;
  double duration = 0;
};
TileProgress read_tile_progress(JsonView tile);

// The channel id a subscriptions tab leads to: its browse endpoint's "UC..." id, else the one
// inside its base64 "params".
std::optional<std::string> subscription_tab_channel_id(JsonView tab);
// The channels of a subscriptions answer, each once.
std::vector<ChannelItem> read_subscription_channels(JsonView answer);
// The searches of a suggestion answer, in order.
std::vector<std::string> read_account_searches(JsonView answer);

// The number of videos new to the history of `store` from the first `pages` pages of the account's.
Result<uint64_t> tv_watch_history(Store& store, uint32_t pages);
// The number of the account's recent searches (asked for in the locale's language) added to the
// search history of `store`.
Result<uint64_t> tv_import_search_history(Store& store, const ContentLocale& locale);
// The number of the account's channels that `store` did not follow before.
Result<uint64_t> tv_sync_subscriptions(Store& store);

// Worker bodies: the search import (its result dropped) then three history pages; the subscriptions.
Result<uint64_t> job_tv_sync_history(Store& store, ContentLocale locale);
Result<uint64_t> job_tv_sync_subscriptions(Store& store);

}  // namespace kelvarin::auth
