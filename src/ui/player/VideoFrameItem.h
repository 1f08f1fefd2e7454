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
// Thread safety: UI thread; updatePaintNode runs in the scene graph's sync step.

#include "ui/player/FrameSource.h"

#include <QtQml/qqmlregistration.h>
#include <QPointer>
#include <QQuickItem>

namespace kelvarin::ui {

class VideoFrameItem : public QQuickItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(kelvarin::ui::FrameSource* source READ source WRITE set_source NOTIFY sourceChanged)
  Q_PROPERTY(bool hasFrame READ has_frame NOTIFY frameShown)
  Q_PROPERTY(qreal shade READ shade WRITE set_shade NOTIFY shadeChanged)

 public:
  explicit VideoFrameItem(QQuickItem* parent = nullptr);
  ~VideoFrameItem() override;

  FrameSource* source() const { return m_source; }
  void set_source(FrameSource* source);
  bool has_frame() const { return m_has_frame; }
  qreal shade() const { return m_shade; }
  void set_shade(qreal shade);

  // The alpha of the layer an item draws over a frame that has `frame_alpha` of black laid over
  // it, so that the picture shows `wanted_alpha` of black in all: 0 when the frame has enough.
  static uint8_t missing_shade(uint8_t wanted_alpha, uint8_t frame_alpha);

 Q_SIGNALS:
  void sourceChanged();
  void frameShown();
  void shadeChanged();

 protected:
  QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;
  void geometryChange(const QRectF& now, const QRectF& before) override;
  void itemChange(ItemChange change, const ItemChangeData& value) override;

 private:
  void report_size();

  QPointer<FrameSource> m_source;
  QMetaObject::Connection m_connection;
  uint8_t shade_alpha() const;

  quint64 m_uploaded_id = 0;
  uint8_t m_uploaded_shade = 0;
  qreal m_shade = 0;
  bool m_has_frame = false;
};

}  // namespace kelvarin::ui
