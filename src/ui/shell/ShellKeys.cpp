/*
 * Turns key presses into calls on the navigation, the search box, the screen layout or the player,
 * and reports whether the key was taken. Bindings are tested in a fixed order: reload and tabs,
 * Escape, the search field, page keys, then player keys, so an earlier match hides a later one. A
 * space press that gets as far as the player sets a flag, and a release is passed on only while
 * that flag is set.
 */
#include "ui/shell/ShellKeys.h"

#include "ui/app/Navigation.h"
#include "ui/app/PlayerBindings.h"
#include "ui/app/PlayerKeys.h"
#include "ui/app/ScreenLayout.h"
#include "ui/app/SearchBox.h"

namespace kelvarin::ui {

// Only references are kept, so all six objects must outlive this one.
ShellKeys::ShellKeys(Navigation& navigation, SearchBox& search, ScreenLayout& layout, PlayerBindings& player,
                     PlayerKeysHost& player_host, ShellKeysHost& host)
    : m_navigation(navigation),
      m_search(search),
      m_layout(layout),
      m_player(player),
      m_player_host(player_host),
      m_host(host) {}

bool ShellKeys::on_key_down(const KeyEvent& e, const KeyFocus& focus) {
  const std::string& key = e.key;
  const bool shell_input = focus.search_input || focus.prompt_input;
  const size_t tabs = m_navigation.tabs().size();

  // Reload and the tab keys work wherever the focus is.
  if (key == "f5" || (key == "r" && e.ctrl && !shell_input)) {
    m_navigation.reload_page();
    return true;
  }
  if (e.ctrl && !e.alt) {
    if (key == "t" && !e.shift) {
      m_navigation.open_in_new_tab(route::Home{}, true);
      return true;
    }
    // With a single tab this does not match, and the press ends up not taken, so the last tab
    // cannot be closed from the keyboard here.
    if (key == "w" && !e.shift && tabs >= 2) {
      m_navigation.close_tab(m_navigation.active_tab());
      return true;
    }
    if (key == "tab") {
      m_navigation.cycle_tab(e.shift ? -1 : 1);
      return true;
    }
    if (key == "pageup" && tabs >= 2) {
      m_navigation.cycle_tab(-1);
      return true;
    }
    if (key == "pagedown" && tabs >= 2) {
      // The modulo wraps past the end: with 3 tabs and index 2 active, (2 + 1) % 3 gives 0, the
      // first tab.
      m_navigation.activate_tab((m_navigation.active_tab() + 1) % tabs);
      return true;
    }
    if (key.size() == 1 && key[0] >= '1' && key[0] <= '9' && tabs >= 2) {
      size_t n = static_cast<size_t>(key[0] - '0');
      // 9 means the last tab, and other digits are capped at the tab count: with 3 tabs, Ctrl+5
      // gives min(5, 3) - 1 = 2. As tabs is at least 2 here, the subtraction cannot go below zero.
      m_navigation.activate_tab(key[0] == '9' ? tabs - 1 : std::min(n, tabs) - 1);
      return true;
    }
  }

  // Escape closes one thing per press, the topmost first.
  if (key == "escape") {
    if (m_host.downloads_open()) {
      m_host.close_downloads();
      return true;
    }
    if (m_host.dialog_open()) {
      m_host.close_dialog();
      return true;
    }
    if (m_host.context_menu_open()) {
      m_host.close_context_menu();
      return true;
    }
    // Taken even when no suggestions are showing, so Escape in the search field never leaves
    // fullscreen.
    if (focus.search_input) {
      m_search.close_suggestions();
      return true;
    }
    if (m_layout.fullscreen()) {
      m_layout.exit_fullscreen();
      return true;
    }
  }

  if (focus.search_input && (key == "down" || key == "up")) {
    m_search.move_highlight(key == "down" ? 1 : -1);
    return true;
  }
  // Everything else belongs to the field.
  if (shell_input) return false;

  if (key == "left" && e.alt) {
    m_navigation.go_back();
    return true;
  }
  if (key == "right" && e.alt) {
    m_navigation.go_forward();
    return true;
  }
  if ((key == "/" && !e.ctrl) || (e.ctrl && (key == "k" || key == "l" || key == "/"))) {
    m_host.focus_search();
    return true;
  }
  if (e.ctrl && !e.shift && (key == "left" || key == "right") && !focus.other_element && m_player.has_video()) {
    m_player.player()->seek_chapter(key == "right" ? 1 : -1);
    return true;
  }
  // Past this point Shift is the only modifier that can be down, so the bindings below need not
  // test the others.
  if (e.ctrl || e.alt || e.platform) return false;

  const bool player_route = is_player_route(m_navigation.route());
  if ((key == "up" || key == "down") && std::holds_alternative<route::Shorts>(m_navigation.route())) {
    const PageRef& page = m_navigation.page();
    // If the page does not step, the key goes on to the tests below and may still reach the
    // player.
    if (page && page->shorts_step(key == "down" ? 1 : -1)) return true;
  }
  if (focus.other_element) return false;

  // On a player route the arrows, Home and End are left for the player, while Page Up and Page
  // Down still scroll. Space scrolls only off a player route and with no video loaded.
  bool scroll_key = key == "pageup" || key == "pagedown" ||
                    (!player_route && (key == "up" || key == "down" || key == "home" || key == "end")) ||
                    (!player_route && key == "space" && !m_player.has_video());
  if (scroll_key && m_host.scroll_page(key, e.shift)) return true;

  if (!m_player.has_video()) return false;
  // Set before the player handles the press, so that the matching release is recognised in
  // on_key_up.
  if (key == "space") m_player_space_down = true;
  if (on_player_key(m_player, m_player_host, key, e.shift, e.held, m_host.seek_step())) return true;
  return after_player_keys(e);
}

// Gets only the keys that on_player_key declined, so a binding added here has no effect if the
// player already takes that key.
bool ShellKeys::after_player_keys(const KeyEvent& e) {
  const std::string& key = e.key;
  if (key.size() != 1) return false;
  if (key == "'") {
    m_layout.toggle_window_fill();
    return true;
  }
  if (key == "n" && e.shift) {
    m_player.play_next();
    return true;
  }
  // The apostrophe above works with or without Shift; the letters below need it up.
  if (e.shift) return false;
  if (key == "f") {
    m_layout.toggle_fullscreen();
    return true;
  }
  if (key == "t") {
    m_host.toggle_theater_mode();
    return true;
  }
  if (key == "i") {
    mini_player_or_back_to_video();
    return true;
  }
  return false;
}

void ShellKeys::on_key_up(std::string_view key) {
  // A space pressed elsewhere, for instance in a text field, never set the flag, so its release
  // does not touch the player.
  if (key != "space" || !m_player_space_down) return;
  m_player_space_down = false;
  on_player_space_release(m_player);
}

void ShellKeys::on_window_deactivated() {
  // The release may go to another window. Clearing the flag keeps a later, unrelated release from
  // acting on the player.
  m_player_space_down = false;
  m_player.end_hold_speed();
}

void ShellKeys::enter_mini_player() {
  m_layout.exit_fullscreen();
  if (!m_navigation.back_stack().empty()) {
    m_navigation.go_back();
  } else {
    m_navigation.navigate(route::Home{});
  }
}

// Leaving a player page goes back in history, or to Home if there is none. From any other page the
// current video's own page opens, and without a video nothing happens.
void ShellKeys::mini_player_or_back_to_video() {
  if (is_player_route(m_navigation.route())) {
    if (!m_navigation.back_stack().empty()) {
      m_navigation.go_back();
    } else {
      m_navigation.navigate(route::Home{});
    }
    return;
  }
  auto id = m_player.current_video_id();
  if (!id) return;
  if (m_player.current_is_short() && !m_host.shorts_in_player()) {
    m_navigation.navigate(route::Shorts{*id});
  } else {
    m_navigation.navigate(route::Watch{*id, std::nullopt, std::nullopt});
  }
}

}  // namespace kelvarin::ui
