#include "ui/kit/AppSettings.h"

#include "settings/Settings.h"
#include "ui/kit/UiContext.h"
#include "ui/kit/UiKit.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace kelvarin::ui {

AppSettings::AppSettings(QObject* parent) : QQmlPropertyMap(this, parent) {}

AppSettings* AppSettings::create(QQmlEngine* engine, QJSEngine*) {
  return UiKit::expose(UiContext::of(engine).kit().settings());
}

int AppSettings::install(const std::shared_ptr<const Settings>& snapshot) {
  if (!snapshot) return 0;
  m_snapshot = snapshot;
  const std::string json = settings_to_compact_json(*snapshot);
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
  if (changed.isEmpty()) return 0;
  insert(changed);
  Q_EMIT installed();
  return static_cast<int>(changed.size());
}

QVariant AppSettings::updateValue(const QString& key, const QVariant&) { return value(key); }

}  // namespace kelvarin::ui
