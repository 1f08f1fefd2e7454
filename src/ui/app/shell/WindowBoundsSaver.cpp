/*
 * Passes a window's move, resize and state signals to the throttle, which holds the save callback.
 * When the throttle answers with a delay, a single-shot timer calls it again later.
 */
#include "ui/app/shell/WindowBoundsSaver.h"

#include <utility>

namespace kelvarin::shell {

WindowBoundsSaver::WindowBoundsSaver(QWindow* window, const Clock& clock, std::function<void()> save, QObject* parent)
    : QObject(parent), m_throttle(clock, std::move(save)) {
  m_trailing.setSingleShot(true);
  connect(&m_trailing, &QTimer::timeout, this, [this] { m_throttle.on_timer(); });
  if (!window) return;
  for (auto signal : {&QWindow::xChanged, &QWindow::yChanged, &QWindow::widthChanged, &QWindow::heightChanged})
    connect(window, signal, this, &WindowBoundsSaver::on_changed);
  connect(window, &QWindow::windowStateChanged, this, &WindowBoundsSaver::on_changed);
}

void WindowBoundsSaver::on_changed() {
  // Starting a running timer restarts it, so at most one late call is pending.
  if (auto delay = m_throttle.on_bounds_changed()) m_trailing.start(*delay);
}

}  // namespace kelvarin::shell
