#pragma once
// The player's keyboard bindings (seeking, volume, speed, pause, frames, captions, queue, the space
// key's tap-to-pause and hold-for-double-speed) and the pause while the main window is minimised,
// over the one Player (PlayerBindings).
//
// Thread safety: UI thread only.

#include <string>
#include <string_view>

namespace kelvarin::ui {

class PlayerBindings;

// What the bindings store and show besides the player.
class PlayerKeysHost {
 public:
  virtual ~PlayerKeysHost() = default;
  virtual void show_toast(const std::string& text) = 0;
  virtual void save_volume_setting(double volume) = 0;  // keeps at most 100
};

// A key that the shell gave the player. Returns whether the bindings took it (never without a Player).
bool on_player_key(PlayerBindings& player, PlayerKeysHost& host, std::string_view key, bool shift, bool held,
                   double seek_step);

// The release of a space press that went to the player: ends a hold, else toggles pause.
void on_player_space_release(PlayerBindings& player);

// Pauses the player while the main window is minimised and resumes it on restore, only when it was
// this watcher that paused it.
class MinimizeWatcher {
 public:
  struct Conditions {
    bool background_play = false;  // the setting: keep playing when minimised
    bool pip_open = false;         // the picture-in-picture window is open
  };
  // `minimized`: the window is minimised now (a window that is only hidden is not).
  void on_window_state(PlayerBindings& player, bool minimized, const Conditions& conditions);
  bool paused_by_minimize() const { return m_paused_by_minimize; }

 private:
  bool m_paused_by_minimize = false;
  bool m_minimized = false;
};

}  // namespace kelvarin::ui
