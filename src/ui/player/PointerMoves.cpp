/*
 * Filters a window's enter, leave, press, release and move events into one hover flag and a signal
 * for moves in item coordinates. Each heard event updates a table of pointer positions per window,
 * shared by the items, and settle() turns a position into the flag. Changes of scene, visibility,
 * enabled state or geometry settle again from that table, since no pointer event need follow them.
 */
#include "ui/player/PointerMoves.h"

#include <QCursor>
#include <QEnterEvent>
#include <QHash>
#include <QMouseEvent>

namespace kelvarin::ui {

namespace {

// The pointer's last place in each window whose events an item heard; absent while it is outside.
QHash<const QObject*, QPointF>& last_pointer() {
  static QHash<const QObject*, QPointF> places;
  return places;
}

std::optional<QPointF> last_pointer_in(const QObject* window) {
  auto found = last_pointer().constFind(window);
  if (found == last_pointer().constEnd()) return std::nullopt;
  return *found;
}

}  // namespace

PointerMoves::PointerMoves(QQuickItem* parent) : QQuickItem(parent) {}

PointerMoves::~PointerMoves() { watch(nullptr); }

void PointerMoves::set_cursor_shape(Qt::CursorShape shape) {
  // An unset shape equals none, so a first assignment of Qt::ArrowCursor still reaches
  // setCursor(), although cursor_shape() already reported the arrow.
  if (m_cursor_shape == shape) return;
  m_cursor_shape = shape;
  setCursor(QCursor(shape));
  Q_EMIT cursorShapeChanged();
}

void PointerMoves::itemChange(ItemChange change, const ItemChangeData& value) {
  QQuickItem::itemChange(change, value);
  switch (change) {
    case ItemSceneChange:
      watch(value.window);
      // An item taken out of its scene has a null window here and so loses its hover, button held
      // or not.
      settle(m_window ? last_pointer_in(m_window) : std::nullopt);
      break;
    case ItemVisibleHasChanged:
    case ItemEnabledHasChanged:
      if (!m_held) settle(m_window ? last_pointer_in(m_window) : std::nullopt);
      break;
    default: break;
  }
}

void PointerMoves::geometryChange(const QRectF& now, const QRectF& before) {
  QQuickItem::geometryChange(now, before);
  if (m_window && !m_held) settle(last_pointer_in(m_window));
}

void PointerMoves::watch(QQuickWindow* window) {
  if (m_window == window) return;
  if (m_window) {
    m_window->removeEventFilter(this);
    disconnect(m_window, &QObject::destroyed, this, nullptr);
  }
  m_window = window;
  if (m_window) {
    m_window->installEventFilter(this);
    // The table is keyed by address: an entry left behind could be read as the pointer's place in
    // a later window allocated at the same address.
    connect(m_window, &QObject::destroyed, this, [](QObject* gone) { last_pointer().remove(gone); });
  }
}

bool PointerMoves::eventFilter(QObject* watched, QEvent* event) {
  if (watched != m_window) return false;
  switch (event->type()) {
    case QEvent::Enter: {
      // The pointer coming in (or a window opening under it) is a move to that place.
      const QPointF scene = static_cast<QEnterEvent*>(event)->scenePosition();
      last_pointer().insert(watched, scene);
      // Ends a hold whose release was never heard, which would otherwise keep the hover frozen.
      m_held = false;
      settle(scene);
      if (!isEnabled() || !isVisible()) break;
      if (const QPointF at = mapFromScene(scene); contains(at)) Q_EMIT moved(at.x(), at.y(), false);
      break;
    }
    case QEvent::Leave:
      last_pointer().remove(watched);
      if (!m_held) settle(std::nullopt);
      break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove: {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      last_pointer().insert(watched, mouse->scenePosition());
      // On a release, buttons() no longer includes the button let go. Letting go of the left with
      // the right still down therefore keeps the hold, and the last release settles the hover.
      m_held = mouse->buttons() != Qt::NoButton;
      if (!m_held) settle(mouse->scenePosition());
      if (event->type() != QEvent::MouseMove || !isEnabled() || !isVisible()) break;
      const QPointF at = mapFromScene(mouse->scenePosition());
      if (contains(at)) Q_EMIT moved(at.x(), at.y(), (mouse->buttons() & Qt::LeftButton) != 0);
      break;
    }
    default: break;
  }
  return false;
}

void PointerMoves::settle(std::optional<QPointF> scene_pos) {
  set_hovered(scene_pos && isVisible() && isEnabled() && contains(mapFromScene(*scene_pos)));
}

void PointerMoves::set_hovered(bool hovered) {
  if (m_hovered == hovered) return;
  m_hovered = hovered;
  Q_EMIT hoveredChanged();
}

}  // namespace kelvarin::ui
