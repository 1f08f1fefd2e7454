#pragma once
// `PreviewPicture`: the hover preview's picture over a thumbnail: the newest frame of its source,
// filling the box with the overflow cut, the seek bar's track (white at 35 %) and its fill in the
// accent colour along the bottom edge, all clipped to the thumbnail's rounded corners. Nothing is
// drawn before the first frame, so the card's own thumbnail shows through.
//
//   PreviewPicture { anchors.fill: parent; source: preview; radius: r; progress: f
//                    trackHeight: dragging || hovered ? 6 : 4; showTrack: preview.duration > 0 }
//
// Thread safety: UI thread only.

#include "ui/player/FrameSource.h"

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QPointer>
#include "ui/paint/PaintedItem.h"

namespace kelvarin::ui {

class PreviewPicture : public PaintedItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(kelvarin::ui::FrameSource* source READ source WRITE setSource NOTIFY changed)
  Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY changed)
  Q_PROPERTY(double progress READ progress WRITE setProgress NOTIFY changed)
  Q_PROPERTY(qreal trackHeight READ trackHeight WRITE setTrackHeight NOTIFY changed)
  Q_PROPERTY(bool showTrack READ showTrack WRITE setShowTrack NOTIFY changed)
  Q_PROPERTY(QColor fillColor READ fillColor WRITE setFillColor NOTIFY changed)
  Q_PROPERTY(bool hasFrame READ hasFrame NOTIFY frameShown)

 public:
  explicit PreviewPicture(QQuickItem* parent = nullptr);

  FrameSource* source() const { return m_source; }
  void setSource(FrameSource* source);
  qreal radius() const { return m_radius; }
  void setRadius(qreal r);
  double progress() const { return m_progress; }
  void setProgress(double p);
  qreal trackHeight() const { return m_track_height; }
  void setTrackHeight(qreal h);
  bool showTrack() const { return m_show_track; }
  void setShowTrack(bool on);
  QColor fillColor() const { return m_fill; }
  void setFillColor(const QColor& c);
  bool hasFrame() const { return m_has_frame; }

  void paint(QPainter* painter) override;

 Q_SIGNALS:
  void changed();
  void frameShown();

 private:
  template <typename T>
  void set(T& field, const T& value) {
    if (field == value) return;
    field = value;
    Q_EMIT changed();
    update();
  }

  QPointer<FrameSource> m_source;
  QMetaObject::Connection m_frames;
  qreal m_radius = 0;
  double m_progress = 0;
  qreal m_track_height = 4;
  bool m_show_track = false;
  QColor m_fill = Qt::red;
  bool m_has_frame = false;
};

}  // namespace kelvarin::ui
