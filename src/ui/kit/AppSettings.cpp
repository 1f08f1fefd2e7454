/*
 * Publishes a settings snapshot to QML by way of its JSON form, inserting only the keys whose
 * values differ so that unchanged bindings stay quiet.
 */
#include "ui/kit/AppSettings.h"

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
  int changed = 0;
  for (auto it = values.begin(); it != values.end(); ++it) {
    // contains() tells a missing key from one whose value is invalid. Keys absent from the new
    // snapshot keep their old value.
    if (contains(it.key()) && value(it.key()) == it.value()) continue;
    insert(it.key(), it.value());
    ++changed;
  }
  if (changed > 0) Q_EMIT installed();
  return changed;
}

// Returning the current value discards what QML tried to write.
QVariant AppSettings::updateValue(const QString& key, const QVariant&) { return value(key); }

}  // namespace kelvarin::ui
