/*
 * Turns an SVG asset and a colour into a picture painted in software, by the icon itself or
 * through its batch. A new name, path or colour runs reload(), which has the tinted document
 * parsed into the shared cache, keeps its key if it is valid and drops the old picture. Drawing
 * waits for drawn_picture(), when the size and pixel ratio are known. For a given key
 * document_valid() has to run before picture(), which looks documents up but does not parse them.
 */
#include "ui/kit/SvgIcon.h"

#include "ui/kit/Assets.h"
#include "ui/kit/IconBatch.h"

#include <QHash>
#include <QMutex>
#include <QPainter>
#include <QQuickWindow>
#include <QSvgRenderer>

#include <cmath>
#include <memory>

namespace kelvarin::ui {

namespace {

// Parsed documents by asset and colour (null: none or invalid) and their drawn pictures by size.
// Windows may paint on their own render threads, hence the lock.
struct IconCache {
  QMutex mutex;
  QHash<QString, std::shared_ptr<QSvgRenderer>> documents;
  QHash<QString, QImage> pictures;
};

// The cache is never deleted, so it outlasts static destruction at exit, whatever thread still
// holds an icon.
IconCache& icon_cache() {
  static auto* cache = new IconCache;
  return *cache;
}

constexpr qsizetype kMaxCached = 1024;

// The colour is written as hexadecimal ARGB, so icons that differ only in alpha get separate
// entries: opaque red on icons/a.svg gives "icons/a.svg|ffff0000".
QString icon_key(const QString& path, const QColor& color) {
  return path + QLatin1Char('|') + QString::number(color.rgba(), 16);
}

bool document_valid(const QString& key, const QString& path, const QColor& color) {
  IconCache& cache = icon_cache();
  QMutexLocker lock(&cache.mutex);
  auto it = cache.documents.constFind(key);
  if (it == cache.documents.constEnd()) {
    const QByteArray svg = tinted_svg(path, color);
    auto document = svg.isEmpty() ? nullptr : std::make_shared<QSvgRenderer>(svg);
    if (document && !document->isValid()) document.reset();
    if (cache.documents.size() >= kMaxCached) cache.documents.clear();
    // A failure is stored too, as null, so a missing or broken asset is not loaded again for each
    // icon that names it.
    it = cache.documents.insert(key, std::move(document));
  }
  return *it != nullptr;
}

QImage picture(const QString& key, QSize pixels) {
  IconCache& cache = icon_cache();
  // Held during the rendering as well, so two render threads never use one QSvgRenderer at the
  // same time.
  QMutexLocker lock(&cache.mutex);
  const QString sized =
      key + QLatin1Char('|') + QString::number(pixels.width()) + QLatin1Char('x') + QString::number(pixels.height());
  if (auto it = cache.pictures.constFind(sized); it != cache.pictures.constEnd()) return *it;
  const auto document = cache.documents.value(key);
  if (!document) return {};
  QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  document->render(&p, QRectF(QPointF(0, 0), QSizeF(pixels)));
  // Painting has to end before the image is copied below: copying a QImage with an active painter
  // makes a deep copy instead of sharing its pixels.
  p.end();
  if (cache.pictures.size() >= kMaxCached) cache.pictures.clear();
  cache.pictures.insert(sized, image);
  return image;
}

}  // namespace

QByteArray tinted_svg(const QString& asset_path, const QColor& color) {
  auto bytes = load_ui_asset(asset_path.toStdString());
  if (!bytes.ok()) return {};
  QByteArray svg = QByteArray::fromStdString(*bytes);
  svg.replace("currentColor", color.name(QColor::HexRgb).toLatin1());
  // HexRgb above leaves the alpha out, so it goes in as an attribute right after the four
  // characters of "<svg": alpha 128 of 255 gives <svg opacity="0.502" ...
  if (color.alphaF() < 1.0) {
    const int at = svg.indexOf("<svg");
    if (at >= 0) svg.insert(at + 4, QByteArray(" opacity=\"") + QByteArray::number(color.alphaF(), 'f', 3) + "\"");
  }
  return svg;
}

SvgIcon::SvgIcon(QQuickItem* parent) : PaintedItem(parent) { setAntialiasing(true); }

SvgIcon::~SvgIcon() {
  if (m_batch) m_batch->remove(this);
}

void SvgIcon::set_batch(IconBatch* batch) {
  if (batch == m_batch) return;
  if (m_batch) m_batch->remove(this);
  m_batch = batch;
  if (m_batch) m_batch->add(this);
  update();  // drawn by itself or by the batch from now on
  Q_EMIT batchChanged();
}

bool SvgIcon::batched() const { return m_batch && m_batch->drawing(); }

void SvgIcon::setName(const QString& name) {
  if (name == m_name) return;
  m_name = name;
  Q_EMIT nameChanged();
  reload();
}

void SvgIcon::setPath(const QString& path) {
  if (path == m_path) return;
  m_path = path;
  Q_EMIT pathChanged();
  reload();
}

void SvgIcon::setColor(const QColor& color) {
  if (color == m_color) return;
  m_color = color;
  Q_EMIT colorChanged();
  reload();
}

QString SvgIcon::asset_path() const {
  // A path wins over a name, so while one is set a new name leaves the picture's key as it was.
  if (!m_path.isEmpty()) return m_path;
  if (m_name.isEmpty()) return {};
  return QStringLiteral("icons/%1.svg").arg(m_name);
}

void SvgIcon::reload() {
  const QString path = asset_path();
  const QString key = path.isEmpty() ? QString() : icon_key(path, m_color);
  const bool valid = !key.isEmpty() && document_valid(key, path, m_color);
  m_key = valid ? key : QString();
  m_image = QImage();
  if (valid != m_valid) {
    m_valid = valid;
    Q_EMIT validChanged();
  }
  update();
  Q_EMIT pictureChanged();
}

QImage SvgIcon::drawn_picture() {
  if (m_key.isEmpty()) return {};
  const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
  // Rounded up, so a fractional size keeps its last row and column: 18 units at a ratio of 1.25
  // are 22.5 pixels and become 23.
  const QSize pixels(static_cast<int>(std::ceil(width() * dpr)), static_cast<int>(std::ceil(height() * dpr)));
  if (pixels.isEmpty()) return {};
  if (m_image.size() != pixels) m_image = picture(m_key, pixels);
  return m_image;
}

void SvgIcon::paint(QPainter* painter) {
  const QImage image = drawn_picture();
  if (!image.isNull()) painter->drawImage(QRectF(0, 0, width(), height()), image);
}

QSGNode* SvgIcon::updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) {
  if (batched()) {
    // The old node belongs to this function; returning null without deleting it would leak it.
    delete old;
    return nullptr;
  }
  return PaintedItem::updatePaintNode(old, data);
}

}  // namespace kelvarin::ui
