#pragma once
// The main window's key bindings: tabs, back and forward, reload, the search box and its
// suggestions, Escape closing one thing at a time, page scrolling, the Shorts page and the player's
// keys; and the four switches of the player's screen layout that keys and player buttons share.
//
// Keys arrive here after the focused element had its chance: what a text field keeps for itself
// never reaches the shell.
//
// Thread safety: UI thread only.

#include <string>
#include <string_view>

namespace kelvarin::ui {

class Navigation;
class PlayerBindings;
class PlayerKeysHost;
class ScreenLayout;
class SearchBox;

// A key as the shell reads it: the unshifted key's name in lower case ("f5", "tab", "escape",
// "pageup", "pagedown", "up", "down", "left", "right", "home", "end", "space", or the character, so
// Shift+N is "n" with shift), the modifiers and whether the press repeats a held key.
struct KeyEvent {
  std::string key;
  bool ctrl = false;
  bool alt = false;
  bool shift = false;
  bool platform = false;  // the Windows key
  bool held = false;
};

// Where the keyboard focus was when the key arrived.
struct KeyFocus {
  bool search_input = false;   // the top bar's search field
  bool prompt_input = false;   // the prompt dialog's field
  bool other_element = false;  // any element but the root view (the two fields included)
};

class ShellKeysHost {
 public:
  virtual ~ShellKeysHost() = default;
  virtual bool downloads_open() const = 0;
  virtual void close_downloads() = 0;
  virtual bool dialog_open() const = 0;
  virtual void close_dialog() = 0;  // drops the dialog; none of its actions runs
  virtual bool context_menu_open() const = 0;
  virtual void close_context_menu() = 0;
  virtual void focus_search() = 0;
  // Scrolls the current page's scroll area; whether it scrolled.
  virtual bool scroll_page(std::string_view key, bool shift) = 0;
  virtual double seek_step() const = 0;
  virtual bool shorts_in_player() const = 0;
  // Flips the theater-mode setting; every window draws again.
  virtual void toggle_theater_mode() = 0;
};

class ShellKeys {
 public:
  ShellKeys(Navigation& navigation, SearchBox& search, ScreenLayout& layout, PlayerBindings& player,
            PlayerKeysHost& player_host, ShellKeysHost& host);

  // Whether the shell took the key.
  bool on_key_down(const KeyEvent& event, const KeyFocus& focus);
  void on_key_up(std::string_view key);
  // The main window lost the activation: a space hold ends.
  void on_window_deactivated();
  bool player_space_down() const { return m_player_space_down; }

  // The player control's mini-player button: leave fullscreen, then leave the page so the video
  // continues in the mini player.
  void enter_mini_player();
  // "i": from a player page to the mini player, from elsewhere back to the playing video's page.
  void mini_player_or_back_to_video();

 private:
  bool escape();
  bool after_player_keys(const KeyEvent& event);

  Navigation& m_navigation;
  SearchBox& m_search;
  ScreenLayout& m_layout;
  PlayerBindings& m_player;
  PlayerKeysHost& m_player_host;
  ShellKeysHost& m_host;
  bool m_player_space_down = false;
};

}  // namespace kelvarin::ui
