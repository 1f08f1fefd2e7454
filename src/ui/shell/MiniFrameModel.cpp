/*
 * Forwards pointer and window events to MiniPlayerState and signals what they changed. The
 * handlers note the state beforehand and compare afterwards, so bindings are not woken for
 * nothing. After a press has ended, openVideo() asks the state whether it had been a drag before
 * it navigates.
 */
#include "ui/shell/MiniFrameModel.h"

#include <utility>

namespace kelvarin::shell {

// m_state is declared before m_hooks, so hooks.save is copied before hooks is moved from;
// reordering the members would break this.
MiniFrameModel::MiniFrameModel(MiniGeom restored, Hooks hooks, QObject* parent)
    : QObject(parent), m_state(restored, hooks.save), m_hooks(std::move(hooks)) {}

void MiniFrameModel::changed(const MiniGeom& before, bool was_pressed) {
  if (!(before == m_state.geom())) emit geometryChanged();
  if (was_pressed != pressed()) emit pressChanged();
}

void MiniFrameModel::fit(qreal window_w, qreal window_h) {
  const MiniGeom before = m_state.geom();
  m_state.fit(static_cast<float>(window_w), static_cast<float>(window_h));
  changed(before, pressed());
}

void MiniFrameModel::press(qreal x, qreal y, bool resize) {
  const bool was = pressed();
  const bool was_resizing = resizing();
  m_state.press({static_cast<float>(x), static_cast<float>(y)}, resize);
  if (was != pressed() || was_resizing != resizing()) emit pressChanged();
}

void MiniFrameModel::drag(qreal x, qreal y, bool left_held, qreal window_w, qreal window_h) {
  const MiniGeom before = m_state.geom();
  const bool was = pressed();
  m_state.drag({static_cast<float>(x), static_cast<float>(y)}, left_held, static_cast<float>(window_w),
               static_cast<float>(window_h));
  changed(before, was);
}

void MiniFrameModel::release() {
  const bool was = pressed();
  m_state.release();
  changed(m_state.geom(), was);
}

void MiniFrameModel::openVideo(const QString& video_id, bool is_short) {
  // take_click() comes first so that the drag mark is used up even when the id is empty.
  if (!m_state.take_click() || video_id.isEmpty()) return;
  const bool as_short = is_short && !(m_hooks.shorts_in_player && m_hooks.shorts_in_player());
  if (m_hooks.open) m_hooks.open(video_id.toStdString(), as_short);
}

}  // namespace kelvarin::shell
