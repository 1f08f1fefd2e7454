#pragma once
// What the watch page and its parts (the comments, the rating) read of the settings, made from the
// snapshot each time they read it by watch_settings_of (defined with the wiring in
// ui/startup/Wiring.cpp), so the page's files need no field of the record; and the page's one switch.

namespace kelvarin {
struct Settings;
class SettingsHolder;
}  // namespace kelvarin

namespace kelvarin::ui::watch {

// The member initialisers are the defaults' values.
struct WatchSettings {
  bool autoplay_next = true;
  bool exit_fullscreen_at_end = true;
  bool dearrow_titles = false;
  bool hide_view_counts = false;
  bool hide_chapters = false;
  bool hide_comments = false;
  bool ryd = true;  // the dislike counts are asked for

  bool operator==(const WatchSettings&) const = default;
};
WatchSettings watch_settings_of(const Settings& settings);

// Flips "autoplay_next" in one update (a copy that could not be saved is logged; the change holds).
void toggle_autoplay_next(SettingsHolder& settings);

}  // namespace kelvarin::ui::watch
