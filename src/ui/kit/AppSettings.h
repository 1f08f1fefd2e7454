#pragma once
// The settings snapshot as the QML singleton `AppSettings`: every settings key under its own name
// (AppSettings.hide_channel_avatars, AppSettings.thumb_radius, AppSettings.blocked_keywords, ...),
// with the value of the snapshot last installed. Installing a snapshot updates the keys that changed,
// which re-evaluates exactly the bindings that read them. Read-only from QML: changes go through the
// settings update routine in C++ (a view's handler calls one C++ method).

#include <QtQml/qqmlregistration.h>
#include <QQmlPropertyMap>

#include <memory>

class QQmlEngine;
class QJSEngine;

namespace kelvarin {
struct Settings;
}

namespace kelvarin::ui {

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

 Q_SIGNALS:
  // A snapshot with at least one changed key was published (C++ views that read the snapshot).
  void installed();

 protected:
  QVariant updateValue(const QString& key, const QVariant& input) override;

 private:
  std::shared_ptr<const Settings> m_snapshot;
};

}  // namespace kelvarin::ui
