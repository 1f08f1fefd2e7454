/*
 * Builds the failure window from its QML component and holds the caller in a nested event loop
 * until that window is hidden. Closing it by hand and a termination request take the same path:
 * the window becomes invisible, which ends the loop.
 */
#include "ui/startup/StartFailure.h"

#include "core/Perf.h"
#include "i18n/I18n.h"
#include "platform/Termination.h"
#include "ui/kit/QtText.h"
#include "ui/kit/UiApp.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QVariantMap>

namespace kelvarin::ui {

std::unique_ptr<QQuickWindow> open_start_failure(QQmlEngine& engine, const Error& error) {
  QQmlComponent component(&engine, module_url(QStringLiteral("StartFailureWindow")));
  const QVariantMap properties{{QStringLiteral("heading"), qs(tr("Kelvarin could not start"))},
                               {QStringLiteral("message"), qs(error.to_string())},
                               {QStringLiteral("buttonLabel"), qs(tr("OK"))}};
  std::unique_ptr<QObject> created(component.createWithInitialProperties(properties));
  auto* window = qobject_cast<QQuickWindow*>(created.get());
  // Covers a failed creation as well as an object of another type, which `created` still owns and
  // deletes.
  if (!window) return nullptr;
  created.release();
  return std::unique_ptr<QQuickWindow>(window);
}

void show_start_failure(QQmlEngine& engine, const Error& error) {
  std::unique_ptr<QQuickWindow> window = open_start_failure(engine, error);
  if (!window) return;
  QEventLoop loop;
  // Connected before the window is shown; the change to visible is ignored, and only hiding it
  // ends the loop.
  QObject::connect(window.get(), &QWindow::visibleChanged, &loop, [&loop](bool visible) {
    if (!visible) loop.quit();
  });
  QObject::connect(
      window.get(), &QQuickWindow::frameSwapped, &loop, [] { perf_mark("start failure shown"); },
      Qt::SingleShotConnection);
  QPointer<QQuickWindow> shown(window.get());
  // The close is queued to the application's thread, and may run after the window is gone, hence
  // the guarded pointer.
  platform::TerminationWatch termination([shown] {
    QMetaObject::invokeMethod(
        qApp,
        [shown] {
          if (shown) shown->close();
        },
        Qt::QueuedConnection);
  });
  window->show();
  window->requestActivate();
  loop.exec();
}

}  // namespace kelvarin::ui
