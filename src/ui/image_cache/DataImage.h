#pragma once
// `DataImage`: the one item that draws data images (thumbnails, avatars, card images) and video
// frames. Its `source` (an http or https address) loads through the image cache; it fits the image
// into its box (`fit`: DataImage.Contain, the whole image inside, or DataImage.Cover, the box filled
// and the overflow cut), rounds its corners by `radius` (a real clip, drawn in software on every
// backend), fills `placeholderColor` while loading and `fallbackColor` when the image failed (its
// `status` is then DataImage.Failed, so a view can lay its own fallback over it). Animated images
// play while the item is visible. A hidden item holds no decoded image (a page kept for back keeps
// only its addresses); shown again, it takes its image back once it is in a window (not while a
// page out of its window is destroyed). A video frame set from C++ (set_frame) replaces the source
// image.
//
//   DataImage { source: model.thumbnail; fit: DataImage.Cover; radius: AppSettings.thumb_radius
//               width: 320; height: 180; placeholderColor: Pal.surface }

#include "ui/image_cache/ImageDecode.h"

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QTimer>
#include "ui/paint/PaintedItem.h"

namespace kelvarin::ui {

class ImageCache;

class DataImage : public PaintedItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString source READ source WRITE setSource NOTIFY sourceChanged)
  Q_PROPERTY(Fit fit READ fit WRITE setFit NOTIFY fitChanged)
  Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)
  Q_PROPERTY(QColor placeholderColor READ placeholderColor WRITE setPlaceholderColor NOTIFY colorsChanged)
  Q_PROPERTY(QColor fallbackColor READ fallbackColor WRITE setFallbackColor NOTIFY colorsChanged)
  Q_PROPERTY(Status status READ status NOTIFY statusChanged)
  Q_PROPERTY(QString errorText READ errorText NOTIFY statusChanged)
  Q_PROPERTY(int frameCount READ frameCount NOTIFY statusChanged)
  Q_PROPERTY(QSize imageSize READ imageSize NOTIFY statusChanged)

 public:
  enum Fit { Contain, Cover };
  Q_ENUM(Fit)
  enum Status { Null, Loading, Ready, Failed };
  Q_ENUM(Status)

  // QML's items load through their engine's cache; an item made in C++ is given one (set_cache)
  // before its source.
  explicit DataImage(QQuickItem* parent = nullptr);
  ~DataImage() override;
  void set_cache(ImageCache* cache);
  void classBegin() override;

  QString source() const { return m_source; }
  void setSource(const QString& source);
  Fit fit() const { return m_fit; }
  void setFit(Fit fit);
  qreal radius() const { return m_radius; }
  void setRadius(qreal radius);
  QColor placeholderColor() const { return m_placeholder; }
  void setPlaceholderColor(const QColor& c);
  QColor fallbackColor() const { return m_fallback; }
  void setFallbackColor(const QColor& c);
  Status status() const { return m_status; }
  QString errorText() const { return m_error; }
  int frameCount() const { return m_image ? static_cast<int>(m_image->frames.size()) : 0; }
  QSize imageSize() const;

  // A video frame to draw instead of the source (a null image goes back to the source).
  void set_frame(QImage frame);
  // The loaded image (none before it is ready), for views that draw it themselves (emoji in text).
  const RenderImagePtr& image() const { return m_image; }

  uint64_t view_id() const { return m_view_id; }
  // The cache's notice that the pending image arrived (or failed).
  void image_arrived();

  void paint(QPainter* painter) override;

 Q_SIGNALS:
  void sourceChanged();
  void fitChanged();
  void radiusChanged();
  void colorsChanged();
  void statusChanged();

 protected:
  void itemChange(ItemChange change, const ItemChangeData& value) override;

 private:
  void reload();
  void set_status(Status s);
  void schedule_next_frame();

  QPointer<ImageCache> m_cache;
  QString m_source;
  Fit m_fit = Contain;
  qreal m_radius = 0;
  QColor m_placeholder = Qt::transparent;
  QColor m_fallback = Qt::transparent;
  Status m_status = Null;
  QString m_error;
  RenderImagePtr m_image;
  size_t m_frame_index = 0;
  QImage m_video_frame;
  QTimer m_animation;
  uint64_t m_view_id;
  uint64_t m_stamped_epoch = UINT64_MAX;
};

// Where `image` of size `image_size` is drawn in `box` for the fit: the source rectangle (part of the
// image) and the target rectangle (part of the box).
// Prepares `painter` for a smooth image inside `box`, clipped to corners of `radius` (none: 0).
void begin_rounded_paint(QPainter* painter, const QRectF& box, qreal radius);

struct FitRects {
  QRectF source;
  QRectF target;
};
FitRects fit_rects(QSizeF image_size, QRectF box, DataImage::Fit fit);

}  // namespace kelvarin::ui
