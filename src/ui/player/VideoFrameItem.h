#pragma once
// The item that draws a FrameSource's newest frame, scaled on the GPU to fit the item (kept in its
// aspect, centred), and tells the source how large it is shown so frames are rendered no larger.
//
//   VideoFrameItem { objectName: "player-video"; anchors.fill: parent; source: PlayerHandle }
//
// Only a shown item counts for the render size: a hidden one (or one whose window is gone) tells
// the source it shows nothing.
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

 public:
  explicit VideoFrameItem(QQuickItem* parent = nullptr);
  ~VideoFrameItem() override;

  FrameSource* source() const { return m_source; }
  void set_source(FrameSource* source);
  bool has_frame() const { return m_has_frame; }

 Q_SIGNALS:
  void sourceChanged();
  void frameShown();

 protected:
  QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;
  void geometryChange(const QRectF& now, const QRectF& before) override;
  void itemChange(ItemChange change, const ItemChangeData& value) override;

 private:
  void report_size();

  QPointer<FrameSource> m_source;
  QMetaObject::Connection m_connection;
  quint64 m_uploaded_id = 0;
  bool m_has_frame = false;
};

}  // namespace kelvarin::ui
