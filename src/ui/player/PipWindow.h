#pragma once
// The picture-in-picture window: a small frameless window above the others, with its own player
// view (PipWindow.qml) over the one Player. The interface session holds the one PipWindows and hands
// it down (UiContext::pip_windows()); at most one window is open.
//
// Thread safety: UI thread only.

#include <QObject>
#include <QPointer>
#include <QQuickWindow>

class QQmlEngine;

namespace kelvarin::ui {

class Toasts;

class PipWindows final : public QObject {
  Q_OBJECT

 public:
  // The open window, or null (also once it was closed by other means).
  QQuickWindow* window() const { return m_window.data(); }

  // Whether the window is open and shown; `changed` tells when that turns, whoever opened or closed
  // it (its button, the system, the end of the program).
  bool shown() const;

  // Brings the open window to the front, or opens one 24 px from the right and 72 px from the bottom
  // of the primary screen, built with `engine` (that of the view asking); a failure shows a toast.
  void open(QQmlEngine& engine, Toasts& toasts);

  // Closes the window and forgets it ("pip-close").
  void close();

 Q_SIGNALS:
  void changed();

 private:
  QPointer<QQuickWindow> m_window;
};

}  // namespace kelvarin::ui
