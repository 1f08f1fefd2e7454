#pragma once
// The one Player as the shell's key bindings and navigation see it (PlayerControl).
//
// Thread safety: UI thread only, like the Player.

#include "player/controller/Player.h"
#include "ui/app/PlayerKeys.h"
#include "ui/app/Route.h"

#include <functional>
#include <optional>

namespace kelvarin::ui {

class PlayerBindings final : public PlayerControl {
 public:
  struct Hooks {
    // The video to play when the current one ends (the watch page's choice), if any.
    std::function<std::optional<VideoItem>()> autoplay_next;
    // Opens a route for the player (the shell's navigate_to); unset: nothing opens.
    std::function<void(const Route&)> navigate;
  };

  explicit PlayerBindings(player::Player& player, Hooks hooks = {});

  const std::optional<VideoItem>& current_video() const override { return m_player.video(); }
  double position() const override { return m_player.position(); }
  double duration() const override { return m_player.duration(); }
  double volume() const override { return m_player.volume(); }
  double speed() const override { return m_player.speed(); }
  bool paused() const override { return m_player.paused(); }
  bool queue_active() const override { return m_player.queue_position().has_value(); }
  size_t queue_pos() const override { return m_player.queue_position().value_or(0); }

  void seek(double seconds) override { m_player.seek(seconds); }
  void toggle_pause() override { m_player.toggle_pause(); }
  void set_speed(double speed) override { m_player.set_speed(speed); }
  void toggle_mute() override { m_player.toggle_mute(); }
  void toggle_captions() override { m_player.toggle_captions(); }
  void frame_step(bool forward) override { m_player.frame_step(forward); }
  bool seek_chapter(int direction) override { return m_player.seek_chapter(direction); }
  void play_queue_index(size_t index) override { m_player.play_queue_index(index); }
  void set_volume(double volume) override;
  void toggle_audio_only() override;
  bool audio_only() const override { return m_player.audio_only(); }
  void toggle_stats() override { m_player.set_show_stats(!m_player.show_stats()); }
  void start_hold_speed() override { m_player.begin_speed_hold(); }
  bool hold_active() const override { return m_player.speed_before_hold().has_value(); }
  bool end_hold_speed() override;
  void pause_and_save() override;
  void resume() override;
  void play_next() override;
  // The Player notifies its views itself.
  void redraw() override {}

 private:
  player::Player& m_player;
  Hooks m_hooks;
};

}  // namespace kelvarin::ui
