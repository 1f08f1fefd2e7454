#pragma once
// The interface's app-wide services, made once by the application object (UiApp) or by the UI test
// harness, and reached by QML as singletons:
//
//   Pal          the palette (PalObject.h)            Ui        the rem size (UiScale.h)
//   AppSettings  the settings snapshot, by key        Lang/I18n texts in the interface language
//   Toasts       the shown toasts (Toasts.h)          OpenMenu  the open context menu (OpenMenu.h)
// and the image cache that DataImage items load through (image_cache/ImageCache.h).
//
// Whoever makes the kit hands it down (the interface context's kit(), ui/kit/UiContext.h). Each
// singleton's static create() returns the object the kit of its engine's context owns (C++
// ownership). Such a class must not be default-constructible: Qt 6.4 prefers a default constructor to
// create() and would make its own.
// QML files of the module say `import Kelvarin` to see the C++ types.
//
// Thread safety: UI thread only, except executor()/scheduler(), whose post() works from any thread.

#include "settings/AppLanguage.h"
#include "settings/SettingsHolder.h"
#include "ui/kit/Scheduler.h"

#include <QJSEngine>
#include <QList>
#include <QPointer>

#include <memory>
#include <optional>
#include <string>

class QQmlEngine;

namespace kelvarin {
struct Settings;
}

namespace kelvarin::ui {

class AppSettings;
class HoverPrefetch;
class ImageCache;
class ImageWorkers;
class Lang;
class OpenMenu;
class PalObject;
class QtExecutor;
class Toasts;
class UiScale;

class UiKit {
 public:
  // With a scheduler given (tests: a ManualScheduler), timers and posted results run on it;
  // otherwise on the UI thread's QtExecutor::ui(). Needs a QGuiApplication.
  // `workers`: the image workers (default: the process's eight, ImageWorkers::shared()).
  explicit UiKit(Scheduler* scheduler = nullptr, ImageWorkers* workers = nullptr);
  ~UiKit();
  UiKit(const UiKit&) = delete;
  UiKit& operator=(const UiKit&) = delete;

  Scheduler& scheduler() { return *m_scheduler; }
  Executor& executor() { return *m_scheduler; }

  PalObject* pal() { return m_pal.get(); }
  UiScale* scale() { return m_scale.get(); }
  AppSettings* settings() { return m_settings.get(); }
  Lang* lang() { return m_lang.get(); }
  Toasts* toasts() { return m_toasts.get(); }
  OpenMenu* menu() { return m_menu.get(); }
  // The image cache every DataImage of the kit's engines loads through (image_cache/ImageCache.h).
  ImageCache* images() { return m_images.get(); }
  // The cards' stream prefetch on a hover, on the kit's timer and the card lane.
  HoverPrefetch& hover_prefetch() { return *m_hover_prefetch; }

  // Publishes a settings snapshot: AppSettings, the rem (ui_scale) and the palette (theme, accent and,
  // for the "system" theme, the desktop's mode given to set_system_dark).
  void apply_settings(std::shared_ptr<const Settings> snapshot);
  // Publishes `settings` now and then every change of it, whoever made it (on the kit's executor),
  // and follows a change of the interface language (set_language); until it follows another holder
  // or goes. The interface session follows the program's settings, the test harness its test's.
  // A change that could not be saved is told in a toast ("Settings could not be saved: the disk is
  // full"), once for each cause until a save succeeds again.
  void follow_settings(SettingsHolder& settings);
  // The desktop's light or dark mode, when known; applies to the next apply_settings.
  void set_system_dark(std::optional<bool> dark) { m_system_dark = dark; }
  std::optional<bool> system_dark() const { return m_system_dark; }

  // The toolkit half of set_language: the interface language becomes the default locale and every
  // attached engine's ui language, and all texts are looked up again.
  void set_language(AppLanguage language);

  // Engines that follow the language and whose images load through the kit's cache (UiApp and the
  // harness attach theirs).
  void attach_engine(QQmlEngine* engine);

  // For the singletons' create(): keeps the object owned by C++.
  template <typename T>
  static T* expose(T* object) {
    QJSEngine::setObjectOwnership(object, QJSEngine::CppOwnership);
    return object;
  }

 private:
  Scheduler* m_scheduler;
  std::unique_ptr<PalObject> m_pal;
  std::unique_ptr<UiScale> m_scale;
  std::unique_ptr<AppSettings> m_settings;
  std::unique_ptr<Lang> m_lang;
  std::unique_ptr<Toasts> m_toasts;
  std::unique_ptr<OpenMenu> m_menu;
  std::unique_ptr<ImageCache> m_images;
  std::unique_ptr<HoverPrefetch> m_hover_prefetch;
  std::optional<bool> m_system_dark;
  QList<QPointer<QQmlEngine>> m_engines;
  Observers<SettingsChange>::Subscription m_settings_watch;
  Observers<Status>::Subscription m_saves_watch;
  std::string m_unsaved_cause;  // of the last save that failed and was told; empty after a success

  void saved(const Status& outcome);
};

}  // namespace kelvarin::ui
