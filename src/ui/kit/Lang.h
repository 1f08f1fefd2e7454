#pragma once
// The interface language on the QML side. QML reads texts through the `I18n` singleton (I18n.qml):
//
//   text: I18n.tr("Loading…")
//   text: I18n.trFmt("You can have up to {0} tabs open", 12)
//
// Both read `Lang.revision`, which set_language() bumps, so every text binding is evaluated again
// in the new language without a restart. The C++ lookups are those of i18n/I18n.h.

#include "settings/AppLanguage.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace kelvarin::ui {

class Lang final : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(Lang)
  QML_SINGLETON
  Q_PROPERTY(int revision READ revision NOTIFY changed)
  Q_PROPERTY(QString code READ code NOTIFY changed)

 public:
  explicit Lang(QObject* parent) : QObject(parent) {}
  static Lang* create(QQmlEngine*, QJSEngine*);

  int revision() const { return m_revision; }
  QString code() const;

  // tr() of the current language.
  Q_INVOKABLE QString lookup(const QString& english) const;
  // tr() and then the numbered placeholders {0}, {1}, ... filled with the arguments' text.
  Q_INVOKABLE QString lookupFmt(const QString& english, const QVariantList& args) const;

  // Makes `language` current: the toolkit's default locale and every engine's ui language follow it,
  // and the revision moves so that texts are looked up again.
  void set_language(AppLanguage language);

 Q_SIGNALS:
  void changed();

 private:
  AppLanguage m_language = AppLanguage::En;
  int m_revision = 0;
};

}  // namespace kelvarin::ui
