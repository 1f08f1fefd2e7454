#pragma once
// What the shell reads of the settings: the start page, the keys' seek step, where a Short's click
// goes, whether a minimised window keeps playing, and the sidebar's hidden entries. Made from a
// snapshot each time the shell reads it, by shell_settings_of (defined with the wiring in
// ui/startup/Wiring.cpp), so the shell's files need no field of the record.

#include <string>

namespace kelvarin {
struct Settings;
class SettingsHolder;
}  // namespace kelvarin

namespace kelvarin::ui {

// The member initialisers are the defaults' values.
struct ShellSettings {
  std::string start_page = "home";  // "home", "subscriptions" or "history"
  double seek_step = 5.0;           // seconds
  bool shorts_in_player = false;
  bool background_play = true;
  bool hide_shorts = false;
  bool hide_explore = false;

  bool operator==(const ShellSettings&) const = default;
};
ShellSettings shell_settings_of(const Settings& settings);

// The holder's current "download_dir" (the downloads' folder as the setting holds it).
std::string download_dir_setting(const SettingsHolder& settings);

}  // namespace kelvarin::ui
