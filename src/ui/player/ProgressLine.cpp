#include "ui/player/ProgressLine.h"

#include <QQuickWindow>
#include <QSGRectangleNode>

#include <algorithm>
#include <cmath>

namespace kelvarin::ui {

qreal played_width(double progress, qreal width, qreal device_pixel_ratio) {
  if (!(width > 0) || !(device_pixel_ratio > 0) || !std::isfinite(progress)) return 0;
  const double pixels = std::round(std::clamp(progress, 0.0, 1.0) * width * device_pixel_ratio);
  return std::min(qreal(pixels / device_pixel_ratio), width);
}

ProgressLine::ProgressLine(QQuickItem* parent) : QQuickItem(parent) { setFlag(ItemHasContents); }

void ProgressLine::set_source(PlayerSeekModel* source) {
  if (m_source == source) return;
  if (m_source) disconnect(m_source, nullptr, this, nullptr);
  m_source = source;
  if (m_source) connect(m_source, &PlayerSeekModel::progressChanged, this, &ProgressLine::follow);
  follow();
  Q_EMIT sourceChanged();
}

void ProgressLine::set_color(const QColor& color) {
  if (m_color == color) return;
  m_color = color;
  update();
  Q_EMIT colorChanged();
}

void ProgressLine::set_track_color(const QColor& color) {
  if (m_track_color == color) return;
  m_track_color = color;
  update();
  Q_EMIT trackColorChanged();
}

void ProgressLine::geometryChange(const QRectF& now, const QRectF& before) {
  QQuickItem::geometryChange(now, before);
  if (now.size() != before.size()) {
    follow();
    update();
  }
}

void ProgressLine::follow() {
  const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
  const qreal played = played_width(m_source ? m_source->progress() : 0.0, width(), ratio);
  if (played == m_played) return;
  m_played = played;
  update();
  Q_EMIT playedChanged();
}

QSGNode* ProgressLine::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
  if (!window() || width() <= 0 || height() <= 0) {
    delete old;
    return nullptr;
  }
  QSGNode* node = old;
  if (!node) {
    node = new QSGNode;
    node->appendChildNode(window()->createRectangleNode());
    node->appendChildNode(window()->createRectangleNode());
  }
  auto* track = static_cast<QSGRectangleNode*>(node->firstChild());
  auto* fill = static_cast<QSGRectangleNode*>(node->lastChild());
  if (track->rect() != boundingRect()) track->setRect(boundingRect());
  if (track->color() != m_track_color) track->setColor(m_track_color);
  if (const QRectF played(0, 0, m_played, height()); fill->rect() != played) fill->setRect(played);
  if (fill->color() != m_color) fill->setColor(m_color);
  return node;
}

}  // namespace kelvarin::ui
