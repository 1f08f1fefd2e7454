#pragma once
// The settings page's setters: each stores one value into one field of the settings copy that an
// update is building, and does nothing else (the stream backend's also empties the stream cache).
// Controls keep the setter of their field and run it through the settings holder's update:
//
//   ui.settings().update([v](Settings& s) { settings_set_theme(s, v); });
//
// Text setters store the text exactly as given (no case change, no trimming: the text inputs trim
// before they save). No setter checks its value, except that the minimum segment duration is read
// as a number.
//
// Thread safety: setters run inside an update, on the thread that updates.

#include "settings/Settings.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace kelvarin::ui::prefs {

// The minimum segment duration as typed: a decimal number with an optional sign, point and exponent
// ("1.5", "2e1", "+3"), read the same in every locale. Text that is not wholly such a number ("1,5",
// "abc", "") is 0; so are infinity and not-a-number, which the settings file could not keep, and a
// negative value is raised to 0.
double parse_min_duration(std::string_view text);

// General section.
void settings_set_app_language(Settings& s, AppLanguage value);
void settings_set_theme(Settings& s, std::string value);
// The accent swatches' colour 0xRRGGBB.
void settings_set_accent(Settings& s, uint32_t value);
void settings_set_start_page(Settings& s, std::string value);
void settings_set_ui_scale(Settings& s, float value);
void settings_set_always_scrollbars(Settings& s, bool value);
void settings_set_density(Settings& s, std::string value);
void settings_set_thumb_radius(Settings& s, float value);
void settings_set_grid_columns(Settings& s, uint32_t value);
void settings_set_hover_preview(Settings& s, bool value);
void settings_set_region(Settings& s, std::string value);
void settings_set_language(Settings& s, std::string value);

// Player section.
void settings_set_theater_mode(Settings& s, bool value);
void settings_set_default_quality(Settings& s, uint32_t value);
void settings_set_codec_pref(Settings& s, std::string value);
void settings_set_default_speed(Settings& s, double value);
void settings_set_remember_speed_per_channel(Settings& s, bool value);
void settings_set_autoplay_next(Settings& s, bool value);
void settings_set_resume_playback(Settings& s, bool value);
void settings_set_loop_video(Settings& s, bool value);
void settings_set_audio_only(Settings& s, bool value);
void settings_set_hwdec(Settings& s, bool value);
void settings_set_captions_enabled(Settings& s, bool value);
void settings_set_captions_lang(Settings& s, std::string value);
void settings_set_caption_size(Settings& s, uint32_t value);
void settings_set_caption_font(Settings& s, std::string value);
void settings_set_caption_color(Settings& s, uint32_t value);
void settings_set_caption_opacity(Settings& s, uint32_t value);
void settings_set_caption_background(Settings& s, bool value);
void settings_set_caption_bg_color(Settings& s, uint32_t value);
void settings_set_caption_bg_opacity(Settings& s, uint32_t value);
void settings_set_caption_edge(Settings& s, std::string value);
void settings_set_controls_hide_ms(Settings& s, uint64_t value);
void settings_set_show_storyboard(Settings& s, bool value);
void settings_set_seek_step(Settings& s, double value);
void settings_set_external_player(Settings& s, std::string value);

// Tweaks section.
void settings_set_shorts_autoadvance(Settings& s, bool value);
void settings_set_shorts_in_player(Settings& s, bool value);
void settings_set_shorts_yt_layout(Settings& s, bool value);
void settings_set_shorts_edge_nav(Settings& s, bool value);
void settings_set_shorts_show_subscribe(Settings& s, bool value);
void settings_set_shorts_show_dislike(Settings& s, bool value);
void settings_set_remember_quality(Settings& s, bool value);
void settings_set_double_click_fullscreen(Settings& s, bool value);
void settings_set_exit_fullscreen_at_end(Settings& s, bool value);
void settings_set_controls_shade(Settings& s, std::string value);

// SponsorBlock & DeArrow.
void settings_set_sponsorblock(Settings& s, bool value);
void settings_set_sb_notify(Settings& s, bool value);
void settings_set_dearrow_titles(Settings& s, bool value);
void settings_set_dearrow_thumbnails(Settings& s, bool value);
void settings_set_ryd(Settings& s, bool value);
void settings_set_sponsorblock_server(Settings& s, std::string value);
void settings_set_sb_user_id(Settings& s, std::string value);
// The text parsed by parse_min_duration.
void settings_set_sb_min_duration(Settings& s, std::string value);
// (category key, action): that category's action; the other categories keep theirs.
void settings_set_sb_actions(Settings& s, std::string category, std::string action);

// Content filters.
void settings_set_hide_shorts(Settings& s, bool value);
void settings_set_hide_live(Settings& s, bool value);
void settings_set_hide_upcoming(Settings& s, bool value);
void settings_set_hide_comments(Settings& s, bool value);
void settings_set_hide_related(Settings& s, bool value);
void settings_set_hide_description(Settings& s, bool value);
void settings_set_hide_view_counts(Settings& s, bool value);
void settings_set_hide_channel_avatars(Settings& s, bool value);
void settings_set_hide_chapters(Settings& s, bool value);
void settings_set_hide_explore(Settings& s, bool value);
void settings_set_hide_watched_in_feed(Settings& s, bool value);

// Subscriptions.
void settings_set_feed_source(Settings& s, std::string value);
void settings_set_feed_include_shorts(Settings& s, bool value);
void settings_set_feed_include_live(Settings& s, bool value);

// Privacy.
void settings_set_history_enabled(Settings& s, bool value);
void settings_set_search_history_enabled(Settings& s, bool value);

// Backend & network. The page empties the resolved-stream cache after a choice of the backend.
void settings_set_stream_backend(Settings& s, std::string value);
void settings_set_ipv4_only(Settings& s, bool value);
void settings_set_ytdlp_path(Settings& s, std::string value);
void settings_set_proxy(Settings& s, std::string value);

// Downloads.
void settings_set_download_format(Settings& s, std::string value);
// The folder as typed; download_dir_chosen keeps its value.
void settings_set_download_dir(Settings& s, std::string value);

// Premium features.
void settings_set_background_play(Settings& s, bool value);
void settings_set_show_heatmap(Settings& s, bool value);
void settings_set_jump_ahead(Settings& s, bool value);
void settings_set_enhanced_bitrate(Settings& s, bool value);
void settings_set_ambient_mode(Settings& s, bool value);
void settings_set_annotations(Settings& s, bool value);
void settings_set_original_audio(Settings& s, bool value);

// About.
void settings_set_check_updates(Settings& s, bool value);

}  // namespace kelvarin::ui::prefs
