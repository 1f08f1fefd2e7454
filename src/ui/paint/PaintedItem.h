#pragma once
// `PaintedItem`: the base of the interface's painted items (icons, images, bars, shadows). Qt asks a
// hidden item for its scene-graph node too, and Qt Quick's software renderer paints a painted item
// into buffers of the item's size whether it shows or not. A hidden PaintedItem keeps no node, so a
// card's hidden badge, watched bar or empty image costs neither painting nor memory; it is painted
// again as it shows.
//
// Thread safety: as QQuickPaintedItem (the scene graph calls updatePaintNode with the UI thread held).

#include <QtQml/qqmlregistration.h>
#include <QQuickPaintedItem>

namespace kelvarin::ui {

class PaintedItem : public QQuickPaintedItem {
  Q_OBJECT
  QML_ANONYMOUS

 public:
  explicit PaintedItem(QQuickItem* parent = nullptr) : QQuickPaintedItem(parent) {}

 protected:
  QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;
  void itemChange(ItemChange change, const ItemChangeData& value) override;
};

}  // namespace kelvarin::ui
