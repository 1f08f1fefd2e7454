#include "ui/app/PlayerBindings.h"

namespace kelvarin::ui {

PlayerBindings::PlayerBindings(player::Player* player, Hooks hooks) : m_player(player), m_hooks(std::move(hooks)) {
  if (!m_hooks.navigate) m_hooks.navigate = [](const Route&) {};
}

const std::optional<VideoItem>& PlayerBindings::current_video() const {
  static const std::optional<VideoItem> none;
  return m_player ? m_player->video() : none;
}

std::optional<std::string> PlayerBindings::current_video_id() const {
  return has_video() ? std::optional<std::string>(current_video()->id) : std::nullopt;
}

void PlayerBindings::set_volume(double volume) {
  if (!m_player) return;
  m_player->set_volume(volume);
  // A step up from silence is heard: the engine is unmuted; the Player's flag follows its report.
  if (volume > 0 && m_player->muted() && m_player->engine()) m_player->engine()->set_flag("mute", false);
}

void PlayerBindings::toggle_audio_only() {
  if (!m_player) return;
  m_player->settings().write({.audio_only = !m_player->audio_only()});
  m_player->apply_settings();  // drops the frame and reloads the stream at the position
}

bool PlayerBindings::end_hold_speed() {
  if (!m_player) return false;
  bool held = m_player->speed_before_hold().has_value();
  m_player->end_speed_hold();
  return held;
}

void PlayerBindings::pause_and_save() {
  // Pausing queues the progress save and reports the watch state.
  if (m_player && !m_player->paused()) m_player->toggle_pause();
}

void PlayerBindings::resume() {
  if (m_player && m_player->paused()) m_player->toggle_pause();
}

void PlayerBindings::play_next() {
  if (!m_player) return;
  std::optional<VideoItem> next = m_hooks.autoplay_next ? m_hooks.autoplay_next() : std::nullopt;
  player::play_next(*m_player, next, [this](const player::WatchRoute& r) {
    if (r.shorts) {
      m_hooks.navigate(route::Shorts{r.video_id});
    } else {
      m_hooks.navigate(route::Watch{r.video_id, r.playlist_id, r.start});
    }
  });
}

}  // namespace kelvarin::ui
