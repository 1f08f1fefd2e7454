/*
 * Copies the player's share of a settings record into a PlaybackSettings and carries the player's
 * few changes back. Reads go from the holder's snapshot through playback_settings_of; writes go
 * through apply_change inside one update_settings call. The port keeps the two directions as
 * separate functions, so a caller can supply its own pair without a holder.
 */
#include "player/controller/PlaybackSettings.h"

#include "settings/Settings.h"
#include "settings/SettingsHolder.h"

#include <utility>

namespace kelvarin {

namespace {

// A field added to PlaybackSettings must be copied here too: left out, it still compiles and stays
// off, zero or empty. The SponsorBlock server is the one value worked out rather than copied.
PlaybackSettings playback_settings_of(const Settings& s) {
  PlaybackSettings p;
  p.hwdec = s.hwdec;
  p.volume = s.volume;
  p.proxy = s.proxy;
  p.caption_size = s.caption_size;
  p.caption_background = s.caption_background;
  p.caption_font = s.caption_font;
  p.caption_color = s.caption_color;
  p.caption_opacity = s.caption_opacity;
  p.caption_bg_color = s.caption_bg_color;
  p.caption_bg_opacity = s.caption_bg_opacity;
  p.caption_edge = s.caption_edge;
  p.default_quality = s.default_quality;
  p.default_speed = s.default_speed;
  p.remember_speed_per_channel = s.remember_speed_per_channel;
  p.remember_quality = s.remember_quality;
  p.resume_playback = s.resume_playback;
  p.audio_only = s.audio_only;
  p.loop_video = s.loop_video;
  p.captions_enabled = s.captions_enabled;
  p.captions_lang = s.captions_lang;
  p.annotations = s.annotations;
  p.ambient_mode = s.ambient_mode;
  p.shorts_in_player = s.shorts_in_player;
  p.history_enabled = s.history_enabled;
  p.hover_preview = s.hover_preview;
  p.codec_pref = s.codec_pref;
  p.enhanced_bitrate = s.enhanced_bitrate;
  p.original_audio = s.original_audio;
  p.language = s.language;
  p.sponsorblock = s.sponsorblock;
  p.sponsorblock_server = sponsorblock_server_of(s);
  p.sb_actions = s.sb_actions;
  p.sb_min_duration = s.sb_min_duration;
  p.sb_notify = s.sb_notify;
  p.sb_user_id = s.sb_user_id;
  p.jump_ahead = s.jump_ahead;
  p.hide_chapters = s.hide_chapters;
  p.show_heatmap = s.show_heatmap;
  p.show_storyboard = s.show_storyboard;
  p.controls_shade = s.controls_shade;
  p.controls_hide_ms = s.controls_hide_ms;
  p.double_click_fullscreen = s.double_click_fullscreen;
  p.seek_step = s.seek_step;
  return p;
}

// Values that are not set leave the record as it is. The theater switch is turned over against the
// record being updated, not against a snapshot the caller read earlier.
void apply_change(Settings& s, const PlaybackChange& c) {
  if (c.volume) s.volume = *c.volume;
  if (c.default_quality) s.default_quality = *c.default_quality;
  if (c.captions_enabled) s.captions_enabled = *c.captions_enabled;
  if (c.captions_lang) s.captions_lang = *c.captions_lang;
  if (c.audio_only) s.audio_only = *c.audio_only;
  if (c.ambient_mode) s.ambient_mode = *c.ambient_mode;
  if (c.annotations) s.annotations = *c.annotations;
  if (c.toggle_theater_mode) s.theater_mode = !s.theater_mode;
}

}  // namespace

PlaybackSettings default_playback_settings() { return playback_settings_of(default_settings()); }

PlaybackSettingsPort::PlaybackSettingsPort(SettingsHolder* holder) {
  // A null holder leaves both functions empty, and the port then tests false.
  if (!holder) return;
  m_read = SnapshotReader<PlaybackSettings>::over([holder] { return holder->current(); }, playback_settings_of);
  // The inner lambda borrows the change by reference, so it counts on update_settings running it
  // before returning.
  m_write = [holder](const PlaybackChange& change) {
    update_settings(*holder, [&change](Settings& s) { apply_change(s, change); });
  };
}

PlaybackSettingsPort::PlaybackSettingsPort(Read read, Write write)
    : m_read(std::move(read)), m_write(std::move(write)) {}

std::shared_ptr<const PlaybackSettings> PlaybackSettingsPort::current() const {
  return m_read.read("player", "kelvarin: the player was handed no settings");
}

// Without a write function the change is dropped silently, unlike a read, which ends the process.
void PlaybackSettingsPort::write(const PlaybackChange& change) const {
  if (m_write) m_write(change);
}

}  // namespace kelvarin
