/*
 * Publishes a settings snapshot to QML and to C++ readers. install() serialises the snapshot to
 * compact JSON, reads it back as a variant map and inserts just the keys whose value differs, so
 * unchanged bindings stay quiet. The channel functions at the end work on the SettingsHolder's
 * current record instead, so their edits show here once a newer snapshot is installed.
 */
#include "ui/kit/AppSettings.h"

#include "settings/Settings.h"
#include "settings/SettingsHolder.h"
#include "store/Store.h"
#include "ui/kit/ContentFilter.h"
#include "ui/kit/UiContext.h"
#include "ui/kit/UiKit.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace kelvarin::ui {

AppSettings::AppSettings(QObject* parent) : QQmlPropertyMap(this, parent) {}

AppSettings* AppSettings::create(QQmlEngine* engine, QJSEngine*) {
  return UiKit::expose(UiContext::of(engine).kit().settings());
}

// A null snapshot returns 0 and leaves the last one in place. The first install counts every key
// as changed; a later one differing in a single key returns 1.
int AppSettings::install(const std::shared_ptr<const Settings>& snapshot) {
  if (!snapshot) return 0;
  // Snapshot, kit and card values are replaced before insert(), so code that runs as the bindings
  // re-evaluate already finds the new ones.
  m_snapshot = snapshot;
  m_kit = kit_settings_of(*snapshot);
  m_cards = card_settings_of(*snapshot);
  const std::string json = settings_to_compact_json(*snapshot);
  // fromRawData copies nothing, so `json` has to stay alive until the parse is done.
  const QVariantMap values =
      QJsonDocument::fromJson(QByteArray::fromRawData(json.data(), static_cast<qsizetype>(json.size())))
          .object()
          .toVariantMap();
  // One insert for all: each new key of a single insert rebuilds the map's meta-object.
  QVariantHash changed;
  for (auto it = values.begin(); it != values.end(); ++it) {
    if (contains(it.key()) && value(it.key()) == it.value()) continue;
    changed.insert(it.key(), it.value());
  }
  // With no key changed, installed() is not emitted, though the snapshot pointer has been
  // replaced.
  if (changed.isEmpty()) return 0;
  insert(changed);
  Q_EMIT installed();
  return static_cast<int>(changed.size());
}

// Called for a write from QML; answering with the value already held discards the input.
QVariant AppSettings::updateValue(const QString& key, const QVariant&) { return value(key); }

KitSettings kit_settings_of(const Settings& s) { return {s.theme, s.accent, s.ui_scale, s.app_language}; }

CardSettings card_settings_of(const Settings& s) {
  return {s.dearrow_titles, s.dearrow_thumbnails, s.hide_view_counts, s.shorts_in_player, s.grid_columns,
          s.density,        s.hide_explore};
}

FilterRules filter_rules_of(const Settings& s) {
  return FilterRules{s.hide_shorts,          s.hide_live,        s.hide_upcoming,
                     s.hide_watched_in_feed, s.blocked_keywords, s.blocked_channels};
}

bool recommendations_ready(Store& store, const Settings& settings) {
  // With history off the store is not read at all.
  if (!settings.history_enabled) return false;
  return !list_or_report("list_history", store.list_history("", 1)).empty();
}

namespace {
bool listed(const std::vector<BlockedChannel>& channels, std::string_view channel_id) {
  return std::any_of(channels.begin(), channels.end(),
                     [&](const BlockedChannel& c) { return c.channel_id == channel_id; });
}
}  // namespace

bool channel_blocked(const SettingsHolder& settings, std::string_view channel_id) {
  return listed(settings.current()->blocked_channels, channel_id);
}

void block_channel(SettingsHolder& settings, const std::string& channel_id, const std::string& channel_name,
                   bool unless_listed) {
  // The list is checked inside the update, on the record being changed. Without `unless_listed`,
  // blocking an id twice leaves two entries.
  update_settings(settings, [&](Settings& s) {
    if (!unless_listed || !listed(s.blocked_channels, channel_id))
      s.blocked_channels.push_back({channel_id, channel_name});
  });
}

void unblock_channel(SettingsHolder& settings, std::string_view channel_id) {
  update_settings(settings, [&](Settings& s) { remove_blocked_channel(s.blocked_channels, channel_id); });
}

}  // namespace kelvarin::ui
