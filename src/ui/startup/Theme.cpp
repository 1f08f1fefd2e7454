/*
 * Turns the kit's palette into the toolkit's and keeps both in step with the settings and the
 * desktop's preference. A change seen by the watcher is posted to the UI thread, stored by
 * set_dark(), and goes on to apply_theme() only while the theme setting is "system". apply_theme()
 * updates the kit first, because the toolkit palette is derived from the one the kit then holds.
 */
#include "ui/startup/Theme.h"

#include "platform/Appearance.h"
#include "settings/SettingsHolder.h"
#include "ui/kit/AppSettings.h"
#include "ui/kit/PalObject.h"
#include "ui/kit/QtExecutor.h"
#include "ui/kit/UiKit.h"

#include <QGuiApplication>
#include <QQuickWindow>

namespace kelvarin::ui {

QPalette toolkit_palette(const Pal& pal) {
  QPalette p;
  const QColor bg = to_qcolor(pal.bg), surface = to_qcolor(pal.surface), text = to_qcolor(pal.text);
  for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    p.setColor(group, QPalette::Window, bg);
    p.setColor(group, QPalette::WindowText, text);
    p.setColor(group, QPalette::Base, surface);
    p.setColor(group, QPalette::AlternateBase, to_qcolor(pal.elevated));
    // The one role that depends on the group: disabled text is muted. The others are the same in
    // each group, so an inactive window keeps its colours.
    p.setColor(group, QPalette::Text, group == QPalette::Disabled ? to_qcolor(pal.text_muted) : text);
    p.setColor(group, QPalette::PlaceholderText, to_qcolor(pal.text_muted));
    p.setColor(group, QPalette::Button, surface);
    p.setColor(group, QPalette::ButtonText, text);
    p.setColor(group, QPalette::BrightText, text);
    p.setColor(group, QPalette::ToolTipBase, to_qcolor(pal.elevated));
    p.setColor(group, QPalette::ToolTipText, text);
    p.setColor(group, QPalette::Light, to_qcolor(pal.hover));
    p.setColor(group, QPalette::Midlight, to_qcolor(pal.hover));
    p.setColor(group, QPalette::Mid, to_qcolor(pal.border));
    p.setColor(group, QPalette::Dark, to_qcolor(pal.border));
    p.setColor(group, QPalette::Shadow, QColor(0, 0, 0));
    p.setColor(group, QPalette::Link, to_qcolor(pal.link));
    p.setColor(group, QPalette::LinkVisited, to_qcolor(pal.link));
    p.setColor(group, QPalette::Highlight, to_qcolor(selection_colour(pal)));
    p.setColor(group, QPalette::HighlightedText, text);
  }
  return p;
}

void apply_theme(UiKit& kit, std::shared_ptr<const Settings> settings, std::optional<bool> system_dark) {
  kit.set_system_dark(system_dark);
  kit.apply_settings(std::move(settings));
  // An unchanged palette is not installed again: that would restyle every item of every window.
  const QPalette palette = toolkit_palette(kit.pal()->palette());
  if (!(QGuiApplication::palette() == palette)) QGuiApplication::setPalette(palette);
  for (QWindow* w : QGuiApplication::topLevelWindows()) {
    if (auto* quick = qobject_cast<QQuickWindow*>(w)) quick->update();
    else w->requestUpdate();
  }
}

DesktopAppearance::DesktopAppearance(UiKit& kit, SettingsHolder& settings, bool dark, QWindow* window, QObject* parent)
    : QObject(parent), m_kit(kit), m_settings(settings), m_dark(dark), m_window(window) {
  // The watcher calls from its own thread; the change is applied on the UI thread, and dropped when
  // this object is gone by then.
  std::weak_ptr<int> alive = m_alive;
  m_watcher = std::make_unique<platform::AppearanceWatcher>([this, alive](bool now_dark) {
    QtExecutor::ui().post([this, alive, now_dark] {
      if (!alive.expired()) set_dark(now_dark);
    });
  });
}

DesktopAppearance::~DesktopAppearance() = default;

void DesktopAppearance::set_dark(bool dark) {
  m_dark = dark;
  // The preference is stored under a fixed theme too, so a later switch to "system" starts from
  // the current value.
  if (kit_settings_of(*m_settings.current()).theme == "system") apply();
}

void DesktopAppearance::apply() {
  // The QPointer turns null when the window is destroyed; the preference is then withheld, as
  // before the first window. With a window and m_dark false, the kit receives false, not an empty
  // optional.
  apply_theme(m_kit, m_settings.current(), m_window ? std::optional<bool>(m_dark) : std::nullopt);
}

}  // namespace kelvarin::ui
