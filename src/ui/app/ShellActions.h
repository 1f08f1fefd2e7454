#pragma once
// What pages, cards, menus, the player views and the single-instance hand-off ask of the shell: the
// shell (app/shell/AppShell.h, above everything that calls these) as the rooms below it see it. The
// interface context hands it down (UiContext::shell()); tests give a recording one
// (tests/ui/support/FakeShell.h).
//
// Thread safety: UI thread only.

#include "model/Items.h"
#include "ui/app/DialogHost.h"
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

  virtual ShellEvents& events() = 0;
  // Shows the route's page; with Ctrl held (a Ctrl+click) it opens in a background tab instead.
  virtual void navigate_to(const Route& route) = 0;
  // "Open in new tab" and middle clicks pass activate false.
  virtual void open_route_in_new_tab(const Route& route, bool activate) = 0;
  // The player moved to another queue entry: the Watch page follows at the next frame.
  virtual void replace_watch_video(std::string video_id) = 0;
  // Shared data changed: the active tab's pages and the shell draw again.
  virtual void refresh_pages() = 0;
  // A link from outside the program (the hand-off of a second start): opens its page. False when the
  // text names no page (the window is still brought forward by the caller).
  virtual bool open_link(std::string_view text) = 0;
  // The player's screen layout (control bar, double click, end of playback, picture-in-picture).
  virtual bool fullscreen() const = 0;
  virtual bool window_fill() const = 0;
  // The width the pages lay their grids out in (px): the page area less its 1.5 rem side margins; 0
  // until the shell's view has reported it. A page made later starts at this width, so its first
  // frame is laid out as it stays.
  virtual double content_width() const = 0;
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
};

}  // namespace kelvarin::ui
