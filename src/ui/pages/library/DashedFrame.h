#pragma once
// `DashedFrame`: a rounded rectangle with a dashed 2 px border (the library's "New playlist" tile),
// which a Qt Quick Rectangle cannot draw.
//
//   DashedFrame { anchors.fill: parent; radius: 12; color: Pal.border; fill: Pal.surface }
//
// Thread safety: UI thread only.

#include "ui/paint/PaintedItem.h"

#include <QtQml/qqmlregistration.h>
#include <QColor>

namespace kelvarin::ui::library {

class DashedFrame : public PaintedItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
  Q_PROPERTY(QColor fill READ fill WRITE setFill NOTIFY changed)
  Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY changed)

 public:
  explicit DashedFrame(QQuickItem* parent = nullptr);

  QColor color() const { return m_color; }
  void setColor(const QColor& color);
  QColor fill() const { return m_fill; }
  void setFill(const QColor& fill);
  qreal radius() const { return m_radius; }
  void setRadius(qreal radius);

  void paint(QPainter* painter) override;

 Q_SIGNALS:
  void changed();

 private:
  QColor m_color = Qt::gray;
  QColor m_fill = Qt::transparent;
  qreal m_radius = 0;
};

}  // namespace kelvarin::ui::library
