/*
 * Builds the navigation as plain row values from the current route and the sidebar's state, with
 * no drawing and no state kept between calls. Both builders append rows in display order through
 * the same small helpers, and highlighting is settled while a row is made, by comparing its target
 * with the current route. A change of route or state therefore shows only once the rows are built
 * again.
 */
#include "ui/shell/SidebarRows.h"

#include "i18n/I18n.h"
#include "ui/app/ExploreCategories.h"

#include <variant>

namespace kelvarin::shell {

namespace {

using ui::Route;
namespace route = ui::route;

SidebarRow nav(std::string id, std::string icon, std::string label, Route to, const Route& current) {
  SidebarRow r;
  r.id = std::move(id);
  r.icon = std::move(icon);
  r.label = std::move(label);
  // Compared before the move below, which would leave `to` without its value.
  r.active = sidebar_entry_active(to, current);
  r.route = std::move(to);
  return r;
}

SidebarRow separator() {
  SidebarRow r;
  r.kind = SidebarRowKind::Separator;
  return r;
}

SidebarRow heading(std::string id, std::string_view title, std::optional<Route> to = std::nullopt) {
  SidebarRow r;
  r.kind = SidebarRowKind::Heading;
  r.id = std::move(id);
  r.label = std::string(tr(title));
  r.route = std::move(to);
  return r;
}

std::string tr_s(std::string_view english) { return std::string(tr(english)); }

}  // namespace

bool sidebar_is_full(const Route& route, bool sidebar_expanded) {
  return std::holds_alternative<route::Watch>(route) || sidebar_expanded;
}

bool sidebar_entry_active(const Route& entry, const Route& current) {
  if (std::holds_alternative<route::Shorts>(entry)) return std::holds_alternative<route::Shorts>(current);
  // Routes compare with their contents, so a channel's row lights up only for that channel's id
  // and not for every channel page.
  return entry == current;
}

std::vector<SidebarRow> rail_rows(const Route& current, bool hide_shorts) {
  std::vector<SidebarRow> rows;
  rows.push_back(nav("r-home", "house", "Home", route::Home{}, current));
  if (!hide_shorts) rows.push_back(nav("r-shorts", "zap", "Shorts", route::Shorts{}, current));
  rows.push_back(nav("r-subs", "tv", "Subscriptions", route::Subscriptions{}, current));
  rows.push_back(nav("r-you", "circle-user", "You", route::Playlists{}, current));
  rows.push_back(nav("r-dl", "download", "Downloads", route::Downloads{}, current));
  return rows;
}

std::vector<SidebarRow> full_sidebar_rows(const SidebarState& s) {
  const Route& cur = s.route;
  std::vector<SidebarRow> rows;
  rows.push_back(nav("s-home", "house", tr_s("Home"), route::Home{}, cur));
  if (!s.hide_shorts) rows.push_back(nav("s-shorts", "zap", tr_s("Shorts"), route::Shorts{}, cur));
  rows.push_back(nav("s-subs", "tv", tr_s("Subscriptions"), route::Subscriptions{}, cur));
  rows.push_back(separator());
  // Shares its target with the Playlists row below; headings leave `active` false, so on that
  // route only one of the two lights up.
  rows.push_back(heading("s-you", "You", route::Playlists{}));  // never highlighted
  rows.push_back(nav("s-hist", "history", tr_s("History"), route::History{}, cur));
  rows.push_back(nav("s-pl", "list-video", tr_s("Playlists"), route::Playlists{}, cur));
  for (const auto& p : s.playlists) {
    if (!p.is_protected) continue;
    // The icon is picked by the stored name, before translation, so it stays the same in every
    // language.
    rows.push_back(nav("s-lp-" + std::to_string(p.id), p.name == "Watch later" ? "clock" : "thumbs-up", tr_s(p.name),
                       route::LocalPlaylist{p.id}, cur));
  }
  rows.push_back(nav("s-dl", "download", tr_s("Downloads"), route::Downloads{}, cur));

  // The list may hold just the first few channels, so the separate count decides how many are
  // followed; the list's size stands in when there is none.
  const uint64_t followed = s.subscription_count.value_or(s.subscriptions.size());
  if (followed != 0 && !s.subscriptions.empty()) {
    rows.push_back(separator());
    SidebarRow title = heading({}, "Subscriptions");
    title.link_id = "s-manage";
    title.link_label = tr_s("Manage");
    title.link_route = route::Channels{};
    rows.push_back(std::move(title));
    // Bounded by the list's size as well, since fewer channels may be loaded than the limit.
    const size_t shown =
        s.show_all_subscriptions ? s.subscriptions.size() : std::min(s.subscriptions.size(), kSidebarChannels);
    for (size_t i = 0; i < shown; ++i) {
      const auto& c = s.subscriptions[i];
      SidebarRow r = nav("s-sub-" + c.channel_id, {}, c.name, route::Channel{c.channel_id}, cur);
      r.avatar = true;
      r.avatar_url = c.avatar;
      rows.push_back(std::move(r));
    }
    // With 12 followed and a limit of 7, seven rows are listed and this one reads "Show 5 more";
    // with exactly 7 it is absent. It depends on the total, not on the rows shown, so it remains
    // as "Show fewer" once the list is expanded.
    if (followed > kSidebarChannels) {
      SidebarRow more;
      more.kind = SidebarRowKind::ShowMore;
      more.id = "s-subs-more";
      more.icon = s.show_all_subscriptions ? "chevron-up" : "chevron-down";
      more.label = s.show_all_subscriptions ? tr_s("Show fewer") : tr_fmt("Show {0} more", followed - kSidebarChannels);
      rows.push_back(std::move(more));
    }
  }

  if (!s.hide_explore) {
    rows.push_back(separator());
    rows.push_back(heading({}, "Explore"));
    // The position in the table serves as both the element id and the route's value, so reordering
    // the categories changes what an existing Explore route points to.
    for (uint64_t i = 0; i < ui::kExploreCategories.size(); ++i) {
      const auto& c = ui::kExploreCategories[i];
      rows.push_back(nav("s-ex-" + std::to_string(i), std::string(c.icon), tr_s(c.label), route::Explore{i}, cur));
    }
  }
  rows.push_back(separator());
  rows.push_back(nav("s-set", "settings", tr_s("Settings"), route::Settings{}, cur));
  return rows;
}

}  // namespace kelvarin::shell
