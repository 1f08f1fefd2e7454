#pragma once
// The picture-in-picture window: a small frameless window above the others, with its own player
// view (PipWindow.qml) over the one Player. At most one is open; PipHandle holds it.
//
// Thread safety: UI thread only.

#include <QPointer>
#include <QQuickWindow>

class QQmlEngine;

namespace kelvarin::ui {

// The open picture-in-picture window, or null (also once it was closed by other means).
QQuickWindow* pip_window();

// Whether the window is open and shown; `changed` tells when that turns, whoever opened or closed it
// (its button, the system, the end of the program).
bool pip_window_shown();
class PipWindowWatch final : public QObject {
  Q_OBJECT

 Q_SIGNALS:
  void changed();
};
PipWindowWatch& pip_window_watch();
class Toasts;

// Brings the open window to the front, or opens one 24 px from the right and 72 px from the bottom
// of the primary screen, built with `engine` (that of the view asking); a failure shows a toast.
void open_pip_window(QQmlEngine& engine, Toasts& toasts);

// Closes the window and forgets it ("pip-close").
void close_pip_window();

}  // namespace kelvarin::ui
