#pragma once
// The main window's navigation: the current route and page, per-tab back and forward stacks of kept
// pages, up to twelve tabs, and the requests that the next frame applies (a watch page following the
// player's queue, pages rebuilt after a sign-in change).
//
// Pages are shared handles: the current page, a tab and stack entries may hold the same page, which
// lives as long as one of them does. Every push onto a back stack keeps it at 40 entries by
// releasing the oldest page.
//
// Thread safety: UI thread only.

#include "ui/app/Route.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin::ui {

class ScreenLayout;

// A page as the shell keeps it: the page entity together with what draws it.
class ShellPage {
 public:
  virtual ~ShellPage() = default;
  // The page kind's name, which is also that of the component that draws it ("HomePage", "WatchPage", ...).
  virtual std::string_view kind() const = 0;
  // Shared data changed: draw again.
  virtual void refresh() {}
  // The page's own caption for its tab and the window title, when it knows a better one than its
  // route's (a local playlist's name); empty for the route's.
  virtual std::string caption() const { return {}; }
  // The Shorts page's step to the previous (-1) or next (+1) short. Returns whether this page is the
  // Shorts page (which takes the key whether or not it moved).
  virtual bool shorts_step(int direction) {
    (void)direction;
    return false;
  }
};
using PageRef = std::shared_ptr<ShellPage>;

struct NavEntry {
  Route route;
  PageRef page;
};

struct Tab {
  Route route;  // as last shown; stale while the tab is active
  std::vector<NavEntry> back_stack;
  std::vector<NavEntry> forward_stack;
  uint64_t id = 0;
  PageRef page;  // none for a tab opened in the background and never shown
};

// What navigation needs from the rest of the window.
class NavigationHost {
 public:
  virtual ~NavigationHost() = default;
  // The page factory: a new page for the route; never fails (a page shows its own failures).
  virtual PageRef make_page(const Route& route) = 0;
  // The id of the player's current video, if any, and its position in seconds.
  virtual std::optional<std::string> player_video_id() const = 0;
  virtual double player_position() const = 0;
  virtual void close_context_menu() = 0;
  virtual void end_hover_preview() = 0;
  virtual void schedule_image_cache_trim() = 0;
  // The player is drawn in a page only after that page has placed it again.
  virtual void clear_player_slot() = 0;
  virtual void focus_root() = 0;
  virtual void set_window_title(const std::string& title) = 0;
  virtual void show_toast(const std::string& text) = 0;
  // Something the shell shows changed: draw again.
  virtual void changed() = 0;
  // Asks for apply_pending() on the next turn of the event loop (after the current update).
  virtual void schedule_pending() = 0;
};

class Navigation {
 public:
  static constexpr size_t kMaxBackEntries = 40;
  static constexpr size_t kMaxTabs = 12;

  // Builds the start page; one tab (id 1) holds the start route.
  Navigation(NavigationHost& host, ScreenLayout& layout, Route start);

  const Route& route() const { return m_route; }
  const PageRef& page() const { return m_page; }
  const std::vector<NavEntry>& back_stack() const { return m_back_stack; }
  const std::vector<NavEntry>& forward_stack() const { return m_forward_stack; }
  const std::vector<Tab>& tabs() const { return m_tabs; }
  size_t active_tab() const { return m_active_tab; }
  uint64_t next_tab_id() const { return m_next_tab_id; }
  const std::optional<std::string>& pending_watch_id() const { return m_pending_watch_id; }
  bool account_pages_stale() const { return m_account_pages_stale; }
  bool drawer_open() const { return m_drawer_open; }
  void set_drawer_open(bool open);

  // The page of a valid route: a new page on the back-stack, or, for the route already shown, a
  // fresh page in its place (except Watch, which stays as it is).
  void navigate(const Route& route);
  // The free entry point: with Ctrl held the route opens in a background tab.
  void navigate_to(const Route& route, bool ctrl_held);
  void go_back();
  void go_forward();
  // A fresh page for the current route; a Watch page resumes at the player's position.
  void reload_page();

  void open_in_new_tab(const Route& route, bool activate);
  void close_tab(size_t index);
  void cycle_tab(int step);
  void activate_tab(size_t index);

  // The player moved to another queue entry: on a Watch route its page follows on the next frame.
  void replace_watch_video(std::string video_id);
  // The account signed in or out: account pages are rebuilt on the next frame.
  void mark_account_pages_stale();
  // Applies what the two calls above left for the next frame.
  void apply_pending();

  // The current page, then the pages of the active tab's back and forward stacks.
  std::vector<PageRef> pages_to_refresh() const;
  // Asks those pages and the shell to draw again.
  void refresh_pages();

  // The page's caption changed: the window title follows while it is the current page.
  void page_caption_changed(const ShellPage& page);
  // The window title of the current page again (after a change of the interface language).
  void show_title();

  // "{title} - Kelvarin".
  static std::string window_title(const Route& route);
  // The caption of a route shown by a page: the page's own, else the route's.
  static std::string caption_of(const Route& route, const ShellPage* page);

 private:
  void leave_menus();
  void leave_fullscreen_for(const Route& route);
  void push_back_entry(NavEntry entry);
  bool needs_fresh_watch_page(const Route& route) const;

  NavigationHost& m_host;
  ScreenLayout& m_layout;
  Route m_route;
  PageRef m_page;
  std::vector<NavEntry> m_back_stack;
  std::vector<NavEntry> m_forward_stack;
  std::vector<Tab> m_tabs;
  size_t m_active_tab = 0;
  uint64_t m_next_tab_id = 2;
  std::optional<std::string> m_pending_watch_id;
  bool m_account_pages_stale = false;
  bool m_pending_scheduled = false;
  bool m_drawer_open = false;
};

}  // namespace kelvarin::ui
