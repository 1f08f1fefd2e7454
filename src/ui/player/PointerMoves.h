#pragma once
// The pointer over an item, from the window's own pointer events: whether it is inside the item
// (`hovered`), its moves there in the item's coordinates, and the pointer's shape over it. Qt Quick
// repeats the hover of a pointer at rest on every frame in which anything changed (a playing video:
// every frame) and runs every HoverHandler under it each time; this item hears only what the pointer
// really did, so a pointer at rest over a playing video costs nothing.
//
//   PointerMoves { anchors.fill: parent; cursorShape: vm.cursorHidden ? Qt.BlankCursor : Qt.ArrowCursor
//                  onHoveredChanged: vm.hoverChanged(hovered)
//                  onMoved: (x, y, leftHeld) => vm.mouseMoved(x, y, leftHeld) }
//
// While a button is held (a drag) `hovered` keeps its value, as Qt's own hover does, and is settled
// again at the release. A hidden or disabled item is not hovered and reports nothing. It takes no
// events: everything under it gets them as before. Items made while the pointer rests learn where
// it is from the window's last pointer event that any of them heard.
//
// Thread safety: UI thread only.

#include <QtQml/qqmlregistration.h>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>

#include <optional>

namespace kelvarin::ui {

class PointerMoves : public QQuickItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool hovered READ hovered NOTIFY hoveredChanged)
  Q_PROPERTY(Qt::CursorShape cursorShape READ cursor_shape WRITE set_cursor_shape NOTIFY cursorShapeChanged)

 public:
  explicit PointerMoves(QQuickItem* parent = nullptr);
  ~PointerMoves() override;

  bool hovered() const { return m_hovered; }
  Qt::CursorShape cursor_shape() const { return m_cursor_shape.value_or(Qt::ArrowCursor); }
  void set_cursor_shape(Qt::CursorShape shape);

 Q_SIGNALS:
  // A move of the pointer inside the item.
  void moved(qreal x, qreal y, bool leftHeld);
  void hoveredChanged();
  void cursorShapeChanged();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void itemChange(ItemChange change, const ItemChangeData& value) override;
  void geometryChange(const QRectF& now, const QRectF& before) override;

 private:
  void watch(QQuickWindow* window);
  // Hovered from the pointer's last known place in the window (none: outside it).
  void settle(std::optional<QPointF> scene_pos);
  void set_hovered(bool hovered);

  QPointer<QQuickWindow> m_window;
  bool m_hovered = false;
  bool m_held = false;                            // a button is down: the hover waits for the release
  std::optional<Qt::CursorShape> m_cursor_shape;  // none: the item sets no shape of its own
};

}  // namespace kelvarin::ui
