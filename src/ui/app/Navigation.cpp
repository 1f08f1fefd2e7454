/*
 * Moves the window between routes while holding the active tab's route, page and stacks in the
 * members rather than in its Tab record. That record is brought up to date only when activate_tab
 * leaves the tab. Going back or forward shifts entries between the two stacks, and a new
 * navigation ends the forward one. Requests that must wait for the next turn of the event loop set
 * a member and share one scheduled apply_pending().
 */
#include "ui/app/Navigation.h"

#include "i18n/I18n.h"
#include "ui/app/ScreenLayout.h"
#include "ui/kit/TextBounds.h"

#include <cmath>
#include <utility>

namespace kelvarin::ui {

Navigation::Navigation(NavigationHost& host, ScreenLayout& layout, Route start)
    : m_host(host), m_layout(layout), m_route(std::move(start)) {
  m_page = m_host.make_page(m_route);
  // The tab's page stays null because the live page is in m_page; the record receives it when the
  // tab is left.
  m_tabs.push_back(Tab{m_route, {}, {}, 1, nullptr});
}

std::string Navigation::window_title(const Route& route) { return route_title(route) + " - Kelvarin"; }

std::string Navigation::caption_of(const Route& route, const ShellPage* page) {
  std::string caption = page ? page->caption() : std::string();
  return bounded_line(caption.empty() ? route_title(route) : caption);
}

void Navigation::page_caption_changed(const ShellPage& page) {
  // Compared by identity: a kept page in a stack or another tab may change its caption without
  // touching the window title.
  if (m_page.get() != &page) return;
  show_title();
  m_host.changed();
}

void Navigation::set_drawer_open(bool open) {
  if (m_drawer_open == open) return;
  m_drawer_open = open;
  m_host.changed();
}

void Navigation::leave_menus() {
  m_host.close_context_menu();
  m_host.end_hover_preview();
  m_host.schedule_image_cache_trim();
  m_drawer_open = false;
}

void Navigation::leave_fullscreen_for(const Route& route) {
  if (m_layout.fullscreen() && !is_player_route(route)) m_layout.exit_fullscreen();
}

void Navigation::push_back_entry(NavEntry entry) {
  while (m_back_stack.size() >= kMaxBackEntries) m_back_stack.erase(m_back_stack.begin());
  m_back_stack.push_back(std::move(entry));
}

// True for a Watch route when the player has no video or a different one, so a kept page would no
// longer match what plays.
bool Navigation::needs_fresh_watch_page(const Route& route) const {
  auto* watch = std::get_if<route::Watch>(&route);
  if (!watch) return false;
  auto playing = m_host.player_video_id();
  return !playing || *playing != watch->video_id;
}

void Navigation::show_title() { m_host.set_window_title(caption_of(m_route, m_page.get()) + " - Kelvarin"); }

void Navigation::navigate(const Route& route) {
  if (!is_valid_route(route)) return;
  leave_menus();

  if (route == m_route) {
    if (std::holds_alternative<route::Watch>(route)) return;
    m_host.clear_player_slot();
    m_page = m_host.make_page(m_route);
    m_host.changed();
    return;
  }

  m_host.clear_player_slot();
  leave_fullscreen_for(route);
  PageRef page = m_host.make_page(route);
  // Leaves m_route and m_page moved from until the next two assignments; the new page is already
  // built, so nothing reads them in between.
  push_back_entry(NavEntry{std::move(m_route), std::move(m_page)});
  m_route = route;
  m_page = std::move(page);
  m_forward_stack.clear();
  show_title();
  m_host.focus_root();
  m_host.changed();
}

void Navigation::navigate_to(const Route& route, bool ctrl_held) {
  if (ctrl_held) {
    open_in_new_tab(route, false);
  } else {
    navigate(route);
  }
}

void Navigation::go_back() {
  if (m_back_stack.empty()) return;
  NavEntry entry = std::move(m_back_stack.back());
  m_back_stack.pop_back();
  m_host.clear_player_slot();
  // The forward stack needs no trimming: it grows only by entries taken off the back stack, so
  // both together never hold more than 40.
  m_forward_stack.push_back(NavEntry{std::move(m_route), std::move(m_page)});
  m_route = std::move(entry.route);
  m_page = std::move(entry.page);
  leave_fullscreen_for(m_route);
  // A kept watch page whose video no longer plays would show a stopped player: start it again.
  if (needs_fresh_watch_page(m_route)) m_page = m_host.make_page(m_route);
  show_title();
  m_host.changed();
}

void Navigation::go_forward() {
  if (m_forward_stack.empty()) return;
  NavEntry entry = std::move(m_forward_stack.back());
  m_forward_stack.pop_back();
  m_host.clear_player_slot();
  push_back_entry(NavEntry{std::move(m_route), std::move(m_page)});
  m_route = std::move(entry.route);
  m_page = std::move(entry.page);
  leave_fullscreen_for(m_route);
  show_title();
  m_host.changed();
}

void Navigation::reload_page() {
  m_host.close_context_menu();
  if (auto* watch = std::get_if<route::Watch>(&m_route)) {
    double position = m_host.player_position();
    // NaN or infinity leaves the route's earlier start untouched; otherwise the position is stored
    // in the route, from which the new page is made.
    if (std::isfinite(position)) watch->start = position;
  }
  m_host.clear_player_slot();
  m_page = m_host.make_page(m_route);
  m_host.changed();
}

void Navigation::open_in_new_tab(const Route& route, bool activate) {
  if (!is_valid_route(route)) return;
  m_host.close_context_menu();
  if (m_tabs.size() >= kMaxTabs) {
    m_host.show_toast(tr_fmt("You can have up to {0} tabs open", kMaxTabs));
    return;
  }
  size_t at = m_active_tab + 1;
  // The new tab goes directly to the right of the active one, so m_active_tab still points at the
  // same tab. Its page is null and is built when the tab is first activated.
  m_tabs.insert(m_tabs.begin() + static_cast<std::ptrdiff_t>(at), Tab{route, {}, {}, m_next_tab_id++, nullptr});
  if (activate) {
    activate_tab(at);
  } else {
    m_host.show_toast(std::string(tr("Opened in a new tab")));
    m_host.changed();
  }
}

void Navigation::activate_tab(size_t index) {
  if (index >= m_tabs.size() || index == m_active_tab) return;
  leave_menus();

  // Saves the live state into the tab being left, before m_active_tab changes. The stacks are
  // moved out and then cleared, since a moved-from vector has no guaranteed content.
  Tab& leaving = m_tabs[m_active_tab];
  leaving.route = m_route;
  leaving.page = m_page;
  leaving.back_stack = std::move(m_back_stack);
  leaving.forward_stack = std::move(m_forward_stack);
  m_back_stack.clear();
  m_forward_stack.clear();

  m_active_tab = index;
  const Tab& target = m_tabs[index];
  m_route = target.route;
  m_back_stack = target.back_stack;  // copies share the kept pages
  m_forward_stack = target.forward_stack;
  // A tab opened in the background has no page yet, and a kept watch page is replaced when its
  // video is not the one playing.
  if (needs_fresh_watch_page(m_route) || !target.page) {
    m_page = m_host.make_page(m_route);
  } else {
    m_page = target.page;
  }

  m_host.clear_player_slot();
  leave_fullscreen_for(m_route);
  show_title();
  m_host.focus_root();
  m_host.changed();
}

void Navigation::close_tab(size_t index) {
  if (index >= m_tabs.size() || m_tabs.size() < 2) return;
  // Switches to a neighbour first, so the live state no longer belongs to the tab being erased.
  // The right neighbour is preferred, the left one taken at the end of the row.
  if (index == m_active_tab) activate_tab(index + 1 < m_tabs.size() ? index + 1 : index - 1);
  m_tabs.erase(m_tabs.begin() + static_cast<std::ptrdiff_t>(index));
  // Erasing a tab to the left shifts the active one down: closing active tab 1 of three activates
  // 2, which then becomes 1.
  if (index < m_active_tab) --m_active_tab;
  m_host.changed();
}

void Navigation::cycle_tab(int step) {
  if (m_tabs.size() < 2) return;
  auto n = static_cast<int64_t>(m_tabs.size());
  int64_t target = (static_cast<int64_t>(m_active_tab) + step) % n;
  // The remainder keeps the sign of the dividend in C++: from tab 0 of three, step -1 gives -1,
  // and adding 3 wraps to the last tab, 2.
  if (target < 0) target += n;
  activate_tab(static_cast<size_t>(target));
}

void Navigation::replace_watch_video(std::string video_id) {
  if (!std::holds_alternative<route::Watch>(m_route)) return;
  // A later call before the next turn overwrites the id, so only the last video gets a page and a
  // back entry.
  m_pending_watch_id = std::move(video_id);
  if (!m_pending_scheduled) {
    m_pending_scheduled = true;
    m_host.schedule_pending();
  }
  m_host.changed();
}

void Navigation::mark_account_pages_stale() {
  m_account_pages_stale = true;
  if (!m_pending_scheduled) {
    m_pending_scheduled = true;
    m_host.schedule_pending();
  }
  m_host.changed();
}

void Navigation::apply_pending() {
  // Cleared before any work, so a request made while this runs schedules another turn.
  m_pending_scheduled = false;
  bool changed = false;

  if (std::exchange(m_account_pages_stale, false)) {
    auto kind = route_kind(m_route);
    if (kind == RouteKind::Home || kind == RouteKind::Subscriptions || kind == RouteKind::Channels) {
      m_host.clear_player_slot();
      m_page = m_host.make_page(m_route);
      changed = true;
    }
  }

  if (auto id = std::exchange(m_pending_watch_id, std::nullopt)) {
    auto* watch = std::get_if<route::Watch>(&m_route);
    // Checked again because the route may have changed since the request; the id is dropped when
    // the route is no longer Watch or already shows that video.
    if (watch && watch->video_id != *id) {
      // Like any navigation: the stack stays bounded and the forward history ends here.
      Route next = route::Watch{std::move(*id), std::nullopt, std::nullopt};
      PageRef page = m_host.make_page(next);
      push_back_entry(NavEntry{std::move(m_route), std::move(m_page)});
      m_forward_stack.clear();
      m_route = std::move(next);
      m_page = std::move(page);
      m_host.clear_player_slot();
      changed = true;
    }
  }

  if (changed) m_host.changed();
}

std::vector<PageRef> Navigation::pages_to_refresh() const {
  std::vector<PageRef> pages;
  pages.push_back(m_page);
  for (const auto& e : m_back_stack) pages.push_back(e.page);
  for (const auto& e : m_forward_stack) pages.push_back(e.page);
  return pages;
}

void Navigation::refresh_pages() {
  // The list holds its own handles, so each page stays alive through the loop even if a refresh
  // changes the stacks.
  for (const PageRef& page : pages_to_refresh()) {
    if (page) page->refresh();
  }
  m_host.changed();
}

}  // namespace kelvarin::ui
