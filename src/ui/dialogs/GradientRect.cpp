/*
 * Fills shapes with a two-colour gradient whose line is computed from the angle and the item's
 * size at each paint. The setters only store and emit changed(); the constructor ties that signal
 * to update(), so a property change leads to a repaint. UpdateHeaderArt reuses gradient() and the
 * radius but draws its own shape.
 */
#include "ui/dialogs/GradientRect.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

namespace kelvarin::ui {

GradientRect::GradientRect(QQuickItem* parent) : PaintedItem(parent) {
  setAntialiasing(true);
  connect(this, &GradientRect::changed, this, [this] { update(); });
}

void GradientRect::setAngle(qreal degrees) {
  if (degrees == m_angle) return;
  m_angle = degrees;
  Q_EMIT changed();
}

void GradientRect::setFrom(const QColor& c) {
  if (c == m_from) return;
  m_from = c;
  Q_EMIT changed();
}

void GradientRect::setTo(const QColor& c) {
  if (c == m_to) return;
  m_to = c;
  Q_EMIT changed();
}

void GradientRect::setRadius(qreal r) {
  if (r == m_radius) return;
  m_radius = r;
  Q_EMIT changed();
}

QLinearGradient GradientRect::gradient() const {
  const qreal w = width(), h = height();
  const qreal a = m_angle * std::numbers::pi / 180.0;
  // The gradient line through the centre, long enough that the corners get the end colours.
  const QPointF dir(std::sin(a), -std::cos(a));
  // Half the box's extent along `dir`. For 200x100 at 90 degrees it is 100, so the line runs from
  // (0, 50) to (200, 50). At 135 degrees it is about 106, and the line runs from (25, -25) to
  // (175, 125).
  const qreal half = (std::abs(w * std::sin(a)) + std::abs(h * std::cos(a))) / 2;
  const QPointF centre(w / 2, h / 2);
  QLinearGradient g(centre - dir * half, centre + dir * half);
  g.setColorAt(0, m_from);
  g.setColorAt(1, m_to);
  return g;
}

void GradientRect::paint(QPainter* painter) {
  const qreal w = width(), h = height();
  painter->setPen(Qt::NoPen);
  painter->setBrush(gradient());
  // The cap keeps opposite corners from overlapping: an 80x20 box with radius 16 gets 10.
  const qreal r = std::min({m_radius, w / 2, h / 2});
  painter->drawRoundedRect(QRectF(0, 0, w, h), r, r);
}

void UpdateHeaderArt::paint(QPainter* painter) {
  const qreal w = width(), h = height();
  const qreal r = std::min({radius(), w / 2, h / 2});
  QPainterPath shape;
  shape.moveTo(0, h);
  shape.lineTo(0, r);
  // Qt counts angles counter-clockwise from three o'clock, so this starts at the left edge and
  // sweeps clockwise to the top.
  shape.arcTo(QRectF(0, 0, 2 * r, 2 * r), 180, -90);
  shape.lineTo(w - r, 0);
  shape.arcTo(QRectF(w - 2 * r, 0, 2 * r, 2 * r), 90, -90);
  shape.lineTo(w, h);
  shape.closeSubpath();
  painter->setClipPath(shape);
  painter->setPen(Qt::NoPen);
  painter->fillRect(QRectF(0, 0, w, h), gradient());
  painter->setBrush(QColor::fromRgbF(1, 1, 1, 0.12));
  painter->drawEllipse(QRectF(-40, -60, 180, 180));
  painter->setBrush(QColor::fromRgbF(0, 0, 0, 0.12));
  // The circle passes the right edge by 30 and the bottom by 80; the clip path cuts off the
  // overhang.
  painter->drawEllipse(QRectF(w + 30 - 220, h + 80 - 220, 220, 220));
}

}  // namespace kelvarin::ui
