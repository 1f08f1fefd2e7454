#pragma once
// The one Player as the key bindings, the shell and its navigation use it: the Player itself, and
// the few steps the keys take that are more than one of its calls (a volume step that unmutes, the
// audio-only switch kept as the setting, the space hold's end, the pause that saves on minimising,
// the next video). Made over no Player (a shell without one), nothing plays and every step does
// nothing.
//
// Thread safety: UI thread only, like the Player.

#include "player/controller/Player.h"
#include "ui/app/Route.h"

#include <functional>
#include <optional>
#include <string>

namespace kelvarin::ui {

class PlayerBindings {
 public:
  struct Hooks {
    // The video to play when the current one ends (the watch page's choice), if any.
    std::function<std::optional<VideoItem>()> autoplay_next;
    // Opens a route for the player (the shell's navigate_to); unset: nothing opens.
    std::function<void(const Route&)> navigate;
  };

  explicit PlayerBindings(player::Player* player, Hooks hooks = {});

  // The Player; null when there is none.
  player::Player* player() const { return m_player; }

  // The open video, if any.
  const std::optional<VideoItem>& current_video() const;
  bool has_video() const { return current_video().has_value(); }
  std::optional<std::string> current_video_id() const;
  bool current_is_short() const { return current_video() && current_video()->is_short; }
  double position() const { return m_player ? m_player->position() : 0; }

  // Sets the volume (0 to 150) and unmutes the engine when it is above 0.
  void set_volume(double volume);
  // Flips audio only and stores it as the setting; drops the last frame image and reloads the
  // stream at the current position.
  void toggle_audio_only();
  // Puts back the speed from before a space hold; whether a hold was active.
  bool end_hold_speed();
  // Pauses with the progress saved and the watch state reported; resumes.
  void pause_and_save();
  void resume();
  // The next queue entry, else the autoplay video.
  void play_next();

 private:
  player::Player* m_player;
  Hooks m_hooks;
};

}  // namespace kelvarin::ui
