#pragma once
// What pages, cards, menus, the player and the single-instance hand-off ask of the shell. Each
// call goes to the shell alive now, which installs itself as the process's ShellActions while it
// lives (core/Installed.h; the shell is app/shell/AppShell.h, above everything that calls these),
// and does nothing when there is none.
//
// Thread safety: UI thread only.

#include "model/Items.h"
#include "ui/app/DialogHost.h"
#include "ui/app/Navigation.h"
#include "ui/app/Route.h"

#include <QObject>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace kelvarin::ui {

// What the shell raises for the views below it.
class ShellEvents final : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

 Q_SIGNALS:
  // Shared data changed: views that read lists from the library read them again.
  void refreshed();
  // The player's screen layout changed (fullscreen, window fill).
  void layoutChanged();
};

// The shell's side of the calls below; the free functions reach the installed one.
class ShellActions {
 public:
  virtual ~ShellActions() = default;

  // The shell alive now, or null.
  static ShellActions* current();

  virtual ShellEvents& events() = 0;
  virtual void navigate_to(const Route& route) = 0;
  virtual void open_route_in_new_tab(const Route& route, bool activate) = 0;
  virtual void replace_watch_video(std::string video_id) = 0;
  virtual void refresh_pages() = 0;
  virtual bool open_link(std::string_view text) = 0;
  virtual bool fullscreen() const = 0;
  virtual bool window_fill() const = 0;
  virtual void toggle_fullscreen() = 0;
  virtual void toggle_window_fill() = 0;
  virtual void exit_fullscreen() = 0;
  virtual void enter_mini_player() = 0;
  virtual void open_dialog(AppDialog dialog) = 0;
  virtual void open_save_to_playlist(const VideoItem& video) = 0;
  virtual void request_device_sign_in() = 0;
  virtual void request_browser_sign_in() = 0;
  virtual void disconnect_browser_sign_in() = 0;
  virtual void sign_out() = 0;
  virtual void show_in_folder(const std::filesystem::path& file) = 0;
  virtual void reload_watch_progress() = 0;
  // A page's own caption changed (ShellPage::caption).
  virtual void page_caption_changed(const ShellPage& page) { (void)page; }
};

// Shows the route's page; with Ctrl held (a Ctrl+click) it opens in a background tab instead.
void navigate_to(const Route& route);
// "Open in new tab" and middle clicks pass activate false.
void open_route_in_new_tab(const Route& route, bool activate);
// The player moved to another queue entry: the Watch page follows at the next frame.
void replace_watch_video(std::string video_id);
// Shared data changed: the active tab's pages and the shell draw again.
void refresh_pages();
// The page's own caption changed: its tab and, while it is shown, the window title follow.
void page_caption_changed(const ShellPage& page);

// A link from outside the program (the hand-off of a second start): opens its page. False when the
// text names no page (the window is still brought forward by the caller).
bool open_link(std::string_view text);

// The player's screen layout (control bar, double click, end of playback, picture-in-picture);
// without a shell the window is neither fullscreen nor filled.
bool shell_fullscreen();
bool shell_window_fill();
void toggle_fullscreen();
void toggle_window_fill();
void exit_fullscreen();
void enter_mini_player();

// Menu actions that change the library or the settings, then every window draws again: a channel
// row's "Profile: {0}" (adds the channel to the profile, or removes it when it is in it already),
// "Unblock channel", and a local playlist row of the library page.
void toggle_profile_channel(int64_t profile_id, const std::string& channel_id, bool in_profile);
void unblock_channel_and_refresh(const std::string& channel_id);
void open_local_playlist(int64_t playlist_id);

// Dialogs, sign-in, files.
void open_dialog(AppDialog dialog);
void open_save_to_playlist(const VideoItem& video);
void request_device_sign_in();
void request_browser_sign_in();
void disconnect_browser_sign_in();
void sign_out();
void show_in_folder(const std::filesystem::path& file);
void reload_watch_progress();

}  // namespace kelvarin::ui
