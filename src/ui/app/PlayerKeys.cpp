/*
 * Turns key presses that the shell passes on into calls on the Player, and ties pausing to the
 * window's minimised state. on_player_key checks that there is a Player, then take_key walks one
 * if-chain whose order matters: the branches that accept Shift stand before the one that refuses
 * it. Space is split in two, since a press can only start a speed hold, while the release decides
 * between ending that hold and toggling pause.
 */
#include "ui/app/PlayerKeys.h"

#include "i18n/I18n.h"
#include "player/controller/Player.h"
#include "ui/app/PlayerBindings.h"

#include <algorithm>

#include <fmt/format.h>

namespace kelvarin::ui {

namespace {

void step_speed(player::Player& player, PlayerKeysHost& host, double delta) {
  player.set_speed(player.speed() + delta);
  // Reads the speed back from the player, so the toast shows what was set rather than the
  // requested sum.
  host.show_toast(tr_fmt("Speed {0}x", fmt::format("{:.2f}", player.speed())));
}

void step_volume(PlayerBindings& bindings, PlayerKeysHost& host, double delta) {
  // The player may go up to 150 but the stored setting stops at 100: from 148, a step of +5 is
  // clamped to 150 and 100 is saved.
  double volume = std::clamp(bindings.player()->volume() + delta, 0.0, 150.0);
  bindings.set_volume(volume);
  host.save_volume_setting(std::min(volume, 100.0));
}

bool take_key(PlayerBindings& bindings, PlayerKeysHost& host, std::string_view key, bool shift, bool held,
              double seek_step) {
  player::Player& player = *bindings.player();
  // Keys that work with Shift held as well.
  if (key == "left" || key == "right") {
    player.seek(player.position() + (key == "left" ? -seek_step : seek_step));
  } else if (key == "home") {
    player.seek(0);
  } else if (key == "end") {
    player.seek(player.duration() - 1);
  } else if (key == "up" || key == "down") {
    step_volume(bindings, host, key == "up" ? 5 : -5);
  } else if (key == "<" || (key == "," && shift)) {
    step_speed(player, host, -0.25);
  } else if (key == ">" || (key == "." && shift)) {
    step_speed(player, host, 0.25);
  } else if (key == "space") {
    // The first press only arms the release; a repeat of the held key starts the hold once.
    if (held && !player.speed_before_hold()) player.begin_speed_hold();
  } else if (key == "i" && shift) {
    player.set_show_stats(!player.show_stats());
  } else if (key == "p" && shift) {
    if (auto pos = player.queue_position(); pos && *pos > 0) player.play_queue_index(*pos - 1);
  } else if (shift) {
    // Shifted presses not matched above end here, so Shift+K does not toggle pause and is reported
    // as not taken.
    return false;
  } else if (key.size() == 1 && key[0] >= '0' && key[0] <= '9') {
    // A digit seeks to that many tenths of the duration: 7 in a 600-second video goes to 420.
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
    bindings.toggle_audio_only();
  } else if ((key == "," || key == ".") && player.paused()) {
    // During playback the condition fails, so an unshifted comma or period falls through and is
    // returned as not taken.
    player.frame_step(key == ".");
  } else {
    return false;
  }
  return true;
}

}  // namespace

bool on_player_key(PlayerBindings& player, PlayerKeysHost& host, std::string_view key, bool shift, bool held,
                   double seek_step) {
  if (!player.player()) return false;
  return take_key(player, host, key, shift, held, seek_step);
}

void on_player_space_release(PlayerBindings& player) {
  if (!player.player()) return;
  if (!player.end_hold_speed()) player.player()->toggle_pause();
}

void MinimizeWatcher::on_window_state(PlayerBindings& player, bool minimized, const Conditions& conditions) {
  if (minimized == m_minimized) return;
  // Recorded before the early returns below, so the later restore still counts as a change even
  // when nothing was paused.
  m_minimized = minimized;
  if (minimized) {
    if (conditions.background_play || conditions.pip_open) return;
    // A player that is already paused leaves m_paused_by_minimize false, so restoring the window
    // does not start it.
    if (!player.has_video() || player.player()->paused()) return;
    player.pause_and_save();
    m_paused_by_minimize = true;
  } else if (m_paused_by_minimize) {
    m_paused_by_minimize = false;
    player.resume();
  }
}

}  // namespace kelvarin::ui
