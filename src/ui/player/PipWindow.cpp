/*
 * Opens, raises and closes the single picture-in-picture window and reports its visibility. open()
 * reuses a live window or builds one from QML and keeps a guarded pointer to it; the window's own
 * visibility and destruction signals are passed on as changed, so listeners can ask shown() again.
 * close() drops the pointer first and then disposes of the window.
 */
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

bool PipWindows::shown() const {
  const QQuickWindow* window = m_window.data();
  return window && window->isVisible();
}

void PipWindows::open(QQmlEngine& engine, Toasts& toasts) {
  if (QQuickWindow* open = m_window.data()) {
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
  // The pointer is kept in C++, so the QML garbage collector must not delete the window; close()
  // does that.
  QQmlEngine::setObjectOwnership(window, QQmlEngine::CppOwnership);
  window->setProperty("pictureInPicture", true);
  m_window = window;
  // Connections to this object end with it, whichever of the two goes first.
  QObject::connect(window, &QWindow::visibleChanged, this, &PipWindows::changed);
  QObject::connect(window, &QObject::destroyed, this, &PipWindows::changed);
  window->show();
}

void PipWindows::close() {
  QQuickWindow* window = m_window.data();
  // Cleared before window->close(), so that listeners reached by visibleChanged already read
  // shown() as false.
  m_window = nullptr;
  if (window) {
    window->close();
    // Deferred, because the call can come from the window's own close button, whose handler is
    // still running.
    window->deleteLater();
    Q_EMIT changed();
  }
}

}  // namespace kelvarin::ui
