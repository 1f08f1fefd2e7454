#include "ui/player/VideoFrameItem.h"

#include <QColor>
#include <QQuickWindow>
#include <QSGRectangleNode>
#include <QSGSimpleTextureNode>
#include <QSGTexture>

#include <algorithm>
#include <cmath>

namespace kelvarin::ui {

VideoFrameItem::VideoFrameItem(QQuickItem* parent) : QQuickItem(parent) { setFlag(ItemHasContents, true); }

VideoFrameItem::~VideoFrameItem() {
  if (m_source) m_source->set_display_size(this, 0, 0, 1);
}

void VideoFrameItem::set_shade(qreal shade) {
  shade = std::clamp<qreal>(shade, 0, 1);
  if (m_shade == shade) return;
  m_shade = shade;
  report_size();
  update();
  Q_EMIT shadeChanged();
}

// As a Rectangle of that colour has it.
uint8_t VideoFrameItem::shade_alpha() const { return uint8_t(QColor::fromRgbF(0, 0, 0, float(m_shade)).alpha()); }

uint8_t VideoFrameItem::missing_shade(uint8_t wanted_alpha, uint8_t frame_alpha) {
  if (wanted_alpha <= frame_alpha) return 0;
  // What is left of the picture multiplies: (255 - wanted) = (255 - frame) * (255 - missing) / 255.
  const double left = 255.0 * (255 - wanted_alpha) / (255 - frame_alpha);
  return uint8_t(255 - std::lround(left));
}

void VideoFrameItem::set_source(FrameSource* source) {
  if (m_source == source) return;
  disconnect(m_connection);
  if (m_source) m_source->set_display_size(this, 0, 0, 1);
  m_source = source;
  m_uploaded_id = 0;
  // A hidden item asks for no frames; it draws the newest one when it shows again.
  if (m_source)
    m_connection = connect(m_source, &FrameSource::frameChanged, this, [this] {
      if (isVisible()) update();
    });
  report_size();
  update();
  Q_EMIT sourceChanged();
}

void VideoFrameItem::geometryChange(const QRectF& now, const QRectF& before) {
  QQuickItem::geometryChange(now, before);
  if (now.size() != before.size()) report_size();
  update();
}

void VideoFrameItem::itemChange(ItemChange change, const ItemChangeData& value) {
  QQuickItem::itemChange(change, value);
  if (change == ItemSceneChange || change == ItemDevicePixelRatioHasChanged || change == ItemVisibleHasChanged)
    report_size();
  if (change == ItemVisibleHasChanged && value.boolValue) update();
}

void VideoFrameItem::report_size() {
  if (!m_source) return;
  const bool shown = window() && isVisible();
  double dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
  m_source->set_display_size(this, shown ? width() : 0, shown ? height() : 0, dpr);
  m_source->set_display_shade(this, shown ? shade_alpha() : 0);
}

QSGNode* VideoFrameItem::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
  auto* node = static_cast<QSGSimpleTextureNode*>(old);
  quint64 id = m_source && window() ? m_source->frame_id() : 0;
  auto shown = [this](bool has) {
    if (m_has_frame == has) return;
    m_has_frame = has;
    QMetaObject::invokeMethod(this, &VideoFrameItem::frameShown, Qt::QueuedConnection);
  };
  if (id == 0) {  // nothing to show: the item stays transparent
    delete node;
    m_uploaded_id = 0;
    shown(false);
    return nullptr;
  }
  if (!node || id != m_uploaded_id) {
    QImage image = m_source->frame_image();
    if (image.isNull() && !node) return nullptr;
    if (!image.isNull()) {
      if (!node) {
        node = new QSGSimpleTextureNode();
        node->setOwnsTexture(true);
        node->setFiltering(QSGTexture::Linear);
      }
      // The upload to the GPU happens here, in the render step, not on the UI thread.
      node->setTexture(window()->createTextureFromImage(image));
      m_uploaded_id = id;
      m_uploaded_shade = m_source->frame_shade();
      shown(true);
    }
  }
  QSizeF picture = node->texture()->textureSize();
  QRectF box = boundingRect();
  if (picture.width() > 0 && picture.height() > 0 && box.width() > 0 && box.height() > 0) {
    QSizeF fitted = picture.scaled(box.size(), Qt::KeepAspectRatio);
    node->setRect(QRectF(box.x() + (box.width() - fitted.width()) / 2, box.y() + (box.height() - fitted.height()) / 2,
                         fitted.width(), fitted.height()));
  } else {
    node->setRect(box);
  }
  // The shade the frame lacks, as a layer over the picture (the bars around it are black).
  const uint8_t missing = missing_shade(shade_alpha(), m_uploaded_shade);
  auto* layer = static_cast<QSGRectangleNode*>(node->firstChild());
  if (missing == 0) {
    delete layer;
  } else {
    if (!layer) {
      layer = window()->createRectangleNode();
      node->appendChildNode(layer);
    }
    layer->setColor(QColor(0, 0, 0, missing));
    layer->setRect(node->rect());
  }
  return node;
}

}  // namespace kelvarin::ui
