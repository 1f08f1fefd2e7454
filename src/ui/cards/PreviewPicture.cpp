/*
 * Paints the newest frame of a FrameSource with a seek track on top. The setters go through set(),
 * which ignores equal values and otherwise emits changed() and asks for a repaint; a new frame
 * from the source asks for a repaint too. paint() then pulls the frame itself, so no frame is
 * stored here.
 */
#include "ui/cards/PreviewPicture.h"

#include "ui/image_cache/DataImage.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kelvarin::ui {

PreviewPicture::PreviewPicture(QQuickItem* parent) : PaintedItem(parent) {
  setAcceptedMouseButtons(Qt::NoButton);
  setAntialiasing(true);
}

void PreviewPicture::setSource(FrameSource* source) {
  if (source == m_source) return;
  // The old source goes first, or its frames would keep repainting this item.
  disconnect(m_frames);
  m_source = source;
  if (source) m_frames = connect(source, &FrameSource::frameChanged, this, [this] { update(); });
  Q_EMIT changed();
  update();
}

void PreviewPicture::setRadius(qreal r) { set(m_radius, r); }
// std::clamp would pass NaN through, and since NaN never equals itself, set() would then signal a
// change at each call.
void PreviewPicture::setProgress(double p) { set(m_progress, std::isnan(p) ? 0.0 : std::clamp(p, 0.0, 1.0)); }
void PreviewPicture::setTrackHeight(qreal h) { set(m_track_height, h); }
void PreviewPicture::setShowTrack(bool on) { set(m_show_track, on); }
void PreviewPicture::setFillColor(const QColor& c) { set(m_fill, c); }

void PreviewPicture::paint(QPainter* painter) {
  const QImage frame = m_source ? m_source->frame_image() : QImage();
  const bool has_frame = !frame.isNull();
  // hasFrame is updated only here, so after a change of source it keeps its old value until the
  // next paint.
  if (has_frame != m_has_frame) {
    m_has_frame = has_frame;
    Q_EMIT frameShown();
  }
  if (!has_frame) return;  // the card's thumbnail shows through
  const QRectF box(0, 0, width(), height());
  begin_rounded_paint(painter, box, m_radius);
  painter->fillRect(box, Qt::black);
  const FitRects r = fit_rects(QSizeF(frame.size()), box, DataImage::Cover);
  painter->drawImage(r.target, frame, r.source);
  if (!m_show_track) return;
  // For a 320x180 box, a track height of 4 and progress 0.25, the track starts at y 176 and the
  // fill is 80 wide.
  const QRectF track(0, box.height() - m_track_height, box.width(), m_track_height);
  painter->fillRect(track, QColor::fromHslF(0, 0, 1, 0.35));
  painter->fillRect(QRectF(track.x(), track.y(), track.width() * m_progress, track.height()), m_fill);
}

}  // namespace kelvarin::ui
