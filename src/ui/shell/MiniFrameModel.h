#pragma once
// The mini player's frame as the view binds it: where it sits, the press in progress on its info
// row or resize handles, and the click that returns to the video's page.
//
// Thread safety: UI thread only.

#include "ui/shell/MiniGeometry.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

#include <functional>
#include <string>

namespace kelvarin::shell {

class MiniFrameModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the shell")
  // Distances of the frame's right and bottom edges from the window's, and its width.
  Q_PROPERTY(qreal right READ right NOTIFY geometryChanged)
  Q_PROPERTY(qreal bottom READ bottom NOTIFY geometryChanged)
  Q_PROPERTY(qreal frameWidth READ frameWidth NOTIFY geometryChanged)
  Q_PROPERTY(qreal videoHeight READ videoHeight NOTIFY geometryChanged)
  // A press is in progress: the drag overlay is shown.
  Q_PROPERTY(bool pressed READ pressed NOTIFY pressChanged)
  Q_PROPERTY(bool resizing READ resizing NOTIFY pressChanged)

 public:
  struct Hooks {
    std::function<void(const std::string&)> save;                          // stores the "mini_geom" text
    std::function<bool()> shorts_in_player;                                // the setting
    std::function<void(const std::string& video_id, bool as_short)> open;  // navigates
  };
  MiniFrameModel(MiniGeom restored, Hooks hooks, QObject* parent = nullptr);

  qreal right() const { return m_state.geom().x; }
  qreal bottom() const { return m_state.geom().y; }
  qreal frameWidth() const { return m_state.geom().w; }
  qreal videoHeight() const { return m_state.geom().w * 9 / 16; }
  bool pressed() const { return m_state.drag_state() != MiniDragState::Idle; }
  bool resizing() const { return m_state.resizing(); }
  const MiniGeom& geom() const { return m_state.geom(); }

  // Keeps the frame inside a window of that size.
  Q_INVOKABLE void fit(qreal window_w, qreal window_h);
  // Left button down on the info row (resize false) or a resize handle (true), in window coordinates.
  Q_INVOKABLE void press(qreal x, qreal y, bool resize);
  Q_INVOKABLE void drag(qreal x, qreal y, bool left_held, qreal window_w, qreal window_h);
  Q_INVOKABLE void release();
  // A click on the info row for the video it shows.
  Q_INVOKABLE void openVideo(const QString& video_id, bool is_short);

 signals:
  void geometryChanged();
  void pressChanged();

 private:
  void changed(const MiniGeom& before, bool was_pressed);

  MiniPlayerState m_state;
  Hooks m_hooks;
};

}  // namespace kelvarin::shell
