#pragma once
// The named and generic setters of the settings: each is one update of the holder it is given, whose
// failure to save is logged (the change holds in memory). They live apart from the record, so adding
// one recompiles only the code that calls setters.
//
//   set_volume_setting(ui.settings(), 80);
//
// Thread safety: as SettingsHolder::update(): any thread, updates serialised.

#include "settings/Settings.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin {

class SettingsHolder;

// Applies one change to `settings`, logging a copy that could not be saved.
void update_settings(SettingsHolder& settings, const std::function<void(Settings&)>& change);

// Generic setters for the settings page: each applies `setter` with the value.
void update_settings_with_byte(SettingsHolder& settings, const std::function<void(Settings&, uint8_t)>& setter,
                               uint8_t value);
void update_settings_with_string(SettingsHolder& settings, const std::function<void(Settings&, std::string)>& setter,
                                 std::string value);
void update_settings_with_string_pair(SettingsHolder& settings,
                                      const std::function<void(Settings&, std::string, std::string)>& setter,
                                      std::string first, std::string second);
void update_settings_with_f64(SettingsHolder& settings, const std::function<void(Settings&, double)>& setter,
                              double value);
void update_settings_with_u32(SettingsHolder& settings, const std::function<void(Settings&, uint32_t)>& setter,
                              uint32_t value);
void update_settings_with_u64(SettingsHolder& settings, const std::function<void(Settings&, uint64_t)>& setter,
                              uint64_t value);
// Toggle rows pass the state shown; the setter gets its negation.
void update_settings_with_negated_bool(SettingsHolder& settings, const std::function<void(Settings&, bool)>& setter,
                                       bool shown);

// Named setters.
void set_accent_color(SettingsHolder& settings, uint32_t rgb);
void set_download_dir(SettingsHolder& settings, const std::filesystem::path& folder);  // also sets download_dir_chosen
void toggle_annotations_setting(SettingsHolder& settings, bool shown);                 // annotations = !shown
void toggle_ambient_mode_setting(SettingsHolder& settings, bool shown);                // ambient_mode = !shown
void toggle_autoplay_next(SettingsHolder& settings);
void toggle_theater_mode(SettingsHolder& settings);
void toggle_hide_watched_in_feed(SettingsHolder& settings);
void toggle_history_enabled(SettingsHolder& settings);
void set_volume_setting(SettingsHolder& settings, double volume);  // capped at 100, no lower bound
void set_audio_only_setting(SettingsHolder& settings, bool on);
void set_default_quality(SettingsHolder& settings, uint32_t height);  // stored as given
void enable_captions_setting(SettingsHolder& settings);
void disable_captions_setting(SettingsHolder& settings);
void set_captions_language(SettingsHolder& settings, std::string code);  // also turns captions on
void set_sb_user_id(SettingsHolder& settings, std::string id);
void add_blocked_keyword(SettingsHolder& settings, std::string keyword);   // unless an equal entry is present
void unblock_keyword(SettingsHolder& settings, std::string_view keyword);  // removes every equal entry
void block_channel(SettingsHolder& settings, std::string channel_id, std::string channel_name);
void block_channel_if_absent(SettingsHolder& settings, std::string channel_id, std::string channel_name);
void unblock_channel(SettingsHolder& settings, std::string_view channel_id);  // removes every entry with this id
void replace_settings(SettingsHolder& settings, Settings replacement);        // e.g. from an imported backup

// List helpers of the content-filter section: remove in place every entry equal to the text (byte for
// byte) / whose channel id equals it, keeping the order of the others.
void remove_blocked_keyword(std::vector<std::string>& keywords, std::string_view keyword);
void remove_blocked_channel(std::vector<BlockedChannel>& channels, std::string_view channel_id);

}  // namespace kelvarin
