#pragma once
// The desktop's light or dark preference, for the "system" theme.
//
// Linux: the desktop portal's setting org.freedesktop.appearance color-scheme on the session bus
// (1 prefers dark, 2 prefers light, 0 has no preference), and its SettingChanged signal. Windows: the
// current user's AppsUseLightTheme value under Themes\Personalize, and its change notification.
// Anything unknown (no bus, no portal, no value, no preference) is light.
//
// Thread safety: system_prefers_dark() may be called from any thread and blocks for at most a
// second. An AppearanceWatcher calls back on a thread of its own.

#include <functional>
#include <memory>

namespace kelvarin::platform {

bool system_prefers_dark();

// Follows the preference while it lives: `on_change` receives the new value after each change the
// desktop reports (not the current one at start). Destruction waits for a running callback.
class AppearanceWatcher {
 public:
  explicit AppearanceWatcher(std::function<void(bool dark)> on_change);
  ~AppearanceWatcher();
  AppearanceWatcher(const AppearanceWatcher&) = delete;
  AppearanceWatcher& operator=(const AppearanceWatcher&) = delete;

  struct State;

 private:
  std::shared_ptr<State> m_state;
};

}  // namespace kelvarin::platform
