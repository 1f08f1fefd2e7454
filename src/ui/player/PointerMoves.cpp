#include "ui/player/PointerMoves.h"

#include <QMouseEvent>

namespace kelvarin::ui {

PointerMoves::PointerMoves(QQuickItem* parent) : QQuickItem(parent) {}

PointerMoves::~PointerMoves() { watch(nullptr); }

void PointerMoves::itemChange(ItemChange change, const ItemChangeData& value) {
  QQuickItem::itemChange(change, value);
  if (change == ItemSceneChange) watch(value.window);
}

void PointerMoves::watch(QQuickWindow* window) {
  if (m_window == window) return;
  if (m_window) m_window->removeEventFilter(this);
  m_window = window;
  if (m_window) m_window->installEventFilter(this);
}

bool PointerMoves::eventFilter(QObject* watched, QEvent* event) {
  if (watched != m_window || event->type() != QEvent::MouseMove || !isEnabled() || !isVisible()) return false;
  const auto* move = static_cast<QMouseEvent*>(event);
  const QPointF at = mapFromScene(move->scenePosition());
  if (contains(at)) Q_EMIT moved(at.x(), at.y(), (move->buttons() & Qt::LeftButton) != 0);
  return false;
}

}  // namespace kelvarin::ui
