/*
 * Feeds one window's position, size and state changes into a throttle, and posts a delayed call on
 * the scheduler when the throttle answers with a delay.
 */
#include "ui/shell/WindowBoundsSaver.h"

#include "ui/kit/Scheduler.h"

#include <utility>

namespace kelvarin::shell {

WindowBoundsSaver::WindowBoundsSaver(QWindow* window, ui::Scheduler& scheduler, const Clock& clock,
                                     std::function<void()> save, QObject* parent)
    : QObject(parent), m_scheduler(scheduler), m_throttle(clock, std::move(save)) {
  if (!window) return;
  for (auto signal : {&QWindow::xChanged, &QWindow::yChanged, &QWindow::widthChanged, &QWindow::heightChanged})
    connect(window, signal, this, &WindowBoundsSaver::on_changed);
  connect(window, &QWindow::windowStateChanged, this, &WindowBoundsSaver::on_changed);
}

void WindowBoundsSaver::on_changed() {
  const auto delay = m_throttle.on_bounds_changed();
  if (!delay) return;
  // The posted task is not cancelled when this object dies, so it holds a guarded pointer and then
  // does nothing.
  QPointer<WindowBoundsSaver> self(this);
  m_scheduler.post_after(*delay, [self] {
    if (self) self->m_throttle.on_timer();
  });
}

}  // namespace kelvarin::shell
