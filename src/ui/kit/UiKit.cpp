/*
 * Builds the interface's shared objects and keeps them in step with the settings. A change arrives
 * through a watch, is installed in AppSettings and from there sets the rem and the palette, and a
 * changed language goes on to the attached engines. Outcomes of saves arrive through a second
 * watch and may end in a toast.
 */
#include "ui/kit/UiKit.h"

#include "core/Log.h"
#include "i18n/I18n.h"
#include "platform/Platform.h"
#include "settings/Palette.h"
#include "ui/image_cache/ImageCache.h"
#include "ui/image_cache/ImageWorkers.h"
#include "ui/kit/AppSettings.h"
#include "ui/kit/CardJobs.h"
#include "ui/kit/Changes.h"
#include "ui/kit/Lang.h"
#include "ui/kit/OpenMenu.h"
#include "ui/kit/PalObject.h"
#include "ui/kit/QtExecutor.h"
#include "ui/kit/RemScale.h"
#include "ui/kit/Toasts.h"
#include "ui/kit/UiScale.h"
#include "ui/kit/Worker.h"

#include <QQmlEngine>

#include <cstdio>
#include <cstdlib>

namespace kelvarin::ui {

UiKit::UiKit(Scheduler* scheduler, ImageWorkers* workers) {
  // Set first: the toasts, the image cache and the hover prefetch below are built on it.
  m_scheduler = scheduler ? scheduler : &QtExecutor::ui();
  m_pal = std::make_unique<PalObject>(nullptr);
  m_scale = std::make_unique<UiScale>(nullptr);
  m_settings = std::make_unique<AppSettings>(nullptr);
  m_lang = std::make_unique<Lang>(nullptr);
  m_toasts = std::make_unique<Toasts>(*m_scheduler);
  m_menu = std::make_unique<OpenMenu>(nullptr);
  m_images = std::make_unique<ImageCache>(*m_scheduler, *m_scheduler, workers ? *workers : ImageWorkers::shared());
  m_hover_prefetch = std::make_unique<HoverPrefetch>(*m_scheduler, card_lane());
}

UiKit::~UiKit() {
  // The watches go first, since their callbacks use the settings object and the toasts.
  m_saves_watch.reset();
  m_settings_watch.reset();
  m_hover_prefetch.reset();
  m_images.reset();
  m_menu.reset();
  m_toasts.reset();
}

void UiKit::apply_settings(std::shared_ptr<const Settings> snapshot) {
  if (!snapshot) return;
  // Installed before the read below, which takes its values from this snapshot.
  m_settings->install(snapshot);
  const KitSettings& kit = m_settings->kit_settings();
  // A scale that gives no rem leaves the current one in place.
  if (auto rem = rem_for_scale(kit.ui_scale)) m_scale->set_rem(*rem);
  m_pal->set_palette(derive_pal(theme_is_dark(kit.theme, m_system_dark), kit.accent));
}

void UiKit::follow_settings(SettingsHolder& settings) {
  m_settings_watch = watch_settings(settings, *m_scheduler, m_settings.get(), [this](const SettingsChange& change) {
    // Applied first, because set_language reads the new language from m_settings.
    apply_settings(change.settings);
    if (change.changed("app_language")) set_language(m_settings->kit_settings().app_language);
  });
  m_saves_watch =
      watch_settings_saves(settings, *m_scheduler, m_settings.get(), [this](const Status& outcome) { saved(outcome); });
  // This first publish does not touch the language; only a change naming app_language does.
  apply_settings(settings.current());
}

void UiKit::saved(const Status& outcome) {
  if (outcome) {
    m_unsaved_cause.clear();
    return;
  }
  const bool full = outcome.error().says(platform::kDiskFull);
  // A full disk gets one fixed cause, whatever the error's own text. Two such failures in a row
  // show one toast; a success clears the cause, so the next failure shows again.
  std::string cause = full ? std::string(platform::kDiskFull) : outcome.error().root().message();
  if (cause == m_unsaved_cause) return;
  m_unsaved_cause = std::move(cause);
  m_toasts->show(full ? std::string(tr("Settings could not be saved: the disk is full"))
                      : tr_fmt("Settings could not be saved: {0}", m_unsaved_cause));
}

void UiKit::set_language(AppLanguage language) {
  m_lang->set_language(language);
  const QString code = m_lang->code();
  for (const auto& engine : m_engines) {
    // The list holds QPointers, so an engine destroyed since it was attached reads as null.
    if (!engine) continue;
    engine->setUiLanguage(code);
    engine->retranslate();
  }
}

void UiKit::attach_engine(QQmlEngine* engine) {
  m_engines.removeAll(nullptr);
  m_engines.append(engine);
  // set_language reaches only engines already listed, so a new one is given the current language
  // here.
  engine->setUiLanguage(m_lang->code());
  m_images->attach(*engine);
}

}  // namespace kelvarin::ui
