#pragma once
// The player's keyboard bindings (seeking, volume, speed, pause, frames, captions, queue, the space
// key's tap-to-pause and hold-for-double-speed) and the pause while the main window is minimised,
// over a small port of the one player.
//
// Thread safety: UI thread only.

#include "model/Items.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kelvarin::ui {

// What the bindings need of the player. Engine writes are the player's business: without an engine
// its own fields still change.
class PlayerControl {
 public:
  virtual ~PlayerControl() = default;

  // The open video, if any.
  virtual const std::optional<VideoItem>& current_video() const = 0;
  bool has_video() const { return current_video().has_value(); }
  std::optional<std::string> current_video_id() const {
    return current_video() ? std::optional<std::string>(current_video()->id) : std::nullopt;
  }
  bool current_is_short() const { return current_video() && current_video()->is_short; }
  virtual double position() const = 0;
  virtual double duration() const = 0;
  virtual double volume() const = 0;  // 0 to 150
  virtual double speed() const = 0;
  virtual bool paused() const = 0;
  virtual bool queue_active() const = 0;
  virtual size_t queue_pos() const = 0;

  virtual void seek(double seconds) = 0;  // kept inside the video by the player
  virtual void toggle_pause() = 0;
  virtual void set_speed(double speed) = 0;  // rounds to 0.01, keeps 0.1..5, ends a hold
  virtual void toggle_mute() = 0;
  virtual void toggle_captions() = 0;
  virtual void frame_step(bool forward) = 0;
  // Jumps to the previous (-1) or next (+1) chapter; whether it moved.
  virtual bool seek_chapter(int direction) = 0;
  virtual void play_queue_index(size_t index) = 0;
  // Stores the volume and, with an engine, sets it there and unmutes the engine when it is above 0.
  virtual void set_volume(double volume) = 0;
  // Flips audio only and stores it as the setting; drops the last frame image and reloads the
  // stream at the current position.
  virtual void toggle_audio_only() = 0;
  virtual bool audio_only() const = 0;
  virtual void toggle_stats() = 0;
  // Plays at double speed (2 to 4) while the space key is held, unpausing a paused video.
  virtual void start_hold_speed() = 0;
  virtual bool hold_active() const = 0;
  // Puts back the speed from before the hold; whether a hold was active.
  virtual bool end_hold_speed() = 0;
  // Pauses with the progress saved (waiting for the writer) and the watch state reported.
  virtual void pause_and_save() = 0;
  virtual void resume() = 0;
  // The next queue entry, else the autoplay video.
  virtual void play_next() = 0;
  virtual void redraw() = 0;
};

// What the bindings store and show besides the player.
class PlayerKeysHost {
 public:
  virtual ~PlayerKeysHost() = default;
  virtual void show_toast(const std::string& text) = 0;
  virtual void save_volume_setting(double volume) = 0;  // keeps at most 100
};

// A key that the shell gave the player. Returns whether the bindings took it; the player redraws
// either way.
bool on_player_key(PlayerControl& player, PlayerKeysHost& host, std::string_view key, bool shift, bool held,
                   double seek_step);

// The release of a space press that went to the player: ends a hold, else toggles pause.
void on_player_space_release(PlayerControl& player);

// Pauses the player while the main window is minimised and resumes it on restore, only when it was
// this watcher that paused it.
class MinimizeWatcher {
 public:
  struct Conditions {
    bool background_play = false;  // the setting: keep playing when minimised
    bool pip_open = false;         // the picture-in-picture window is open
  };
  // `minimized`: the window is minimised now (a window that is only hidden is not).
  void on_window_state(PlayerControl& player, bool minimized, const Conditions& conditions);
  bool paused_by_minimize() const { return m_paused_by_minimize; }

 private:
  bool m_paused_by_minimize = false;
  bool m_minimized = false;
};

}  // namespace kelvarin::ui
