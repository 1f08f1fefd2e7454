#pragma once
// The settings snapshot as the QML singleton `AppSettings`: every settings key under its own name
// (AppSettings.hide_channel_avatars, AppSettings.thumb_radius, AppSettings.blocked_keywords, ...),
// with the value of the snapshot last installed. Installing a snapshot updates the keys that changed,
// which re-evaluates exactly the bindings that read them. Read-only from QML: changes go through the
// settings update routine in C++ (a view's handler calls one C++ method).

#include "settings/AppLanguage.h"

#include <QtQml/qqmlregistration.h>
#include <QQmlPropertyMap>

#include <cstdint>
#include <memory>
#include <string>

class QQmlEngine;
class QJSEngine;

namespace kelvarin {
struct Settings;
}

namespace kelvarin::ui {

// The keys the kit applies itself (the palette, the rem and the texts' language) and the window's
// look reads: made from a snapshot by kit_settings_of, once per published snapshot by AppSettings.
// The member initialisers are the defaults' values.
struct KitSettings {
  std::string theme = "dark";  // "dark", "light" or "system"
  uint32_t accent = 0xFF0033;
  float ui_scale = 1.0f;
  AppLanguage app_language = AppLanguage::En;

  bool operator==(const KitSettings&) const = default;
};
KitSettings kit_settings_of(const Settings& settings);

// What the cards and the pages' grids and chips show of the settings, made once per published
// snapshot by AppSettings (so a card that draws again reads no record). The member initialisers are
// the defaults' values.
struct CardSettings {
  bool dearrow_titles = false;
  bool dearrow_thumbnails = false;
  bool hide_view_counts = false;
  bool shorts_in_player = false;
  uint32_t grid_columns = 0;        // 0 = automatic
  std::string density = "default";  // "compact", "default" or "comfortable"
  bool hide_explore = false;

  bool operator==(const CardSettings&) const = default;
};
CardSettings card_settings_of(const Settings& settings);

class AppSettings final : public QQmlPropertyMap {
  Q_OBJECT
  QML_NAMED_ELEMENT(AppSettings)
  QML_SINGLETON

 public:
  explicit AppSettings(QObject* parent);
  static AppSettings* create(QQmlEngine*, QJSEngine*);

  // Publishes the snapshot's values; returns how many keys changed.
  int install(const std::shared_ptr<const Settings>& snapshot);
  const std::shared_ptr<const Settings>& snapshot() const { return m_snapshot; }
  // The kit's keys of that snapshot (the defaults' before the first).
  const KitSettings& kit_settings() const { return m_kit; }
  const CardSettings& card_settings() const { return m_cards; }

 Q_SIGNALS:
  // A snapshot with at least one changed key was published (C++ views that read the snapshot).
  void installed();

 protected:
  QVariant updateValue(const QString& key, const QVariant& input) override;

 private:
  std::shared_ptr<const Settings> m_snapshot;
  KitSettings m_kit;
  CardSettings m_cards;
};

}  // namespace kelvarin::ui
