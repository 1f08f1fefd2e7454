/*
 * Draws a 4 px progress bar along the bottom edge of the item. Each setter drops a value that
 * changes nothing and otherwise stores it, emits changed() and schedules a repaint; paint() works
 * out the geometry afresh from the item's current size.
 */
#include "ui/cards/WatchedBar.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace kelvarin::ui {

WatchedBar::WatchedBar(QQuickItem* parent) : PaintedItem(parent) {
  setAcceptedMouseButtons(Qt::NoButton);
  setAntialiasing(true);
}

void WatchedBar::setFraction(double f) {
  // NaN becomes 0 before the clamp, which would let it through; 1.2 becomes 1.
  f = std::clamp(std::isnan(f) ? 0.0 : f, 0.0, 1.0);
  if (f == m_fraction) return;
  m_fraction = f;
  Q_EMIT changed();
  update();
}

void WatchedBar::setRadius(qreal r) {
  // The comparison is relative: against a radius of 0 it matches only 0, so the first non-zero
  // radius always gets through.
  if (qFuzzyCompare(r, m_radius)) return;
  m_radius = r;
  Q_EMIT changed();
  update();
}

void WatchedBar::setFillColor(const QColor& c) {
  if (c == m_fill) return;
  m_fill = c;
  Q_EMIT changed();
  update();
}

void WatchedBar::paint(QPainter* painter) {
  const QRectF box(0, 0, width(), height());
  painter->setRenderHint(QPainter::Antialiasing);
  if (m_radius > 0) {
    QPainterPath clip;
    clip.addRoundedRect(box, m_radius, m_radius);
    painter->setClipPath(clip);
  }
  // In a 320x180 box with fraction 0.5 the track starts at y 176 and the fill is 160 wide.
  const QRectF track(0, box.height() - 4, box.width(), 4);
  painter->fillRect(track, QColor::fromHslF(0, 0, 0.6, 0.6));
  painter->fillRect(QRectF(track.x(), track.y(), track.width() * m_fraction, track.height()), m_fill);
}

}  // namespace kelvarin::ui
