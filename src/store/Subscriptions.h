#pragma once
// Followed channels and remembered channel speeds on the process-wide store, for the callers that
// are not handed a Store. Each call takes the store's lock for its own statements; any thread, the
// UI thread included. A failed write is logged once and returned. store/Store.h holds every
// operation on a given Store (profiles too) and says how failures are treated.

#include "core/Result.h"
#include "store/Records.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin {

// Followed channels by name, ASCII letters compared without case.
std::vector<SubscriptionRecord> list_subscriptions();
bool is_subscribed(std::string_view channel_id);
// Follows or refreshes a channel: the name is replaced, the avatar only when one is given, the
// first follow time kept.
Status upsert_subscription(std::string_view channel_id, std::string_view name,
                           const std::optional<std::string>& avatar);

// Remembers the playback speed chosen for a channel, followed or not.
Status set_channel_speed(std::string_view channel_id, double speed);

}  // namespace kelvarin
