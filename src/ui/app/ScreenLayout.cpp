#include "ui/app/ScreenLayout.h"

#include <utility>

namespace kelvarin::ui {

ScreenLayout::ScreenLayout(FullscreenWindow& window, std::function<void()> changed)
    : m_window(window), m_changed(std::move(changed)) {}

void ScreenLayout::set_fill(bool on) {
  if (m_window_fill == on) return;
  m_window_fill = on;
  if (m_changed) m_changed();
}

void ScreenLayout::toggle_fullscreen() {
  // Window fill ends when the window reports OS fullscreen; a refused request leaves it filling.
  m_window.request_os_fullscreen(m_window_fill || !m_os_fullscreen);
}

void ScreenLayout::toggle_window_fill() {
  if (m_window_fill) {
    set_fill(false);
  } else if (m_os_fullscreen) {
    set_fill(true);
    m_window.request_os_fullscreen(false);
  } else {
    set_fill(true);
  }
}

bool ScreenLayout::exit_fullscreen() {
  if (m_window_fill) {
    set_fill(false);
    return true;
  }
  if (m_os_fullscreen) {
    m_window.request_os_fullscreen(false);
    return true;
  }
  return false;
}

void ScreenLayout::on_window_fullscreen_changed(bool os_fullscreen) {
  bool changed = m_os_fullscreen != os_fullscreen;
  m_os_fullscreen = os_fullscreen;
  // In OS fullscreen the player covers the screen, not just the window.
  if (os_fullscreen && m_window_fill) {
    m_window_fill = false;
    changed = true;
  }
  if (changed && m_changed) m_changed();
}

}  // namespace kelvarin::ui
