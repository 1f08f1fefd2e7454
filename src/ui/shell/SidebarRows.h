#pragma once
// The left-hand navigation as rows: the rail's five buttons, or the full sidebar's sections (the
// main pages, the library with the protected playlists, the followed channels, Explore, Settings).
// The drawer over the Watch page always holds the full sidebar.
//
// Thread safety: pure functions (labels are looked up in the current interface language).

#include "store/Records.h"
#include "ui/app/Route.h"

#include <optional>
#include <string>
#include <vector>

namespace kelvarin::shell {

inline constexpr size_t kSidebarChannels = 7;  // followed channels listed before "Show {0} more"

enum class SidebarRowKind {
  Nav,       // a labelled row that navigates (an icon or, for a channel, an avatar)
  Heading,   // a section title; "s-you" navigates, "Subscriptions" carries the "Manage" link
  ShowMore,  // "Show {0} more" / "Show fewer"
  Separator,
};

struct SidebarRow {
  SidebarRowKind kind = SidebarRowKind::Nav;
  std::string id;                  // element id; empty for separators and plain headings
  std::string icon;                // empty for a channel row
  std::string label;               // as shown
  std::optional<ui::Route> route;  // where a click goes
  bool active = false;
  bool avatar = false;  // a followed channel: the avatar of `label`
  std::optional<std::string> avatar_url;
  // A link at the far end of a heading ("s-manage").
  std::string link_id;
  std::string link_label;
  std::optional<ui::Route> link_route;

  bool operator==(const SidebarRow&) const = default;
};

// What the sidebar is drawn from.
struct SidebarState {
  ui::Route route;
  bool hide_shorts = false;
  bool hide_explore = false;
  bool show_all_subscriptions = false;
  std::vector<PlaylistSummary> playlists;  // only the protected ones show
  // The followed channels in the store's order: the first kSidebarChannels of them, or all of them
  // while every one is shown.
  std::vector<SubscriptionRecord> subscriptions;
  // How many channels are followed; none: as many as `subscriptions` holds.
  std::optional<uint64_t> subscription_count;
};

// The full sidebar on the Watch route (the drawer) and whenever it is expanded; the rail otherwise.
bool sidebar_is_full(const ui::Route& route, bool sidebar_expanded);

// Whether an entry for `entry` is highlighted on `current`: equal routes, and any Shorts route for
// the Shorts entry.
bool sidebar_entry_active(const ui::Route& entry, const ui::Route& current);

// The rail: Home, Shorts (unless hidden), Subscriptions, You, Downloads, labelled in English.
std::vector<SidebarRow> rail_rows(const ui::Route& current, bool hide_shorts);

// The full sidebar, top to bottom.
std::vector<SidebarRow> full_sidebar_rows(const SidebarState& state);

}  // namespace kelvarin::shell
