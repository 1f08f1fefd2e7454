/*
 * Forwards the model's orders to the Player, asking the accessor anew in each call and keeping no
 * pointer between calls.
 */
#include "ui/pages/shorts/ShortsPlayerPort.h"

#include "player/controller/Player.h"

namespace kelvarin::ui::shorts {

const VideoItem* ShortsPlayerPort::current_video() const {
  player::Player* p = m_player();
  return p && p->video() ? &*p->video() : nullptr;
}

void ShortsPlayerPort::clear_queue() {
  if (player::Player* p = m_player()) p->clear_queue();
}

void ShortsPlayerPort::set_loop(bool on) {
  if (player::Player* p = m_player()) p->set_loop_video(on);
}

void ShortsPlayerPort::play_from_start(const VideoItem& video) {
  if (player::Player* p = m_player()) p->play_video(video, 0.0);
}

void ShortsPlayerPort::mark_current_short() {
  player::Player* p = m_player();
  // A record already marked is left alone, so the Player gets no needless update. Otherwise the
  // flag is set on a copy, which replaces the record with its other fields unchanged.
  if (!p || !p->video() || p->video()->is_short) return;
  VideoItem marked = *p->video();
  marked.is_short = true;
  p->update_current_item(std::move(marked));
}

void ShortsPlayerPort::update_current(const VideoItem& video) {
  if (player::Player* p = m_player()) p->update_current_item(video);
}

}  // namespace kelvarin::ui::shorts
