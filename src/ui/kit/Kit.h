#pragma once
// The QML singleton `Kit`: the kit's small functions for views. Every handler or binding that needs
// one calls it here (the rules live in plain C++ beside it).
//
//   text: Kit.initial(model.name)            source: Kit.avatarUrl(model.avatar)
//   onClicked: Kit.openExternal(url)         text: Kit.friendlyError(page.errorText)
//   textFormat: Text.MarkdownText; text: Kit.richText(model.description)

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

class QJSEngine;
class QQmlEngine;

namespace kelvarin::ui {

class Toasts;

class Kit final : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  // One per engine, over the toasts of its context.
  explicit Kit(Toasts& toasts, QObject* parent = nullptr) : QObject(parent), m_toasts(toasts) {}
  static Kit* create(QQmlEngine* engine, QJSEngine*);

  // The letter of an avatar without an image (AvatarInitial.h).
  Q_INVOKABLE static QString initial(const QString& name);
  // The 240-pixel size of an avatar address (other addresses unchanged).
  Q_INVOKABLE static QString avatarUrl(const QString& url);
  // "brand/logo-{:06x}.svg" for the accent, or its nearest preset.
  Q_INVOKABLE static QString brandLogoPath(quint32 accent);
  Q_INVOKABLE static QString friendlyError(const QString& text);
  Q_INVOKABLE static void openExternal(const QString& url);
  Q_INVOKABLE void copyLink(const QString& text);
  // The Markdown of a plain text with its links (kept per text).
  Q_INVOKABLE static QString richText(const QString& text);
  Q_INVOKABLE static QString formatCountGrouped(double count);

  // Animation steps.
  Q_INVOKABLE static double easeOutQuint(double t);
  Q_INVOKABLE static double pulseValue(double base, double range, double t);

 private:
  Toasts& m_toasts;
};

}  // namespace kelvarin::ui
