#include "ui/image_cache/DataImage.h"

#include "ui/image_cache/ImageCache.h"

#include <QPainter>
#include <QPainterPath>
#include <QQmlEngine>

#include <atomic>

namespace kelvarin::ui {

namespace {
std::atomic<uint64_t> g_next_view{1};
}  // namespace

FitRects fit_rects(QSizeF image, QRectF box, DataImage::Fit fit) {
  if (image.isEmpty() || box.isEmpty()) return {QRectF(QPointF(0, 0), image), box};
  const qreal sx = box.width() / image.width(), sy = box.height() / image.height();
  if (fit == DataImage::Cover) {
    const qreal s = std::max(sx, sy);
    const QSizeF seen(box.width() / s, box.height() / s);
    const QPointF at((image.width() - seen.width()) / 2, (image.height() - seen.height()) / 2);
    return {QRectF(at, seen), box};
  }
  const qreal s = std::min(sx, sy);
  const QSizeF drawn(image.width() * s, image.height() * s);
  const QPointF at(box.x() + (box.width() - drawn.width()) / 2, box.y() + (box.height() - drawn.height()) / 2);
  return {QRectF(QPointF(0, 0), image), QRectF(at, drawn)};
}

DataImage::DataImage(QQuickItem* parent) : PaintedItem(parent), m_view_id(g_next_view++) {
  setAntialiasing(true);
  m_animation.setSingleShot(true);
  connect(&m_animation, &QTimer::timeout, this, [this] {
    if (!m_image || m_image->frames.size() < 2) return;
    m_frame_index = (m_frame_index + 1) % m_image->frames.size();
    update();
    schedule_next_frame();
  });
}

DataImage::~DataImage() {
  if (m_cache) m_cache->forget(this);
}

void DataImage::classBegin() {
  PaintedItem::classBegin();
  if (!m_cache) set_cache(ImageCache::of(qmlEngine(this)));
}

void DataImage::set_cache(ImageCache* cache) {
  if (m_cache) {
    m_cache->forget(this);
    disconnect(m_cache, nullptr, this, nullptr);
  }
  m_cache = cache;
  if (!cache) return;
  connect(cache, &ImageCache::epochChanged, this, [this] {
    if (isVisible() && !m_source.isEmpty()) reload();
  });
}

void DataImage::setSource(const QString& source) {
  if (source == m_source) return;
  m_source = source;
  Q_EMIT sourceChanged();
  m_image.reset();
  m_frame_index = 0;
  m_animation.stop();
  reload();
}

void DataImage::setFit(Fit fit) {
  if (fit == m_fit) return;
  m_fit = fit;
  Q_EMIT fitChanged();
  update();
}

void DataImage::setRadius(qreal radius) {
  if (qFuzzyCompare(radius, m_radius)) return;
  m_radius = radius;
  Q_EMIT radiusChanged();
  update();
}

void DataImage::setPlaceholderColor(const QColor& c) {
  if (c == m_placeholder) return;
  m_placeholder = c;
  Q_EMIT colorsChanged();
  update();
}

void DataImage::setFallbackColor(const QColor& c) {
  if (c == m_fallback) return;
  m_fallback = c;
  Q_EMIT colorsChanged();
  update();
}

QSize DataImage::imageSize() const {
  if (!m_video_frame.isNull()) return m_video_frame.size();
  return m_image ? QSize(m_image->width(), m_image->height()) : QSize();
}

void DataImage::set_frame(QImage frame) {
  m_video_frame = std::move(frame);
  update();
}

void DataImage::image_arrived() { reload(); }

void DataImage::set_status(Status s) {
  if (s == m_status) return;
  m_status = s;
  Q_EMIT statusChanged();
}

void DataImage::reload() {
  if (m_source.isEmpty()) {
    m_error.clear();
    set_status(Null);
    update();
    return;
  }
  ImageCache* c = m_cache;
  if (!c) return;
  const auto loaded = c->load(m_source, this);
  switch (loaded.state) {
    case ImageCacheCore::State::Pending: set_status(Loading); break;
    case ImageCacheCore::State::Ready:
      if (loaded.image != m_image) {
        m_image = loaded.image;
        m_frame_index = 0;
        m_status = Null;  // imageSize and frameCount change with it
      }
      set_status(Ready);
      schedule_next_frame();
      break;
    case ImageCacheCore::State::Failed:
      m_image.reset();
      m_error = loaded.error ? QString::fromStdString(loaded.error->to_string()) : QString();
      set_status(Failed);
      break;
  }
  update();
}

void DataImage::schedule_next_frame() {
  if (!m_image || m_image->frames.size() < 2 || !isVisible() || m_animation.isActive()) return;
  const auto& f = m_image->frames[m_frame_index];
  const int ms = f.delay_den ? static_cast<int>(f.delay_num / f.delay_den) : 100;
  m_animation.start(std::max(ms, 1));
}

void DataImage::itemChange(ItemChange change, const ItemChangeData& value) {
  PaintedItem::itemChange(change, value);
  // A view shown again outside a window takes its image back as it comes into one.
  if (change == ItemSceneChange && value.window && isVisible() && !m_image && !m_source.isEmpty()) reload();
  if (change == ItemVisibleHasChanged) {
    if (value.boolValue) {
      // Stamps the entry as drawn. Only in a window: the items of a page taken out of its window
      // (one kept for back) become visible again as the page goes, when Qt unparents each child of
      // a destroyed item; they would keep the page's images in the cache for another 40 navigations.
      if (!m_source.isEmpty() && window()) reload();
    } else {
      // A hidden view holds no decoded image (a page kept for back keeps only its addresses): the
      // cache may let it go, and showing the view again takes it from the cache or fetches it anew.
      m_animation.stop();
      m_image.reset();
    }
  }
}

void begin_rounded_paint(QPainter* painter, const QRectF& box, qreal radius) {
  painter->setRenderHint(QPainter::Antialiasing);
  painter->setRenderHint(QPainter::SmoothPixmapTransform);
  if (radius > 0) {
    QPainterPath clip;
    clip.addRoundedRect(box, radius, radius);
    painter->setClipPath(clip);
  }
}

void DataImage::paint(QPainter* painter) {
  const QRectF box(0, 0, width(), height());
  begin_rounded_paint(painter, box, m_radius);
  const QImage* image = nullptr;
  if (!m_video_frame.isNull()) image = &m_video_frame;
  else if (m_image && m_frame_index < m_image->frames.size()) image = &m_image->frames[m_frame_index].image;
  if (!image) {
    const QColor fill = m_status == Failed ? m_fallback : m_placeholder;
    if (fill.alpha() > 0) painter->fillRect(box, fill);
    return;
  }
  if (m_fit == Contain && m_placeholder.alpha() > 0) painter->fillRect(box, m_placeholder);
  const FitRects r = fit_rects(QSizeF(image->size()), box, m_fit);
  painter->drawImage(r.target, *image, r.source);
}

}  // namespace kelvarin::ui
