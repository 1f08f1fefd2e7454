#pragma once
// The pointer's real moves over an item, in the item's coordinates. Qt Quick repeats the hover of a
// pointer at rest on every frame in which anything changed (a playing video: every frame), and a
// HoverHandler hands each repeat to its point handlers in QML; this item hears the window's own
// mouse moves instead, so a pointer at rest over a playing video costs nothing.
//
//   PointerMoves { anchors.fill: parent; enabled: hover.hovered
//                  onMoved: (x, y, leftHeld) => vm.mouseMoved(x, y, leftHeld) }
//
// A disabled item reports nothing. It takes no events: everything under it gets them as before.
//
// Thread safety: UI thread only.

#include <QtQml/qqmlregistration.h>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>

namespace kelvarin::ui {

class PointerMoves : public QQuickItem {
  Q_OBJECT
  QML_ELEMENT

 public:
  explicit PointerMoves(QQuickItem* parent = nullptr);
  ~PointerMoves() override;

 Q_SIGNALS:
  // A move of the pointer inside the item.
  void moved(qreal x, qreal y, bool leftHeld);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void itemChange(ItemChange change, const ItemChangeData& value) override;

 private:
  void watch(QQuickWindow* window);

  QPointer<QQuickWindow> m_window;
};

}  // namespace kelvarin::ui
