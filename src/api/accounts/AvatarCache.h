#pragma once
// Channel avatars for the videos of signed-in TV feeds, which often come without one: a persistent
// cache from channel id ("id:<id>" -> address) and from channel name ("name:<trimmed, lower-cased
// name>" -> "<id>|<address>", or "" for a name known to have no channel with an avatar), seeded from
// the local subscriptions and from videos that carry an avatar; what is still missing is looked up
// on YouTube, the lookups of one page taken in turn by at most eight short-lived threads.
//
// Stored under the key/value row "channel_avatar_cache" as one compact JSON object of strings.
// The cache holds at most 5,000 entries plus one page's lookups: before new entries go in, a
// larger cache keeps only its non-empty "id:" entries, and is emptied when even those are too many.
//
// Threads: fill_channel_avatars and fetch_avatars_parallel block on the network (worker threads
// only). The cache lock is held in short stretches, never across a lookup; it is taken before the
// store's lock.

#include "api/accounts/TvTiles.h"
#include "model/Items.h"

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace kelvarin::auth {

using AvatarEntries = std::vector<std::pair<std::string, std::string>>;

inline constexpr size_t kAvatarCacheLimit = 5000;
// The threads that look the avatars of one page up, the calling one included.
inline constexpr size_t kAvatarLookupThreads = 8;

// The page's unique videos (tv_tile_to_video) with missing channel avatars, and channel ids where
// only the name was known, filled in; the continuation passes through. Never fails.
VideoPage fill_channel_avatars(ItemPage page);

// One lookup per id and per name, at most kAvatarLookupThreads at once; their entries, those of the
// ids first, each in list order. A failed lookup adds nothing.
AvatarEntries fetch_avatars_parallel(const std::vector<std::string>& ids, const std::vector<std::string>& names);

// The "name:" key of a channel name.
std::string avatar_name_key(std::string_view name);

// The whole cache (tests).
std::map<std::string, std::string> avatar_cache_snapshot();
// Forgets the loaded cache, so the next use loads the row again (tests).
void reset_avatar_cache_for_tests();

}  // namespace kelvarin::auth
