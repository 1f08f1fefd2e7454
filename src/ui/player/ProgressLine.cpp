/*
 * Draws a track and a played part over it, the latter snapped to whole device pixels. follow()
 * takes the fraction from the source, publishes the played columns in an atomic and asks for a
 * repaint only when the snapped width changed. updatePaintNode() then fills either a QPainter node
 * for the software renderer or a pair of rectangle nodes for the others.
 */
#include "ui/player/ProgressLine.h"

#include <QPainter>
#include <QQuickWindow>
#include <QSGRectangleNode>
#include <QSGRenderNode>
#include <QSGRendererInterface>

#include <algorithm>
#include <cmath>

namespace kelvarin::ui {

namespace {

// The line as the software renderer's own rectangles draw it, unless the frame shown has it.
class ProgressLineNode : public QSGRenderNode {
 public:
  explicit ProgressLineNode(QQuickWindow* window) : m_window(window) {}

  void set(QRectF track, QColor track_color, QRectF played, QColor played_color,
           std::shared_ptr<const std::atomic<bool>> drawn_in_picture) {
    m_track = track;
    m_track_color = track_color;
    m_played = played;
    m_played_color = played_color;
    m_drawn_in_picture = std::move(drawn_in_picture);
  }

  void render(const RenderState* state) override {
    auto* painter = static_cast<QPainter*>(
        m_window->rendererInterface()->getResource(m_window, QSGRendererInterface::PainterResource));
    // The flag is read at each render, so its current value decides without a new node. Relaxed
    // order is enough because no other data is read on the strength of it.
    if (!painter || (m_drawn_in_picture && m_drawn_in_picture->load(std::memory_order_relaxed))) return;
    // Clipped to the part of the window being drawn again (in window coordinates).
    painter->resetTransform();
    const QRegion* clip = state->clipRegion();
    if (clip && !clip->isEmpty()) painter->setClipRegion(*clip);
    else painter->setClipping(false);
    // Set after the clip: QPainter maps a clip region through the transform in force at that
    // moment, so an earlier matrix would displace it.
    painter->setTransform(matrix()->toTransform());
    painter->setOpacity(inheritedOpacity());
    if (m_track_color.alpha() > 0) painter->fillRect(m_track, m_track_color);
    if (m_played_color.alpha() > 0 && !m_played.isEmpty()) painter->fillRect(m_played, m_played_color);
  }

  // Promises that render() stays inside rect(), which is the track. The played part keeps to this
  // because played_width() never exceeds the item's width.
  RenderingFlags flags() const override { return BoundedRectRendering; }
  QRectF rect() const override { return m_track; }

 private:
  QQuickWindow* m_window;
  QRectF m_track, m_played;
  QColor m_track_color, m_played_color;
  std::shared_ptr<const std::atomic<bool>> m_drawn_in_picture;
};

bool software(const QQuickWindow* window) {
  return window->rendererInterface()->graphicsApi() == QSGRendererInterface::Software;
}

}  // namespace

qreal played_width(double progress, qreal width, qreal device_pixel_ratio) {
  // The negated comparisons also reject NaN, which a plain <= 0 test would let through.
  if (!(width > 0) || !(device_pixel_ratio > 0) || !std::isfinite(progress)) return 0;
  // Progress 0.333 of width 200 at ratio 1.5 is 99.9 device pixels, rounded to 100, which gives a
  // width of about 66.67.
  const double pixels = std::round(std::clamp(progress, 0.0, 1.0) * width * device_pixel_ratio);
  // Rounding can overshoot a fractional width: 100.5 at ratio 1 and full progress rounds to 101
  // and is cut back to 100.5.
  return std::min(qreal(pixels / device_pixel_ratio), width);
}

// Without this flag Qt Quick never calls updatePaintNode().
ProgressLine::ProgressLine(QQuickItem* parent) : QQuickItem(parent) { setFlag(ItemHasContents); }

void ProgressLine::set_source(PlayerSeekModel* source) {
  if (m_source == source) return;
  if (m_source) disconnect(m_source, nullptr, this, nullptr);
  m_source = source;
  if (m_source) connect(m_source, &PlayerSeekModel::progressChanged, this, &ProgressLine::follow);
  follow();
  Q_EMIT sourceChanged();
}

void ProgressLine::set_drawn_in_picture(std::shared_ptr<const std::atomic<bool>> drawn) {
  // Compares which flag is shared, not its value.
  if (m_drawn_in_picture == drawn) return;
  m_drawn_in_picture = std::move(drawn);
  update();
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
  m_columns->store(uint32_t(std::lround(played * ratio)), std::memory_order_relaxed);
  if (played == m_played) return;
  m_played = played;
  update();
  Q_EMIT playedChanged();
}

QSGNode* ProgressLine::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
  if (!window() || width() <= 0 || height() <= 0) {
    // A node passed in belongs to this method, so returning null without deleting it would leak
    // it.
    delete old;
    return nullptr;
  }
  const QRectF played(0, 0, m_played, height());
  if (software(window())) {
    // The cast relies on the old node coming from this same branch, which holds because a window's
    // graphics API stays fixed once its scene graph runs.
    auto* node = static_cast<ProgressLineNode*>(old);
    if (!node) node = new ProgressLineNode(window());
    node->set(boundingRect(), m_track_color, played, m_color, m_drawn_in_picture);
    // The node's fields are plain members, so the scene graph learns of new values only through
    // this mark.
    node->markDirty(QSGNode::DirtyMaterial);
    return node;
  }
  QSGNode* node = old;
  if (!node) {
    node = new QSGNode;
    // The track is appended first: siblings draw in order, so the fill lands on top, and
    // firstChild() and lastChild() below rely on the same order.
    node->appendChildNode(window()->createRectangleNode());
    node->appendChildNode(window()->createRectangleNode());
  }
  auto* track = static_cast<QSGRectangleNode*>(node->firstChild());
  auto* fill = static_cast<QSGRectangleNode*>(node->lastChild());
  if (track->rect() != boundingRect()) track->setRect(boundingRect());
  if (track->color() != m_track_color) track->setColor(m_track_color);
  if (fill->rect() != played) fill->setRect(played);
  if (fill->color() != m_color) fill->setColor(m_color);
  return node;
}

}  // namespace kelvarin::ui
