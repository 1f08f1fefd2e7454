#pragma once
// The theme applied to the whole interface: the palette `Pal` for the theme mode and accent of the
// current settings, the toolkit's own palette (what ready-made items such as text fields draw with:
// selected text in the accent at 0.35 alpha), and a redraw of every window.
//
// The "system" theme follows the desktop's light or dark preference once a window exists; before
// that (start-up, no window) it counts as dark. DesktopAppearance keeps the preference current and
// re-applies the theme when the desktop changes it while the theme is "system".
//
// Thread safety: UI thread only.

#include "settings/Palette.h"

#include <QObject>
#include <QPalette>
#include <QPointer>
#include <QWindow>

#include <memory>
#include <optional>

namespace kelvarin {
class SettingsHolder;
struct Settings;
}  // namespace kelvarin

namespace kelvarin::platform {
class AppearanceWatcher;
}

namespace kelvarin::ui {

class UiKit;

// Applies the theme of `settings` to the kit and the toolkit; `system_dark`: the desktop's
// preference, which the "system" theme follows once a window exists (none before).
void apply_theme(UiKit& kit, std::shared_ptr<const Settings> settings, std::optional<bool> system_dark);

// The toolkit palette for our palette.
QPalette toolkit_palette(const Pal& pal);

// The desktop's light or dark preference as the interface sees it.
class DesktopAppearance final : public QObject {
  Q_OBJECT

 public:
  // `dark`: the preference read at start-up. Follows changes while it lives; each change re-applies
  // the theme of `settings` for `window` when the theme setting is "system".
  DesktopAppearance(UiKit& kit, SettingsHolder& settings, bool dark, QWindow* window, QObject* parent = nullptr);
  ~DesktopAppearance() override;

  // The preference now.
  bool dark() const { return m_dark; }

  // A new preference reported (from the watcher, or a test).
  void set_dark(bool dark);
  // Applies the current settings' theme for the window with this preference.
  void apply();

 private:
  UiKit& m_kit;
  SettingsHolder& m_settings;
  bool m_dark = false;
  QPointer<QWindow> m_window;
  std::shared_ptr<int> m_alive = std::make_shared<int>(0);  // gone with this object (UI thread)
  std::unique_ptr<platform::AppearanceWatcher> m_watcher;
};

}  // namespace kelvarin::ui
