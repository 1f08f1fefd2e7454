#include "settings/SettingsHolder.h"

#include "core/Log.h"
#include "core/Text.h"
#include "platform/Platform.h"
#include "settings/Setters.h"

#include "settings/SettingsJson.h"

#include <algorithm>
#include <cmath>

namespace kelvarin {

namespace {

// The holder of a process that installed none: the defaults, persisting nothing. Never destroyed:
// readers on detached threads may outlive main().
SettingsHolder& fallback_holder() {
  static SettingsHolder* holder = new SettingsHolder(default_settings());
  return *holder;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The holder

SettingsHolder::SettingsHolder(Settings initial, Storage storage)
    : m_storage(std::move(storage)), m_snapshot(std::make_shared<const Settings>(std::move(initial))) {}

std::unique_ptr<SettingsHolder> SettingsHolder::load(Storage storage) {
  Settings loaded = storage.file || storage.row
                        ? load_settings(storage.file.value_or(std::filesystem::path()), storage.row.get())
                        : default_settings();
  apply_first_load_corrections(loaded);
  return std::make_unique<SettingsHolder>(std::move(loaded), std::move(storage));
}

std::shared_ptr<const Settings> SettingsHolder::current() const {
  std::shared_lock lock(m_snapshot_lock);
  return m_snapshot;
}

AppLanguage SettingsHolder::language() const {
  std::shared_lock lock(m_snapshot_lock);
  return m_snapshot->app_language;
}

bool SettingsChange::changed(std::string_view field) const {
  return std::find(fields.begin(), fields.end(), field) != fields.end();
}

Status SettingsHolder::update(const std::function<void(Settings&)>& change) {
  Status saved;
  SettingsChange notice;
  std::shared_ptr<const Settings> old;
  {
    std::lock_guard update_lock(m_update_lock);
    Settings next = clone_settings(*current());
    change(next);
    // Both copies are written before the new snapshot is visible; a failed write still lets the
    // change take effect in memory.
    Status file = m_storage.file ? write_settings_file(next, *m_storage.file) : ok_status();
    Status row = m_storage.row ? save_settings_to_db(next, *m_storage.row) : ok_status();
    saved = !file ? std::move(file) : std::move(row);
    auto published = std::make_shared<const Settings>(std::move(next));
    {
      std::unique_lock lock(m_snapshot_lock);
      old = std::exchange(m_snapshot, published);
    }
    notice.fields = changed_settings_fields(*old, *published);
    notice.settings = std::move(published);
  }
  // `old` is released outside the locks, in case this was its last reference.
  old.reset();
  if (!notice.fields.empty()) m_observers.notify(notice);
  m_save_observers.notify(saved);
  return saved;
}

Observers<SettingsChange>::Subscription SettingsHolder::observe(Observers<SettingsChange>::Callback observer) {
  return m_observers.subscribe(std::move(observer));
}

Observers<Status>::Subscription SettingsHolder::observe_saves(Observers<Status>::Callback observer) {
  return m_save_observers.subscribe(std::move(observer));
}

SettingsHolder& settings_holder() {
  if (SettingsHolder* h = installed<SettingsHolder>()) return *h;
  return fallback_holder();
}

// ---------------------------------------------------------------------------------------------
// Readers

std::shared_ptr<const Settings> current_settings() { return settings_holder().current(); }

AppLanguage current_language() { return settings_holder().language(); }

std::optional<std::string> configured_proxy() {
  std::string proxy = current_settings()->proxy;
  if (is_unicode_space_only(proxy)) return std::nullopt;
  return proxy;
}

// ---------------------------------------------------------------------------------------------
// Updates

void update_settings(SettingsHolder& settings, const std::function<void(Settings&)>& change) {
  // The callers cannot act on a copy that was not saved: it is logged once, the change holds in memory.
  if (Status saved = settings.update(change); !saved)
    write_log(LogLevel::Error, "settings", "kelvarin: save settings: {}", saved.error().to_string());
}

void update_settings(const std::function<void(Settings&)>& change) { update_settings(settings_holder(), change); }

void update_settings_with_byte(SettingsHolder& settings, const std::function<void(Settings&, uint8_t)>& setter,
                               uint8_t value) {
  update_settings(settings, [&](Settings& s) { setter(s, value); });
}
void update_settings_with_string(SettingsHolder& settings, const std::function<void(Settings&, std::string)>& setter,
                                 std::string value) {
  update_settings(settings, [&](Settings& s) { setter(s, std::move(value)); });
}
void update_settings_with_string_pair(SettingsHolder& settings,
                                      const std::function<void(Settings&, std::string, std::string)>& setter,
                                      std::string first, std::string second) {
  update_settings(settings, [&](Settings& s) { setter(s, std::move(first), std::move(second)); });
}
void update_settings_with_f64(SettingsHolder& settings, const std::function<void(Settings&, double)>& setter,
                              double value) {
  update_settings(settings, [&](Settings& s) { setter(s, value); });
}
void update_settings_with_u32(SettingsHolder& settings, const std::function<void(Settings&, uint32_t)>& setter,
                              uint32_t value) {
  update_settings(settings, [&](Settings& s) { setter(s, value); });
}
void update_settings_with_u64(SettingsHolder& settings, const std::function<void(Settings&, uint64_t)>& setter,
                              uint64_t value) {
  update_settings(settings, [&](Settings& s) { setter(s, value); });
}
void update_settings_with_negated_bool(SettingsHolder& settings, const std::function<void(Settings&, bool)>& setter,
                                       bool shown) {
  update_settings(settings, [&](Settings& s) { setter(s, !shown); });
}

void set_accent_color(SettingsHolder& settings, uint32_t rgb) {
  update_settings(settings, [&](Settings& s) { s.accent = rgb; });
}

void set_download_dir(SettingsHolder& settings, const std::filesystem::path& folder) {
  std::string text = platform::path_to_utf8(folder);
  update_settings(settings, [&](Settings& s) {
    s.download_dir = text;
    s.download_dir_chosen = true;
  });
}

void toggle_annotations_setting(SettingsHolder& settings, bool shown) {
  update_settings(settings, [&](Settings& s) { s.annotations = !shown; });
}
void toggle_ambient_mode_setting(SettingsHolder& settings, bool shown) {
  update_settings(settings, [&](Settings& s) { s.ambient_mode = !shown; });
}
void toggle_autoplay_next(SettingsHolder& settings) {
  update_settings(settings, [](Settings& s) { s.autoplay_next = !s.autoplay_next; });
}
void toggle_theater_mode(SettingsHolder& settings) {
  update_settings(settings, [](Settings& s) { s.theater_mode = !s.theater_mode; });
}
void toggle_hide_watched_in_feed(SettingsHolder& settings) {
  update_settings(settings, [](Settings& s) { s.hide_watched_in_feed = !s.hide_watched_in_feed; });
}
void toggle_history_enabled(SettingsHolder& settings) {
  update_settings(settings, [](Settings& s) { s.history_enabled = !s.history_enabled; });
}

void set_volume_setting(SettingsHolder& settings, double volume) {
  // fmin also turns a NaN into 100 rather than storing it.
  update_settings(settings, [&](Settings& s) { s.volume = std::fmin(volume, 100.0); });
}

void set_audio_only_setting(SettingsHolder& settings, bool on) {
  update_settings(settings, [&](Settings& s) { s.audio_only = on; });
}
void set_default_quality(SettingsHolder& settings, uint32_t height) {
  update_settings(settings, [&](Settings& s) { s.default_quality = height; });
}
void enable_captions_setting(SettingsHolder& settings) {
  update_settings(settings, [](Settings& s) { s.captions_enabled = true; });
}
void disable_captions_setting(SettingsHolder& settings) {
  update_settings(settings, [](Settings& s) { s.captions_enabled = false; });
}
void set_captions_language(SettingsHolder& settings, std::string code) {
  update_settings(settings, [&](Settings& s) {
    s.captions_enabled = true;
    s.captions_lang = std::move(code);
  });
}
void set_sb_user_id(SettingsHolder& settings, std::string id) {
  update_settings(settings, [&](Settings& s) { s.sb_user_id = std::move(id); });
}

void add_blocked_keyword(SettingsHolder& settings, std::string keyword) {
  update_settings(settings, [&](Settings& s) {
    if (std::find(s.blocked_keywords.begin(), s.blocked_keywords.end(), keyword) == s.blocked_keywords.end()) {
      s.blocked_keywords.push_back(std::move(keyword));
    }
  });
}

void unblock_keyword(SettingsHolder& settings, std::string_view keyword) {
  update_settings(settings, [&](Settings& s) { remove_blocked_keyword(s.blocked_keywords, keyword); });
}

void block_channel(SettingsHolder& settings, std::string channel_id, std::string channel_name) {
  update_settings(settings, [&](Settings& s) {
    s.blocked_channels.push_back(BlockedChannel{std::move(channel_id), std::move(channel_name)});
  });
}

void block_channel_if_absent(SettingsHolder& settings, std::string channel_id, std::string channel_name) {
  update_settings(settings, [&](Settings& s) {
    bool present = std::any_of(s.blocked_channels.begin(), s.blocked_channels.end(),
                               [&](const BlockedChannel& c) { return c.channel_id == channel_id; });
    if (!present) s.blocked_channels.push_back(BlockedChannel{std::move(channel_id), std::move(channel_name)});
  });
}

void unblock_channel(SettingsHolder& settings, std::string_view channel_id) {
  update_settings(settings, [&](Settings& s) { remove_blocked_channel(s.blocked_channels, channel_id); });
}

void replace_settings(SettingsHolder& settings, Settings replacement) {
  update_settings(settings, [&](Settings& s) { s = std::move(replacement); });
}

void remove_blocked_keyword(std::vector<std::string>& keywords, std::string_view keyword) {
  std::erase_if(keywords, [&](const std::string& k) { return k == keyword; });
}

void remove_blocked_channel(std::vector<BlockedChannel>& channels, std::string_view channel_id) {
  std::erase_if(channels, [&](const BlockedChannel& c) { return c.channel_id == channel_id; });
}

}  // namespace kelvarin
