#include "ui/shell/PlayerBindings.h"

#include "settings/Setters.h"
#include "settings/Settings.h"

namespace kelvarin::ui {

PlayerBindings::PlayerBindings(player::Player& player, Hooks hooks) : m_player(player), m_hooks(std::move(hooks)) {
  if (!m_hooks.navigate) m_hooks.navigate = [](const Route&) {};
}

void PlayerBindings::set_volume(double volume) {
  m_player.set_volume(volume);
  // A step up from silence is heard: the engine is unmuted; the Player's flag follows its report.
  if (volume > 0 && m_player.muted() && m_player.engine()) m_player.engine()->set_flag("mute", false);
}

void PlayerBindings::toggle_audio_only() {
  set_audio_only_setting(!m_player.audio_only());
  m_player.apply_settings();  // drops the frame and reloads the stream at the position
}

bool PlayerBindings::end_hold_speed() {
  bool held = hold_active();
  m_player.end_speed_hold();
  return held;
}

void PlayerBindings::pause_and_save() {
  // Pausing saves the progress (waiting for the writer) and reports the watch state.
  if (!m_player.paused()) m_player.toggle_pause();
}

void PlayerBindings::resume() {
  if (m_player.paused()) m_player.toggle_pause();
}

void PlayerBindings::play_next() {
  std::optional<VideoItem> next = m_hooks.autoplay_next ? m_hooks.autoplay_next() : std::nullopt;
  player::play_next(m_player, next, [this](const player::WatchRoute& r) {
    if (r.shorts) {
      m_hooks.navigate(route::Shorts{r.video_id});
    } else {
      m_hooks.navigate(route::Watch{r.video_id, r.playlist_id, r.start});
    }
  });
}

}  // namespace kelvarin::ui
