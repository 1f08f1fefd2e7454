#pragma once
// The player's screen layout: normal, operating-system fullscreen, or filling the window without
// OS fullscreen. The OS fullscreen state is never assumed: it is read back from the window's own
// state-change reports, so a window manager that refuses or leaves fullscreen keeps the layout in
// step with the window.
//
//   fullscreen()  window_fill()   layout
//   false         false           the player sits in its page or in the mini player
//   true          false           the window is in OS fullscreen and the player covers it
//   true          true            the player fills the window, which stays an ordinary window
//
// Thread safety: UI thread only.

#include <functional>

namespace kelvarin::ui {

// The main window's OS fullscreen switch. A request may be refused; the window reports what it did
// through ScreenLayout::on_window_fullscreen_changed.
class FullscreenWindow {
 public:
  virtual ~FullscreenWindow() = default;
  virtual void request_os_fullscreen(bool on) = 0;
};

class ScreenLayout {
 public:
  // `changed` is called after every change of the two flags (every window draws again).
  ScreenLayout(FullscreenWindow& window, std::function<void()> changed);

  bool fullscreen() const { return m_os_fullscreen || m_window_fill; }
  bool window_fill() const { return m_window_fill; }
  bool os_fullscreen() const { return m_os_fullscreen; }

  // From window fill: asks for OS fullscreen (fill ends once the window reports it). From OS
  // fullscreen: asks to leave it. From the normal layout: asks for OS fullscreen.
  void toggle_fullscreen();
  // From window fill: back to normal. From OS fullscreen: asks to leave it and keeps the player
  // filling the window. From normal: fills the window.
  void toggle_window_fill();
  // Back to the normal layout; false (and nothing asked, nothing redrawn) when already there.
  bool exit_fullscreen();

  // The window's report of its OS fullscreen state.
  void on_window_fullscreen_changed(bool os_fullscreen);

 private:
  void set_fill(bool on);

  FullscreenWindow& m_window;
  std::function<void()> m_changed;
  bool m_os_fullscreen = false;
  bool m_window_fill = false;
};

}  // namespace kelvarin::ui
