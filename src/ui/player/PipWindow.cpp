#include "ui/player/PipWindow.h"

#include "ui/kit/ErrorText.h"
#include "ui/kit/Toasts.h"
#include "ui/player/PanelRules.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QScreen>
#include <QUrl>

namespace kelvarin::ui {

namespace {

QPointer<QQuickWindow>& handle() {
  static QPointer<QQuickWindow> window;
  return window;
}

}  // namespace

QQuickWindow* pip_window() { return handle().data(); }

bool pip_window_shown() {
  const QQuickWindow* window = handle().data();
  return window && window->isVisible();
}

PipWindowWatch& pip_window_watch() {
  static auto* watch = new PipWindowWatch();  // never destroyed: windows may go at the program's end
  return *watch;
}

void open_pip_window(QQmlEngine& engine, Toasts& toasts) {
  if (QQuickWindow* open = handle().data()) {
    open->show();
    open->raise();
    open->requestActivate();
    return;
  }
  std::optional<view::ScreenRect> primary;
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect g = screen->geometry();
    primary = view::ScreenRect{double(g.x()), double(g.y()), double(g.width()), double(g.height())};
  }
  auto [x, y] = view::pip_origin(primary);
  QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Kelvarin/PipWindow.qml")));
  QObject* made = component.isReady()
                      ? component.createWithInitialProperties({{"x", int(x)}, {"y", int(y)}}, engine.rootContext())
                      : nullptr;
  auto* window = qobject_cast<QQuickWindow*>(made);
  if (!window) {
    delete made;
    toasts.show(friendly_error_text(component.errorString().toStdString()));
    return;
  }
  QQmlEngine::setObjectOwnership(window, QQmlEngine::CppOwnership);
  window->setProperty("pictureInPicture", true);
  handle() = window;
  QObject::connect(window, &QWindow::visibleChanged, &pip_window_watch(), &PipWindowWatch::changed);
  QObject::connect(window, &QObject::destroyed, &pip_window_watch(), &PipWindowWatch::changed);
  window->show();
}

void close_pip_window() {
  QQuickWindow* window = handle().data();
  handle() = nullptr;
  if (window) {
    window->close();
    window->deleteLater();
    Q_EMIT pip_window_watch().changed();
  }
}

}  // namespace kelvarin::ui
