#include "ui/paint/PaintedItem.h"

#include <QSGNode>

namespace kelvarin::ui {

QSGNode* PaintedItem::updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) {
  if (!isVisible()) {
    // As Qt's own painted item does for an empty size.
    delete old;
    return nullptr;
  }
  return QQuickPaintedItem::updatePaintNode(old, data);
}

void PaintedItem::itemChange(ItemChange change, const ItemChangeData& value) {
  QQuickPaintedItem::itemChange(change, value);
  if (change == ItemVisibleHasChanged && value.boolValue) update();
}

}  // namespace kelvarin::ui
