#pragma once
// The item that draws a FrameSource's newest frame, scaled on the GPU to fit the item (kept in its
// aspect, centred), and tells the source how large it is shown so frames are rendered no larger.
//
//   VideoFrameItem { objectName: "player-video"; anchors.fill: parent; source: PlayerHandle }
//
// Only a shown item counts for the render size: a hidden one (or one whose window is gone) tells
// the source it shows nothing.
//
// `shade` lays black at that opacity over the picture, drawn as a Rectangle of that colour over it
// would be. The source renders it into its frames where it can, so that no layer is drawn over the
// playing picture on every frame; until a frame with it comes (and for a source that cannot) the
// item draws what is missing as a layer itself. A frame darker than asked shows until the next.
//
// `overlay` names an icon batch over the item whose icons the source draws into its frames too,
// where they fall on the picture at whole pixels of it, unscaled, and nothing fades either: the
// batch then draws nothing over the playing picture while the frame shown has them. The view names
// one only while nothing lies between the picture and the icons. After a change the frame shown
// keeps the icons it has for a moment, until the frame with the new ones comes, rather than the
// batch drawing the new ones over the old; a source that cannot leaves the batch to draw them.
// `progress` names a progress line drawn into the frames alike, with the icons if both are named
// (all of them or none), its played part as it is when each frame is rendered.
//
// Thread safety: UI thread; updatePaintNode runs in the scene graph's sync step.

#include "ui/kit/IconBatch.h"
#include "ui/player/FrameSource.h"
#include "ui/player/ProgressLine.h"

#include <QtQml/qqmlregistration.h>
#include <QPointer>
#include <QElapsedTimer>
#include <QQuickItem>
#include <QTimer>

#include <atomic>
#include <memory>
#include <optional>

namespace kelvarin::ui {

class VideoFrameItem : public QQuickItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(kelvarin::ui::FrameSource* source READ source WRITE set_source NOTIFY sourceChanged)
  Q_PROPERTY(bool hasFrame READ has_frame NOTIFY frameShown)
  Q_PROPERTY(qreal shade READ shade WRITE set_shade NOTIFY shadeChanged)
  Q_PROPERTY(kelvarin::ui::IconBatch* overlay READ overlay WRITE set_overlay NOTIFY overlayChanged)
  Q_PROPERTY(kelvarin::ui::ProgressLine* progress READ progress WRITE set_progress NOTIFY progressChanged)

 public:
  explicit VideoFrameItem(QQuickItem* parent = nullptr);
  ~VideoFrameItem() override;

  FrameSource* source() const { return m_source; }
  void set_source(FrameSource* source);
  bool has_frame() const { return m_has_frame; }
  qreal shade() const { return m_shade; }
  void set_shade(qreal shade);
  IconBatch* overlay() const { return m_overlay; }
  void set_overlay(IconBatch* overlay);
  ProgressLine* progress() const { return m_progress; }
  void set_progress(ProgressLine* progress);
  // The overlay as the source is asked to draw it (nullptr: it is not).
  std::shared_ptr<const player::FrameOverlay> overlay_in_frames() const { return m_sent; }

  // The alpha of the layer an item draws over a frame that has `frame_alpha` of black laid over
  // it, so that the picture shows `wanted_alpha` of black in all: 0 when the frame has enough.
  static uint8_t missing_shade(uint8_t wanted_alpha, uint8_t frame_alpha);
  // The alpha a sprite is laid over at for a picture a painter draws at that opacity.
  static uint8_t sprite_alpha(qreal opacity);

 Q_SIGNALS:
  void sourceChanged();
  void frameShown();
  void shadeChanged();
  void overlayChanged();
  void progressChanged();

 protected:
  QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;
  void geometryChange(const QRectF& now, const QRectF& before) override;
  void itemChange(ItemChange change, const ItemChangeData& value) override;

 private:
  void report_size();
  // The overlay's icons in the frames' pixels, sent to the source when they differ from the last.
  void rebuild_overlay();
  std::shared_ptr<player::FrameOverlay> overlay_sprites() const;
  // A sprite for `rect` (in this item) of `picture`, at whole pixels of the picture and inside it.
  std::optional<player::FrameSprite> sprite_at(const QRectF& rect, const QImage& picture, double dpr) const;
  // Whether the frame just uploaded shows the overlay's icons (for the batch, which then draws none).
  bool frame_has_overlay();

  QPointer<FrameSource> m_source;
  QMetaObject::Connection m_connection;
  uint8_t shade_alpha() const;

  quint64 m_uploaded_id = 0;
  uint8_t m_uploaded_shade = 0;
  uint64_t m_uploaded_overlay = 0;

  QPointer<IconBatch> m_overlay;
  QPointer<ProgressLine> m_progress;
  std::shared_ptr<const player::FrameOverlay> m_sent;
  std::shared_ptr<std::atomic<bool>> m_overlay_shown = std::make_shared<std::atomic<bool>>(false);
  // The picture as last drawn: where in the item, and its size in pixels.
  QRectF m_picture_rect;
  QSize m_picture_pixels;
  // The overlay shown when the icons last changed, and since when: kept on the screen a moment.
  uint64_t m_outgoing_overlay = 0;
  QElapsedTimer m_overlay_changed;
  QTimer m_outgoing_timer;
  qreal m_shade = 0;
  bool m_has_frame = false;
};

}  // namespace kelvarin::ui
