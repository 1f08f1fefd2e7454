/*
 * Stores single values into the Settings object passed in, which is the whole effect of each
 * setter: none saves, notifies or touches a second field. Nearly all are one assignment, with text
 * taken by value and moved into place. Two differ: the minimum segment duration goes through
 * parse_min_duration first, and the SponsorBlock action replaces one entry of a map. Since the
 * setters share no state beyond the object they are given, several can run in one update, in
 * whatever order, as long as they set different fields.
 */
#include "ui/pages/settings/SettingsSetters.h"

#include <charconv>
#include <cmath>

namespace kelvarin::ui::prefs {

// Works on a view that can drop a leading plus, lets from_chars read the number, then accepts it
// only if the whole text was used and the result is finite. Each failure gives 0, so a caller
// cannot tell unreadable text from a typed "0".
double parse_min_duration(std::string_view text) {
  // from_chars reads the C locale's form whatever the process's locale; it takes no "+" itself.
  std::string_view digits = text;
  // Removes one plus at most: "+3" is read as "3", while "++3" leaves "+3", which from_chars
  // refuses. `text` itself stays unchanged for the sign test on the next line.
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  // The empty test has to come first, because front() needs at least one character; it catches
  // both "" and a lone "+". A plain "-1" passes, since its `text` starts with a minus, and is
  // raised to 0 at the end.
  if (digits.empty() || (digits.front() == '-' && text.front() == '+')) return 0;  // "+-1"
  double value = 0;
  const char* end = digits.data() + digits.size();
  // The general format takes both plain and exponent forms, so "2e1" gives 20. Leading spaces are
  // not skipped: " 5" is an error.
  auto [ptr, error] = std::from_chars(digits.data(), end, value, std::chars_format::general);
  // Each test catches something different. The error code covers text without a number and values
  // out of range, such as "1e999". The pointer test covers leftovers: "1,5" reads 1 and stops at
  // the comma. The last covers "inf" and "nan", which from_chars accepts; NaN must be stopped
  // here, because `value <= 0` is false for it and the next line would return it.
  if (error != std::errc() || ptr != end || !std::isfinite(value)) return 0;
  return value <= 0 ? 0 : value;  // -0 too
}

void settings_set_app_language(Settings& s, AppLanguage value) { s.app_language = value; }
// Taking the text by value lets a control keep its own copy and run the setter again: a kept
// string is copied once into the parameter and then moved, and a temporary is not copied at all.
void settings_set_theme(Settings& s, std::string value) { s.theme = std::move(value); }
void settings_set_accent(Settings& s, uint32_t value) { s.accent = value; }
void settings_set_start_page(Settings& s, std::string value) { s.start_page = std::move(value); }
void settings_set_ui_scale(Settings& s, float value) { s.ui_scale = value; }
void settings_set_always_scrollbars(Settings& s, bool value) { s.always_scrollbars = value; }
void settings_set_density(Settings& s, std::string value) { s.density = std::move(value); }
void settings_set_thumb_radius(Settings& s, float value) { s.thumb_radius = value; }
void settings_set_grid_columns(Settings& s, uint32_t value) { s.grid_columns = value; }
void settings_set_hover_preview(Settings& s, bool value) { s.hover_preview = value; }
void settings_set_region(Settings& s, std::string value) { s.region = std::move(value); }
void settings_set_language(Settings& s, std::string value) { s.language = std::move(value); }
void settings_set_theater_mode(Settings& s, bool value) { s.theater_mode = value; }
void settings_set_default_quality(Settings& s, uint32_t value) { s.default_quality = value; }
void settings_set_codec_pref(Settings& s, std::string value) { s.codec_pref = std::move(value); }
void settings_set_default_speed(Settings& s, double value) { s.default_speed = value; }
void settings_set_remember_speed_per_channel(Settings& s, bool value) { s.remember_speed_per_channel = value; }
void settings_set_autoplay_next(Settings& s, bool value) { s.autoplay_next = value; }
void settings_set_resume_playback(Settings& s, bool value) { s.resume_playback = value; }
void settings_set_loop_video(Settings& s, bool value) { s.loop_video = value; }
void settings_set_audio_only(Settings& s, bool value) { s.audio_only = value; }
void settings_set_hwdec(Settings& s, bool value) { s.hwdec = value; }
void settings_set_captions_enabled(Settings& s, bool value) { s.captions_enabled = value; }
void settings_set_captions_lang(Settings& s, std::string value) { s.captions_lang = std::move(value); }
void settings_set_caption_size(Settings& s, uint32_t value) { s.caption_size = value; }
void settings_set_caption_font(Settings& s, std::string value) { s.caption_font = std::move(value); }
void settings_set_caption_color(Settings& s, uint32_t value) { s.caption_color = value; }
void settings_set_caption_opacity(Settings& s, uint32_t value) { s.caption_opacity = value; }
// Changes the flag alone. The background colour, its opacity and the character edge keep their
// values, although the Player section shows only those that fit the flag.
void settings_set_caption_background(Settings& s, bool value) { s.caption_background = value; }
void settings_set_caption_bg_color(Settings& s, uint32_t value) { s.caption_bg_color = value; }
void settings_set_caption_bg_opacity(Settings& s, uint32_t value) { s.caption_bg_opacity = value; }
void settings_set_caption_edge(Settings& s, std::string value) { s.caption_edge = std::move(value); }
void settings_set_controls_hide_ms(Settings& s, uint64_t value) { s.controls_hide_ms = value; }
void settings_set_show_storyboard(Settings& s, bool value) { s.show_storyboard = value; }
void settings_set_seek_step(Settings& s, double value) { s.seek_step = value; }
// An empty text is a real choice, not a missing one: the Player section describes it as using an
// installed or default player.
void settings_set_external_player(Settings& s, std::string value) { s.external_player = std::move(value); }
void settings_set_shorts_autoadvance(Settings& s, bool value) { s.shorts_autoadvance = value; }
void settings_set_shorts_in_player(Settings& s, bool value) { s.shorts_in_player = value; }
void settings_set_shorts_yt_layout(Settings& s, bool value) { s.shorts_yt_layout = value; }
void settings_set_shorts_edge_nav(Settings& s, bool value) { s.shorts_edge_nav = value; }
void settings_set_shorts_show_subscribe(Settings& s, bool value) { s.shorts_show_subscribe = value; }
void settings_set_shorts_show_dislike(Settings& s, bool value) { s.shorts_show_dislike = value; }
// Sets the flag only; `default_quality` keeps its value until its own setter runs.
void settings_set_remember_quality(Settings& s, bool value) { s.remember_quality = value; }
void settings_set_double_click_fullscreen(Settings& s, bool value) { s.double_click_fullscreen = value; }
void settings_set_exit_fullscreen_at_end(Settings& s, bool value) { s.exit_fullscreen_at_end = value; }
void settings_set_controls_shade(Settings& s, std::string value) { s.controls_shade = std::move(value); }
void settings_set_sponsorblock(Settings& s, bool value) { s.sponsorblock = value; }
void settings_set_sb_notify(Settings& s, bool value) { s.sb_notify = value; }
void settings_set_dearrow_titles(Settings& s, bool value) { s.dearrow_titles = value; }
void settings_set_dearrow_thumbnails(Settings& s, bool value) { s.dearrow_thumbnails = value; }
void settings_set_ryd(Settings& s, bool value) { s.ryd = value; }
void settings_set_sponsorblock_server(Settings& s, std::string value) { s.sponsorblock_server = std::move(value); }
void settings_set_sb_user_id(Settings& s, std::string value) { s.sb_user_id = std::move(value); }
// Text that cannot be read replaces the stored duration with 0 instead of keeping the old one:
// typing "abc" over 1.5 leaves 0.
void settings_set_sb_min_duration(Settings& s, std::string value) { s.sb_min_duration = parse_min_duration(value); }
void settings_set_sb_actions(Settings& s, std::string category, std::string action) {
  // Adds the category when it is absent and overwrites its action when present; a plain insert
  // would leave an existing action as it was. Neither text is checked, so an unknown category
  // becomes a new entry.
  s.sb_actions.insert_or_assign(std::move(category), std::move(action));
}
void settings_set_hide_shorts(Settings& s, bool value) { s.hide_shorts = value; }
void settings_set_hide_live(Settings& s, bool value) { s.hide_live = value; }
void settings_set_hide_upcoming(Settings& s, bool value) { s.hide_upcoming = value; }
void settings_set_hide_comments(Settings& s, bool value) { s.hide_comments = value; }
void settings_set_hide_related(Settings& s, bool value) { s.hide_related = value; }
void settings_set_hide_description(Settings& s, bool value) { s.hide_description = value; }
void settings_set_hide_view_counts(Settings& s, bool value) { s.hide_view_counts = value; }
void settings_set_hide_channel_avatars(Settings& s, bool value) { s.hide_channel_avatars = value; }
void settings_set_hide_chapters(Settings& s, bool value) { s.hide_chapters = value; }
void settings_set_hide_explore(Settings& s, bool value) { s.hide_explore = value; }
void settings_set_hide_watched_in_feed(Settings& s, bool value) { s.hide_watched_in_feed = value; }
void settings_set_feed_source(Settings& s, std::string value) { s.feed_source = std::move(value); }
// Separate from `hide_shorts`: neither setter changes the other's flag.
void settings_set_feed_include_shorts(Settings& s, bool value) { s.feed_include_shorts = value; }
void settings_set_feed_include_live(Settings& s, bool value) { s.feed_include_live = value; }
// Turning this off removes nothing already recorded; clearing the watch history is an action of
// its own.
void settings_set_history_enabled(Settings& s, bool value) { s.history_enabled = value; }
void settings_set_search_history_enabled(Settings& s, bool value) { s.search_history_enabled = value; }
// Only the field changes here. Code that switches the backend from somewhere other than the page
// has to see to the resolved-stream cache itself.
void settings_set_stream_backend(Settings& s, std::string value) { s.stream_backend = std::move(value); }
void settings_set_ipv4_only(Settings& s, bool value) { s.ipv4_only = value; }
void settings_set_ytdlp_path(Settings& s, std::string value) { s.ytdlp_path = std::move(value); }
void settings_set_proxy(Settings& s, std::string value) { s.proxy = std::move(value); }
void settings_set_download_format(Settings& s, std::string value) { s.download_format = std::move(value); }
void settings_set_download_dir(Settings& s, std::string value) { s.download_dir = std::move(value); }
void settings_set_background_play(Settings& s, bool value) { s.background_play = value; }
void settings_set_show_heatmap(Settings& s, bool value) { s.show_heatmap = value; }
void settings_set_jump_ahead(Settings& s, bool value) { s.jump_ahead = value; }
void settings_set_enhanced_bitrate(Settings& s, bool value) { s.enhanced_bitrate = value; }
void settings_set_ambient_mode(Settings& s, bool value) { s.ambient_mode = value; }
void settings_set_annotations(Settings& s, bool value) { s.annotations = value; }
void settings_set_original_audio(Settings& s, bool value) { s.original_audio = value; }
// Stores the preference and starts no check; the manual check is the action of the same name in
// SectionActions.
void settings_set_check_updates(Settings& s, bool value) { s.check_updates = value; }

}  // namespace kelvarin::ui::prefs
