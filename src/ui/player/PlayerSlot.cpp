/*
 * Keeps one rectangle and one overlay item for QML, and signals only when a stored value really
 * changes.
 */
#include "ui/player/PlayerSlot.h"

#include "ui/kit/UiContext.h"
#include "ui/player/PipWindow.h"

#include <QQmlEngine>

namespace kelvarin::ui {

PlayerSlot* PlayerSlot::create(QQmlEngine* engine, QJSEngine*) {
  PlayerSlot* slot = &UiContext::of(engine).part<PlayerSlot>();
  // Without this the QML engine would take ownership of the returned singleton and could delete an
  // object that the context holds.
  QQmlEngine::setObjectOwnership(slot, QQmlEngine::CppOwnership);
  return slot;
}

void PlayerSlot::place(qreal x, qreal y, qreal w, qreal h) {
  if (m_placed && x == m_x && y == m_y && w == m_w && h == m_h) return;
  m_placed = true;
  m_x = x;
  m_y = y;
  m_w = w;
  m_h = h;
  Q_EMIT changed();
}

void PlayerSlot::clear() {
  if (!m_placed) return;
  m_placed = false;
  Q_EMIT changed();
}

void PlayerSlot::setOverlay(QQuickItem* overlay) {
  if (m_overlay == overlay) return;
  m_overlay = overlay;
  Q_EMIT overlayChanged();
}

void PlayerSlot::closePip() {
  if (m_pip) m_pip->close();
}

}  // namespace kelvarin::ui
