#pragma once
// What the root view decides when it starts: the start route and whether the followed channels are
// synchronised with the account now.
//
// Thread safety: pure functions.

#include "ui/app/Route.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kelvarin::ui {

// A link given on the command line, when it names a route; otherwise the start_page setting
// ("history", "subscriptions", anything else Home). The link replaces the start page.
Route start_route(std::string_view first_argument, std::string_view start_page_setting);

// Signed in to the device account: synchronise when the local list is empty or the stored time of
// the last synchronisation ("subs_synced_at", Unix seconds; unreadable counts as 0) is 86,401
// seconds or more before now.
bool subscription_sync_due(const std::optional<std::string>& subs_synced_at, bool local_list_empty,
                           int64_t now_unix);

}  // namespace kelvarin::ui
