#pragma once
// Followed channels, profiles and remembered channel speeds on the process-wide store. Each call
// takes the store's lock for its own statements; any thread, the UI thread included. A failed write
// is logged once and returned. See store/Store.h for the same operations on a given Store and for
// how failures are treated.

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
// Whether any channel is followed, without reading the list.
bool has_subscriptions();
// Follows or refreshes a channel: the name is replaced, the avatar only when one is given, the
// first follow time kept.
Status upsert_subscription(std::string_view channel_id, std::string_view name,
                           const std::optional<std::string>& avatar);
// Unfollows, dropping the channel from every profile and dropping its cached feed; its remembered
// speed stays.
Status unsubscribe_channel(std::string_view channel_id);

// Profiles by id, each with the ids of its channels.
std::vector<Profile> list_profiles();
// The new profile's id; the error when it could not be stored (add nothing under it then).
Result<int64_t> create_profile(std::string_view name, uint32_t color);
// Deletes the profile and its memberships; the channels stay followed.
Status delete_profile(int64_t profile_id);
// Adds (member true) or removes one membership.
Status set_profile_channel(int64_t profile_id, std::string_view channel_id, bool member);

// The playback speed last chosen for a channel, followed or not.
std::optional<double> get_channel_speed(std::string_view channel_id);
Status set_channel_speed(std::string_view channel_id, double speed);
Status clear_channel_speed(std::string_view channel_id);

}  // namespace kelvarin
