/*
 * Paints a filled, rounded box with a dashed border. A setter given a new value stores it,
 * schedules a repaint and emits the shared signal; an equal value does nothing.
 */
#include "ui/pages/library/DashedFrame.h"

#include <QPainter>
#include <QPen>

namespace kelvarin::ui::library {

DashedFrame::DashedFrame(QQuickItem* parent) : PaintedItem(parent) { setAntialiasing(true); }

void DashedFrame::setColor(const QColor& color) {
  if (color == m_color) return;
  m_color = color;
  update();
  Q_EMIT changed();
}

void DashedFrame::setFill(const QColor& fill) {
  if (fill == m_fill) return;
  m_fill = fill;
  update();
  Q_EMIT changed();
}

void DashedFrame::setRadius(qreal radius) {
  if (radius == m_radius) return;
  m_radius = radius;
  update();
  Q_EMIT changed();
}

void DashedFrame::paint(QPainter* painter) {
  constexpr qreal kWidth = 2;
  painter->setRenderHint(QPainter::Antialiasing);
  QPen pen(m_color, kWidth);
  pen.setDashPattern({3, 2});  // in pen widths: 6 px dashes, 4 px gaps
  painter->setPen(pen);
  painter->setBrush(m_fill);
  // The stroke is centred on the box's edge, so a 1 px inset keeps it inside: a 100 by 40 item
  // gets (1, 1) to (99, 39).
  const QRectF box = QRectF(0, 0, width(), height()).adjusted(kWidth / 2, kWidth / 2, -kWidth / 2, -kWidth / 2);
  painter->drawRoundedRect(box, m_radius, m_radius);
}

}  // namespace kelvarin::ui::library
