#pragma once
// The user's settings: one record of keys that every subsystem reads, its defaults and its JSON
// forms, plus the process-wide snapshot and the one update routine through which every change passes.
//
// A setting is declared in two places: its field with its default here, and its name in the field
// list of Settings.cpp (in the same order), from which the names, the JSON forms, the readers and
// the list of changed keys are all made. The settings page names the field in one row
// (`toggle(s, &Settings::loop_video)`).
//
// Readers take an immutable snapshot of the holder they were given (settings/SettingsHolder.h) and
// read a few fields; a change goes through update_settings() over that holder, which copies the
// snapshot, applies the change, writes settings.json and the key/value row "settings", and then
// publishes the copy.
//
// The program's composition root loads the settings at start-up and installs its holder; tests that
// read or change settings install a ScopedSettings or ScopedSettingsHolder (settings/SettingsHolder.h).
// A process that installed none reads the defaults and persists nothing.
//
// Thread safety: everything here may be called from any thread. A published Settings is never changed.
// Lock order of an update: the update lock, then briefly the snapshot lock, then the store's lock during
// the key/value write; nothing that holds the store's lock may change the settings.

#include "core/Result.h"
#include "settings/AppLanguage.h"
#include "settings/SettingsValues.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin {

// The record. Field order is the declaration order of the stored forms: the JSON writers emit the keys
// in this order and the positional form reads values in this order. Colours are 0xRRGGBB.
struct Settings {
  std::string theme = "dark";                  // "dark", "light" or "system"; anything else counts as dark
  AppLanguage app_language = AppLanguage::En;  // interface language
  uint32_t accent = 0xFF0033;                  // accent colour
  std::string start_page = "home";             // "home", "subscriptions" or "history"; else Home
  uint32_t grid_columns = 0;                   // 0 = automatic
  std::string region = "US";                   // content region, two upper-case letters
  std::string language = "en";                 // language of titles, dates and the site's own text
  std::string stream_backend = "auto";         // "auto", "visionos", "android_vr", "ytdlp" ("innertube" = "visionos")
  std::string display_server = "auto";
  std::string ytdlp_path;  // empty = find it automatically
  std::string proxy;       // proxy URL; empty = none; see configured_proxy()
  bool theater_mode = false;
  uint32_t default_quality = 1080;  // largest video height to start at
  std::string codec_pref = "vp9";   // "vp9", "av1" or "h264"
  double default_speed = 1.0;
  bool remember_speed_per_channel = true;
  bool autoplay_next = true;
  bool resume_playback = true;
  double volume = 80.0;  // percent
  bool hwdec = true;
  bool audio_only = false;
  bool captions_enabled = false;
  std::string captions_lang = "en";  // "original" or a language code
  bool loop_video = false;
  double seek_step = 5.0;  // seconds
  bool sponsorblock = true;
  std::string sponsorblock_server;  // base address without trailing slash; see default_settings()
  SbActionMap sb_actions;           // see default_settings()
  double sb_min_duration = 0.0;     // seconds
  bool sb_notify = true;
  bool dearrow_titles = false;
  bool dearrow_thumbnails = false;
  bool ryd = true;
  bool hide_shorts = false;
  bool hide_live = false;
  bool hide_upcoming = false;
  bool hide_comments = false;
  bool hide_related = false;
  bool hide_watched_in_feed = false;
  bool hide_view_counts = false;
  bool hide_description = false;
  bool hide_channel_avatars = false;
  bool hide_chapters = false;
  bool hide_explore = false;
  std::vector<std::string> blocked_keywords;
  std::vector<BlockedChannel> blocked_channels;
  bool history_enabled = true;
  bool search_history_enabled = true;
  bool check_updates = true;
  std::string feed_source = "full";  // "full" or "rss"
  bool feed_include_shorts = false;
  bool feed_include_live = true;
  std::string download_dir;  // see default_settings()
  bool download_dir_chosen = false;
  std::string download_format = "1080";  // "1080", "best", "720", "480" or "audio"
  std::string external_player;           // empty = automatic
  float ui_scale = 1.0f;
  std::string density = "default";  // "compact", "default" or "comfortable"
  float thumb_radius = 12.0f;       // pixels
  uint32_t caption_size = 40;
  bool caption_background = true;
  std::string caption_font = "sans";  // "sans", "serif", "mono" or "casual"
  uint32_t caption_color = 0xFFFFFF;
  uint32_t caption_opacity = 100;  // percent
  uint32_t caption_bg_color = 0x000000;
  uint32_t caption_bg_opacity = 75;             // percent
  std::string caption_edge = "outline-shadow";  // "outline-shadow", "outline", "shadow" or "none"
  uint64_t controls_hide_ms = 2500;
  bool show_storyboard = true;
  std::string sb_user_id;  // private SponsorBlock user id; empty = none. A secret.
  bool show_heatmap = true;
  bool jump_ahead = true;
  bool enhanced_bitrate = false;
  bool ipv4_only = true;
  bool background_play = true;
  bool ambient_mode = true;
  bool shorts_in_player = false;
  bool shorts_autoadvance = false;
  bool shorts_yt_layout = false;
  bool shorts_edge_nav = true;
  bool shorts_show_subscribe = true;
  bool shorts_show_dislike = true;
  bool remember_quality = false;
  bool exit_fullscreen_at_end = true;
  std::string controls_shade = "default";  // "light", "default" or "strong"
  bool double_click_fullscreen = true;
  bool original_audio = true;
  bool hover_preview = true;
  bool annotations = true;
  bool always_scrollbars = false;

  bool operator==(const Settings&) const = default;
};

// ---------------------------------------------------------------------------------------------
// Whole records

// The defaults: the member initialisers above, plus sb_actions from kSponsorBlockCategories, the public
// SponsorBlock server, and download_dir = the user's Downloads folder joined with "Kelvarin" (empty
// when that folder cannot be found). The server is the public one whatever endpoints() holds: hosts
// replaced for a process (KELVARIN_ENDPOINTS, tests) must never reach the saved settings.
Settings default_settings();

// The SponsorBlock server that requests go to: the user's own, or for the public one the process's
// SponsorBlock host (endpoints(), which KELVARIN_ENDPOINTS and tests replace).
std::string sponsorblock_server_of(const Settings& s);

// A deep copy (Settings is a value type; this names the operation the update routine uses).
inline Settings clone_settings(const Settings& s) { return s; }

// The position (from 1) of the key with exactly this name, or none (case-sensitive, no trimming).
std::optional<size_t> settings_field_index(std::string_view name);

// The key names in declaration order.
std::span<const std::string_view> settings_field_names();

// The names of the keys whose values differ between the two records, in declaration order.
std::vector<std::string_view> changed_settings_fields(const Settings& before, const Settings& after);

// ---------------------------------------------------------------------------------------------
// JSON forms (writers never fail; floats print in their own shortest form, whole values with ".0",
// a float that is not finite as null)

// The compact text of the key/value row: no spaces, no line breaks.
std::string settings_to_compact_json(const Settings& s);

// The text of settings.json: two-space indentation, no newline after the closing brace.
std::string settings_to_pretty_json(const Settings& s);

}  // namespace kelvarin
