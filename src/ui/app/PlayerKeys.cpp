#include "ui/app/PlayerKeys.h"

#include "i18n/I18n.h"

#include <algorithm>

#include <fmt/format.h>

namespace kelvarin::ui {

namespace {

void step_speed(PlayerControl& player, PlayerKeysHost& host, double delta) {
  player.set_speed(player.speed() + delta);
  host.show_toast(tr_fmt("Speed {0}x", fmt::format("{:.2f}", player.speed())));
}

void step_volume(PlayerControl& player, PlayerKeysHost& host, double delta) {
  double volume = std::clamp(player.volume() + delta, 0.0, 150.0);
  player.set_volume(volume);
  host.save_volume_setting(std::min(volume, 100.0));
}

bool take_key(PlayerControl& player, PlayerKeysHost& host, std::string_view key, bool shift, bool held,
              double seek_step) {
  // Keys that work with Shift held as well.
  if (key == "left" || key == "right") {
    player.seek(player.position() + (key == "left" ? -seek_step : seek_step));
  } else if (key == "home") {
    player.seek(0);
  } else if (key == "end") {
    player.seek(player.duration() - 1);
  } else if (key == "up" || key == "down") {
    step_volume(player, host, key == "up" ? 5 : -5);
  } else if (key == "<" || (key == "," && shift)) {
    step_speed(player, host, -0.25);
  } else if (key == ">" || (key == "." && shift)) {
    step_speed(player, host, 0.25);
  } else if (key == "space") {
    // The first press only arms the release; a repeat of the held key starts the hold once.
    if (held && !player.hold_active() && player.has_video()) player.start_hold_speed();
  } else if (key == "i" && shift) {
    player.toggle_stats();
  } else if (key == "p" && shift) {
    if (player.queue_active() && player.queue_pos() > 0) player.play_queue_index(player.queue_pos() - 1);
  } else if (shift) {
    return false;
  } else if (key.size() == 1 && key[0] >= '0' && key[0] <= '9') {
    player.seek((key[0] - '0') * player.duration() / 10.0);
  } else if (key == "k") {
    player.toggle_pause();
  } else if (key == "j" || key == "l") {
    player.seek(player.position() + (key == "j" ? -10 : 10));
  } else if (key == "m") {
    player.toggle_mute();
  } else if (key == "c") {
    player.toggle_captions();
  } else if (key == "a") {
    player.toggle_audio_only();
  } else if ((key == "," || key == ".") && player.paused()) {
    player.frame_step(key == ".");
  } else {
    return false;
  }
  return true;
}

}  // namespace

bool on_player_key(PlayerControl& player, PlayerKeysHost& host, std::string_view key, bool shift, bool held,
                   double seek_step) {
  bool taken = take_key(player, host, key, shift, held, seek_step);
  player.redraw();
  return taken;
}

void on_player_space_release(PlayerControl& player) {
  if (!player.end_hold_speed()) player.toggle_pause();
  player.redraw();
}

void MinimizeWatcher::on_window_state(PlayerControl& player, bool minimized, const Conditions& conditions) {
  if (minimized == m_minimized) return;
  m_minimized = minimized;
  if (minimized) {
    if (conditions.background_play || conditions.pip_open) return;
    if (!player.has_video() || player.paused()) return;
    player.pause_and_save();
    player.redraw();
    m_paused_by_minimize = true;
  } else if (m_paused_by_minimize) {
    m_paused_by_minimize = false;
    player.resume();
    player.redraw();
  }
}

}  // namespace kelvarin::ui
