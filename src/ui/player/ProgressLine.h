#pragma once
// The mini player's progress line: a track the item's size and over it, from the left, the played
// part of a seek model's progress, in whole device pixels. It follows the model in C++ and draws
// again only when the played part gains or loses a pixel, so a playing video costs the interface
// no binding on every frame and the line no new geometry while it does not move.
//
//   ProgressLine { objectName: "mini-progress"; source: vm.seekBar; height: 3
//                  trackColor: Qt.rgba(1, 1, 1, 0.2); color: Pal.accent }
//
// A video item can draw the line into its frames (VideoFrameItem.progress): then the line draws
// nothing while the frame shown has it, and the frames follow the played part as they are
// rendered (played_columns()).
//
// Thread safety: UI thread; updatePaintNode runs in the scene graph's sync step, the software
// renderer's node draws from what it handed over.

#include "ui/player/PlayerViewParts.h"

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QPointer>
#include <QQuickItem>

#include <atomic>
#include <memory>

namespace kelvarin::ui {

class ProgressLine : public QQuickItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(kelvarin::ui::PlayerSeekModel* source READ source WRITE set_source NOTIFY sourceChanged)
  Q_PROPERTY(QColor color READ color WRITE set_color NOTIFY colorChanged)
  Q_PROPERTY(QColor trackColor READ track_color WRITE set_track_color NOTIFY trackColorChanged)
  // The played part's width as drawn.
  Q_PROPERTY(qreal played READ played NOTIFY playedChanged)

 public:
  explicit ProgressLine(QQuickItem* parent = nullptr);

  PlayerSeekModel* source() const { return m_source; }
  void set_source(PlayerSeekModel* source);
  QColor color() const { return m_color; }
  void set_color(const QColor& color);
  QColor track_color() const { return m_track_color; }
  void set_track_color(const QColor& color);
  qreal played() const { return m_played; }
  // The played part's width in device pixels, kept up to date for a renderer on another thread.
  std::shared_ptr<const std::atomic<uint32_t>> played_columns() const { return m_columns; }
  // Set by the video item that draws the line into its frames: true while the frame shown has it.
  void set_drawn_in_picture(std::shared_ptr<const std::atomic<bool>> drawn);

 Q_SIGNALS:
  void sourceChanged();
  void colorChanged();
  void trackColorChanged();
  void playedChanged();

 protected:
  QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;
  void geometryChange(const QRectF& now, const QRectF& before) override;

 private:
  void follow();

  QPointer<PlayerSeekModel> m_source;
  QColor m_color = Qt::white;
  QColor m_track_color = Qt::transparent;
  qreal m_played = 0;
  std::shared_ptr<std::atomic<uint32_t>> m_columns = std::make_shared<std::atomic<uint32_t>>(0);
  std::shared_ptr<const std::atomic<bool>> m_drawn_in_picture;
};

// The played part of a line `width` long at that progress (0 to 1), in whole device pixels.
qreal played_width(double progress, qreal width, qreal device_pixel_ratio);

}  // namespace kelvarin::ui
