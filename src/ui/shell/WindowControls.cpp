/*
 * Passes the top bar's actions to one QWindow held by a guarded pointer, so with no window set, or
 * once it is destroyed, the actions do nothing and both states read false.
 */
#include "ui/shell/WindowControls.h"

#include <utility>

namespace kelvarin::shell {

WindowControls::WindowControls(std::function<void()> save_geometry, QObject* parent)
    : QObject(parent), m_save_geometry(std::move(save_geometry)) {}

void WindowControls::setWindow(QWindow* window) {
  if (m_window == window) return;
  // Otherwise the former window would still trigger stateChanged after a switch.
  disconnect(m_state_connection);
  m_window = window;
  if (window) {
    m_state_connection =
        connect(window, &QWindow::windowStateChanged, this, [this](Qt::WindowState) { emit stateChanged(); });
  }
  // Emitted for a null window too, because the states may differ from the former window's.
  emit stateChanged();
}

bool WindowControls::maximized() const { return m_window && (m_window->windowStates() & Qt::WindowMaximized); }

bool WindowControls::minimized() const { return m_window && (m_window->windowStates() & Qt::WindowMinimized); }

void WindowControls::toggleMaximized() {
  if (!m_window) return;
  if (maximized()) {
    m_window->showNormal();
  } else {
    m_window->showMaximized();
  }
}

void WindowControls::minimize() {
  if (m_window) m_window->showMinimized();
}

void WindowControls::close() {
  if (!m_window) return;
  if (m_save_geometry) m_save_geometry();
  m_window->close();
}

bool WindowControls::startMove() { return m_window && m_window->startSystemMove(); }

}  // namespace kelvarin::shell
