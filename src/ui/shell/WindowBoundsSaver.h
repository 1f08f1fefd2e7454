#pragma once
// Saves the main window's bounds while it is moved or resized, at most once per 500 ms and once
// more at the end of a burst.
//
// Thread safety: UI thread only.

#include "ui/shell/BoundsSaveThrottle.h"

#include <QObject>
#include <QPointer>
#include <QWindow>

#include <functional>
#include <memory>

namespace kelvarin::ui {
class Scheduler;
}

namespace kelvarin::shell {

class WindowBoundsSaver : public QObject {
  Q_OBJECT

 public:
  // `save` writes the window's current bounds; the trailing save waits on `scheduler`, whose time
  // `clock` reads.
  WindowBoundsSaver(QWindow* window, ui::Scheduler& scheduler, const Clock& clock, std::function<void()> save,
                    QObject* parent = nullptr);

 private:
  void on_changed();

  ui::Scheduler& m_scheduler;
  BoundsSaveThrottle m_throttle;
};

}  // namespace kelvarin::shell
