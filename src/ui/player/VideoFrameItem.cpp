/*
 * Draws the newest frame as a texture and agrees with the source on what is rendered into it:
 * size, shade and overlay. rebuild_overlay() turns the icons and the progress line into sprites in
 * frame pixels, numbers them and sends them through report_size(). updatePaintNode() uploads a
 * frame, compares its overlay id with the one sent, and tells the batch and the line through a
 * shared atomic flag whether to draw themselves. Sprites depend on where the picture was last
 * drawn, so a paint that moves or resizes it queues another rebuild.
 */
#include "ui/player/VideoFrameItem.h"

#include <QColor>
#include <QQuickWindow>
#include <QSGRectangleNode>
#include <QSGRendererInterface>
#include <QSGSimpleTextureNode>
#include <QSGTexture>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kelvarin::ui {

namespace {

// How long the frame shown keeps the icons it has after they change, waiting for one with the new.
constexpr int kOutgoingOverlayMs = 100;

// Shared by all items, so two of them never send the same id. The first id handed out is 1, which
// leaves 0 to mean a frame without an overlay.
std::atomic<uint64_t> g_overlay_ids{0};

// The item's opacity with every item above it.
qreal effective_opacity(const QQuickItem* item) {
  qreal opacity = 1;
  for (; item; item = item->parentItem()) opacity *= item->opacity();
  return opacity;
}

bool whole(double v) { return std::abs(v - std::round(v)) < 1e-3; }

bool same_sprites(const std::vector<player::FrameSprite>& a, const std::vector<player::FrameSprite>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const player::FrameSprite& x, const player::FrameSprite& y) {
                      // Comparing columns compares the shared counter's identity, not its value,
                      // so a played part that moves does not make a new overlay.
                      return x.x == y.x && x.y == y.y && x.width == y.width && x.height == y.height &&
                             x.alpha == y.alpha && x.columns == y.columns && x.pixels == y.pixels;
                    });
}

}  // namespace

VideoFrameItem::VideoFrameItem(QQuickItem* parent) : QQuickItem(parent) {
  setFlag(ItemHasContents, true);
  m_outgoing_timer.setSingleShot(true);
  // Painting again asks frame_has_overlay() once more. The batch and the line are updated too,
  // since they may now have to draw themselves.
  connect(&m_outgoing_timer, &QTimer::timeout, this, [this] {
    update();
    if (m_overlay) m_overlay->update();
    if (m_progress) m_progress->update();
  });
}

VideoFrameItem::~VideoFrameItem() {
  // Withdraws the size registered under this pointer, and the lines below let the batch and the
  // line draw for themselves again.
  if (m_source) m_source->set_display_size(this, 0, 0, 1);
  if (m_overlay) m_overlay->set_drawn_in_picture(nullptr);
  if (m_progress) m_progress->set_drawn_in_picture(nullptr);
}

void VideoFrameItem::set_overlay(IconBatch* overlay) {
  if (m_overlay == overlay) return;
  if (m_overlay) {
    disconnect(m_overlay, nullptr, this, nullptr);
    m_overlay->set_drawn_in_picture(nullptr);
  }
  m_overlay = overlay;
  // The new batch draws itself until a frame carrying its icons has been uploaded.
  m_overlay_shown->store(false);
  if (m_overlay) {
    connect(m_overlay, &IconBatch::entriesChanged, this, &VideoFrameItem::rebuild_overlay);
    connect(m_overlay, &QQuickItem::visibleChanged, this, &VideoFrameItem::rebuild_overlay);
    connect(m_overlay, &QObject::destroyed, this, [this] { set_overlay(nullptr); });
    m_overlay->set_drawn_in_picture(m_overlay_shown);
  }
  rebuild_overlay();
  Q_EMIT overlayChanged();
}

void VideoFrameItem::set_progress(ProgressLine* progress) {
  if (m_progress == progress) return;
  if (m_progress) {
    disconnect(m_progress, nullptr, this, nullptr);
    m_progress->set_drawn_in_picture(nullptr);
  }
  m_progress = progress;
  m_overlay_shown->store(false);
  if (m_progress) {
    for (auto signal : {&ProgressLine::colorChanged, &ProgressLine::trackColorChanged})
      connect(m_progress, signal, this, &VideoFrameItem::rebuild_overlay);
    // These decide where the line's sprites lie, so a change needs new sprites. The played part is
    // handled apart, because the sprite reads it from a shared counter.
    for (auto signal : {&QQuickItem::xChanged, &QQuickItem::yChanged, &QQuickItem::widthChanged,
                        &QQuickItem::heightChanged, &QQuickItem::visibleChanged})
      connect(m_progress, signal, this, &VideoFrameItem::rebuild_overlay);
    connect(m_progress, &QObject::destroyed, this, [this] { set_progress(nullptr); });
    // The frames follow the played part as they are rendered; a still one is rendered again.
    connect(m_progress, &ProgressLine::playedChanged, this, [this] {
      if (m_source && m_sent && isVisible()) m_source->overlay_moved();
    });
    m_progress->set_drawn_in_picture(m_overlay_shown);
  }
  rebuild_overlay();
  Q_EMIT progressChanged();
}

std::optional<player::FrameSprite> VideoFrameItem::sprite_at(const QRectF& rect, const QImage& picture,
                                                             double dpr) const {
  // From item units to pixels of the picture. With a ratio of 1.5 and the picture at x 10, a
  // rectangle at x 30 lands on pixel 30, while one at x 31 lands on 31.5 and is refused.
  const double x = (rect.x() - m_picture_rect.x()) * dpr, y = (rect.y() - m_picture_rect.y()) * dpr;
  if (!whole(x) || !whole(y) || !whole(rect.width() * dpr - picture.width()) ||
      !whole(rect.height() * dpr - picture.height()))
    return std::nullopt;
  player::FrameSprite sprite;
  sprite.x = int32_t(std::lround(x));
  sprite.y = int32_t(std::lround(y));
  sprite.width = uint32_t(picture.width());
  sprite.height = uint32_t(picture.height());
  if (sprite.x < 0 || sprite.y < 0 || sprite.x + picture.width() > m_picture_pixels.width() ||
      sprite.y + picture.height() > m_picture_pixels.height())
    return std::nullopt;  // partly off the picture
  const QImage premultiplied = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  sprite.pixels.resize(size_t(sprite.width) * sprite.height);
  // Copied row by row, so the sprite's rows lie end to end whatever the image's stride.
  for (int row = 0; row < premultiplied.height(); ++row)
    std::memcpy(sprite.pixels.data() + size_t(row) * sprite.width, premultiplied.constScanLine(row),
                size_t(sprite.width) * 4);
  return sprite;
}

// All or nothing: a single flag silences both the batch and the line, so if one visible part
// cannot be placed, none is sent. Otherwise that part would be drawn by nobody. A null result
// leaves both to draw themselves.
std::shared_ptr<player::FrameOverlay> VideoFrameItem::overlay_sprites() const {
  if ((!m_overlay && !m_progress) || !window() || !isVisible() || m_picture_pixels.isEmpty()) return nullptr;
  if (window()->rendererInterface()->graphicsApi() != QSGRendererInterface::Software) return nullptr;
  if (effective_opacity(this) != 1) return nullptr;
  // The picture drawn unscaled at a whole pixel.
  const double dpr = window()->effectiveDevicePixelRatio();
  // Checked in device pixels of the scene, as the item may sit at a fraction within its parents.
  // If the picture were scaled, the sprites in it would be scaled with it.
  const QPointF origin = mapToScene(m_picture_rect.topLeft()) * dpr;
  if (!whole(origin.x()) || !whole(origin.y()) || !whole(m_picture_rect.width() * dpr - m_picture_pixels.width()) ||
      !whole(m_picture_rect.height() * dpr - m_picture_pixels.height()))
    return nullptr;
  auto overlay = std::make_shared<player::FrameOverlay>();
  overlay->frame_width = uint32_t(m_picture_pixels.width());
  overlay->frame_height = uint32_t(m_picture_pixels.height());
  if (m_overlay && m_overlay->isVisible()) {
    if (effective_opacity(m_overlay) != 1) return nullptr;
    for (const IconBatch::Entry& entry : m_overlay->entries()) {
      auto sprite = sprite_at(m_overlay->mapRectToItem(this, entry.rect), entry.picture, dpr);
      if (!sprite) return nullptr;
      sprite->alpha = sprite_alpha(entry.opacity);
      overlay->sprites.push_back(std::move(*sprite));
    }
  }
  // The line's track, and over it its played part as far as it has come when a frame is rendered.
  if (m_progress && m_progress->isVisible() && m_progress->width() > 0 && m_progress->height() > 0) {
    if (effective_opacity(m_progress) != 1) return nullptr;
    const QRectF rect = m_progress->mapRectToItem(this, QRectF(0, 0, m_progress->width(), m_progress->height()));
    // The size is rounded here and sprite_at() then checks it against the exact one. A height of 3
    // at a ratio of 1.25 is 3.75 pixels, which rounds to 4 and is refused.
    QImage fill(QSize(int(std::lround(rect.width() * dpr)), int(std::lround(rect.height() * dpr))),
                QImage::Format_ARGB32_Premultiplied);
    const QColor track = m_progress->track_color(), played = m_progress->color();
    // The track comes first so that the played part lies over it. Comparing addresses below tells
    // the two apart even when their colours are equal.
    for (const QColor* colour : {&track, &played}) {
      fill.fill(*colour);
      auto sprite = sprite_at(rect, fill, dpr);
      if (!sprite) return nullptr;
      if (colour == &played) sprite->columns = m_progress->played_columns();
      // A fully transparent colour, such as the track's default, adds no sprite.
      if (colour->alpha() > 0) overlay->sprites.push_back(std::move(*sprite));
    }
  }
  // Nothing to draw is reported as null, so callers need not tell an empty overlay from a missing
  // one.
  if (overlay->sprites.empty()) return nullptr;
  return overlay;
}

void VideoFrameItem::rebuild_overlay() {
  std::shared_ptr<player::FrameOverlay> overlay = overlay_sprites();
  // Sending equal sprites under a new id would make frames already rendered with them look out of
  // date.
  if (overlay && m_sent && overlay->frame_width == m_sent->frame_width &&
      overlay->frame_height == m_sent->frame_height && same_sprites(overlay->sprites, m_sent->sprites))
    return;
  if (!overlay && !m_sent) return;
  if (overlay) overlay->id = ++g_overlay_ids;
  // Remembers what the frame on screen carries, so frame_has_overlay() can keep accepting it for a
  // moment. If the icons change again before a new frame is uploaded, this stays the same and the
  // clock below starts over.
  m_outgoing_overlay = m_uploaded_overlay;
  m_overlay_changed.start();
  m_sent = std::move(overlay);
  report_size();
  update();
}

// True when the uploaded frame has the overlay last sent, or has the outgoing one and its grace
// period still runs. Call it after the upload, since it judges by the uploaded id.
bool VideoFrameItem::frame_has_overlay() {
  if (m_uploaded_overlay == 0 || (!m_overlay && !m_progress)) return false;
  if (m_sent && m_uploaded_overlay == m_sent->id) return true;
  if (m_uploaded_overlay != m_outgoing_overlay || !m_overlay_changed.isValid()) return false;
  // With 30 ms gone, 70 are left and the timer gets 71, so the repaint falls after the period and
  // not on its edge. The start is queued because this may run on the render thread, and a QTimer
  // must be started on its own.
  const qint64 left = kOutgoingOverlayMs - m_overlay_changed.elapsed();
  if (left <= 0) return false;
  // Looked at again when the moment is over, should no frame come.
  QMetaObject::invokeMethod(
      this, [this, left] { m_outgoing_timer.start(int(left) + 1); }, Qt::QueuedConnection);
  return true;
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
  // Also keeps the division below from dividing by zero, as a frame alpha of 255 always returns
  // here.
  if (wanted_alpha <= frame_alpha) return 0;
  // What is left of the picture multiplies: (255 - wanted) = (255 - frame) * (255 - missing) / 255.
  const double left = 255.0 * (255 - wanted_alpha) / (255 - frame_alpha);
  return uint8_t(255 - std::lround(left));
}

// The painter keeps its opacity in whole 256ths (cut, not rounded) and scales each pixel by
// (256ths * 255) / 256.
uint8_t VideoFrameItem::sprite_alpha(qreal opacity) {
  // An opacity of 0.5 gives 128, and 128 * 255 / 256 is cut to 127. Rounding instead would differ
  // from what the batch paints, and icons would change slightly as they move into the frames.
  const int in_256ths = std::clamp(int(opacity * 256), 0, 256);
  return uint8_t(in_256ths >= 256 ? 255 : (in_256ths * 255) >> 8);
}

void VideoFrameItem::set_source(FrameSource* source) {
  if (m_source == source) return;
  disconnect(m_connection);
  if (m_source) m_source->set_display_size(this, 0, 0, 1);
  m_source = source;
  // Ids from two sources may coincide, so forgetting the last one forces an upload from the new
  // source.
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
  // The source needs to hear only of a new size. A repaint is enough to fit the picture into the
  // box again.
  if (now.size() != before.size()) report_size();
  update();
}

void VideoFrameItem::itemChange(ItemChange change, const ItemChangeData& value) {
  QQuickItem::itemChange(change, value);
  if (change == ItemSceneChange || change == ItemDevicePixelRatioHasChanged || change == ItemVisibleHasChanged)
    report_size();
  if (change == ItemVisibleHasChanged && value.boolValue) update();
}

// Sends size, shade and overlay together. A hidden item still reports, with zeros and null, since
// that withdraws its request. m_sent itself is kept, so showing the item again sends the same
// overlay under the same id.
void VideoFrameItem::report_size() {
  if (!m_source) return;
  const bool shown = window() && isVisible();
  double dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
  m_source->set_display_size(this, shown ? width() : 0, shown ? height() : 0, dpr);
  m_source->set_display_shade(this, shown ? shade_alpha() : 0);
  m_source->set_display_overlay(this, shown ? m_sent : nullptr);
}

// Runs while the UI thread is blocked, which is why it may read and write the item's members
// without a lock. Signals and rebuilds are queued so that they run on the UI thread afterwards.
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
    m_uploaded_overlay = 0;
    m_overlay_shown->store(false);
    shown(false);
    return nullptr;
  }
  if (!node || id != m_uploaded_id) {
    QImage image = m_source->frame_image();
    // A missing image with a node present keeps the old texture and the old id, so the next paint
    // tries again.
    if (image.isNull() && !node) return nullptr;
    if (!image.isNull()) {
      if (!node) {
        node = new QSGSimpleTextureNode();
        // The node then deletes the previous texture when setTexture() replaces it, so uploads do
        // not pile up.
        node->setOwnsTexture(true);
        node->setFiltering(QSGTexture::Linear);
      }
      // The upload to the GPU happens here, in the render step, not on the UI thread.
      node->setTexture(window()->createTextureFromImage(image));
      m_uploaded_id = id;
      m_uploaded_shade = m_source->frame_shade();
      m_uploaded_overlay = m_source->frame_overlay();
      shown(true);
    }
  }
  QSizeF picture = node->texture()->textureSize();
  QRectF box = boundingRect();
  if (picture.width() > 0 && picture.height() > 0 && box.width() > 0 && box.height() > 0) {
    // A 1920 by 1080 picture in an 800 by 800 box becomes 800 by 450, placed 175 from the top.
    QSizeF fitted = picture.scaled(box.size(), Qt::KeepAspectRatio);
    node->setRect(QRectF(box.x() + (box.width() - fitted.width()) / 2, box.y() + (box.height() - fitted.height()) / 2,
                         fitted.width(), fitted.height()));
  } else {
    node->setRect(box);
  }
  if (node->rect() != m_picture_rect || node->texture()->textureSize() != m_picture_pixels) {
    m_picture_rect = node->rect();
    m_picture_pixels = node->texture()->textureSize();
    QMetaObject::invokeMethod(this, &VideoFrameItem::rebuild_overlay, Qt::QueuedConnection);
  }
  // Must follow the upload above, which sets the overlay id this answer rests on.
  m_overlay_shown->store(frame_has_overlay());
  // The shade the frame lacks, as a layer over the picture (the bars around it are black).
  const uint8_t missing = missing_shade(shade_alpha(), m_uploaded_shade);
  // The shade layer is the only child this node gets. Deleting a scene graph node also takes it
  // out of its parent.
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
