#pragma once
// Saves the main window's bounds while it is moved or resized, at most once per 500 ms and once
// more at the end of a burst.
//
// Thread safety: UI thread only.

#include "ui/app/shell/BoundsSaveThrottle.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <functional>

namespace kelvarin::shell {

class WindowBoundsSaver : public QObject {
  Q_OBJECT

 public:
  // `save` writes the window's current bounds (the main window's geometry record).
  WindowBoundsSaver(QWindow* window, const Clock& clock, std::function<void()> save, QObject* parent = nullptr);

 private:
  void on_changed();

  BoundsSaveThrottle m_throttle;
  QTimer m_trailing;
};

}  // namespace kelvarin::shell
