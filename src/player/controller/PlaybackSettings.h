#pragma once
// What the Player, its engines, the hover preview and the player view read of the settings, and the
// few choices they write back (volume, quality, captions, the player menu's switches).
//
// A PlaybackSettingsPort is where they read and write: over a settings holder it reads the holder's
// current snapshot (so every update is seen at the next read) and makes the struct once per
// snapshot; tests build the struct and a port of their own.
//
// Thread safety: a PlaybackSettings is never changed once made. A port over a holder may be read
// and written from any thread; a port of functions is as safe as they are.

#include "core/SnapshotCache.h"
#include "settings/SettingsValues.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kelvarin {

class SettingsHolder;

// Made from a snapshot (default_playback_settings() for a fresh record's); a struct made here
// otherwise starts all off, zero and empty.
struct PlaybackSettings {
  // The engines
  bool hwdec{};
  double volume{};    // percent
  std::string proxy;  // as configured; the engines take it only when mpv_proxy_option says so
  // The caption look (colours 0xRRGGBB, opacities in percent)
  uint32_t caption_size{};
  bool caption_background{};
  std::string caption_font;
  uint32_t caption_color{};
  uint32_t caption_opacity{};
  uint32_t caption_bg_color{};
  uint32_t caption_bg_opacity{};
  std::string caption_edge;
  // Opening and playing
  uint32_t default_quality{};
  double default_speed{};
  bool remember_speed_per_channel{};
  bool remember_quality{};
  bool resume_playback{};
  bool audio_only{};
  bool loop_video{};
  bool captions_enabled{};
  std::string captions_lang;
  bool annotations{};
  bool ambient_mode{};
  bool shorts_in_player{};
  bool history_enabled{};  // whether watch time is reported
  bool hover_preview{};
  // The format choice
  std::string codec_pref;
  bool enhanced_bitrate{};
  bool original_audio{};
  std::string language;
  // SponsorBlock: the server requests go to (the user's own, or the process's SponsorBlock host
  // for the public one) and each category's action
  bool sponsorblock{};
  std::string sponsorblock_server;
  SbActionMap sb_actions;
  double sb_min_duration{};
  bool sb_notify{};
  std::string sb_user_id;
  // The player view
  bool jump_ahead{};
  bool hide_chapters{};
  bool show_heatmap{};
  bool show_storyboard{};
  std::string controls_shade;
  uint64_t controls_hide_ms{};
  bool double_click_fullscreen{};
  double seek_step{};

  bool operator==(const PlaybackSettings&) const = default;
};

// The program's defaults, as a fresh settings record has them.
PlaybackSettings default_playback_settings();

// A write-back: each value that is set replaces the setting, all in one update.
struct PlaybackChange {
  std::optional<double> volume;
  std::optional<uint32_t> default_quality;
  std::optional<bool> captions_enabled;
  std::optional<std::string> captions_lang;
  std::optional<bool> audio_only;
  std::optional<bool> ambient_mode;
  std::optional<bool> annotations;
  bool toggle_theater_mode = false;  // the theater switch turned over within the update

  bool operator==(const PlaybackChange&) const = default;
};

class PlaybackSettingsPort {
 public:
  using Read = SnapshotReader<PlaybackSettings>::Read;
  using Write = std::function<void(const PlaybackChange&)>;

  // No settings: reading ends the process with a line saying so.
  PlaybackSettingsPort() = default;
  // Over a holder (not owned; it outlives the port and its copies). Not explicit: services that
  // name the program's holder take it as it is.
  PlaybackSettingsPort(SettingsHolder* holder);  // NOLINT(google-explicit-constructor)
  PlaybackSettingsPort(Read read, Write write);

  explicit operator bool() const { return static_cast<bool>(m_read); }

  // The settings of the current snapshot; the same struct until the snapshot changes.
  std::shared_ptr<const PlaybackSettings> current() const;
  void write(const PlaybackChange& change) const;

 private:
  SnapshotReader<PlaybackSettings> m_read;
  Write m_write;
};

}  // namespace kelvarin
