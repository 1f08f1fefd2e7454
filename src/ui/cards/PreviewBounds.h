#pragma once
// `PreviewBounds`: the invisible item a video card lays over its thumbnail so that the hover
// preview appears exactly there. While the preview is aimed at the card's video, it reports its
// rectangle in window pixels to the preview on every frame, so the overlay follows the thumbnail
// when the page scrolls or the window resizes; otherwise it does nothing at all. It takes no input.
//
//   PreviewBounds { anchors.fill: parent; videoId: card.videoId }
//
// Thread safety: UI thread only.

#include <QtQml/qqmlregistration.h>
#include <QMetaObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>

namespace kelvarin::ui {

class PreviewEntity;

class PreviewBounds : public QQuickItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString videoId READ videoId WRITE setVideoId NOTIFY videoIdChanged)
  Q_PROPERTY(bool following READ following NOTIFY followingChanged)

 public:
  explicit PreviewBounds(QQuickItem* parent = nullptr);
  ~PreviewBounds() override;

  QString videoId() const { return m_video_id; }
  void setVideoId(const QString& id);
  // Whether the preview is aimed at this card (it reports its bounds every frame then).
  bool following() const { return m_frames; }

  // Reports the rectangle now (the per-frame step).
  void record();

 Q_SIGNALS:
  void videoIdChanged();
  void followingChanged();

 protected:
  void classBegin() override;
  void itemChange(ItemChange change, const ItemChangeData& value) override;

 private:
  void check_target();

  QPointer<PreviewEntity> m_preview;  // the context's hover preview
  QString m_video_id;
  QMetaObject::Connection m_preview_changes;
  QMetaObject::Connection m_frames;
};

}  // namespace kelvarin::ui
