/*
 * Keeps the current settings as a shared pointer to a constant record and replaces that pointer on
 * each update, so a reader's record stays unchanged while newer ones are published. An update
 * copies the record, runs the caller's change on the copy, saves it, swaps the pointer and then
 * notifies observers. The free functions below do the same work through the installed holder.
 */
#include "settings/SettingsHolder.h"

#include "core/Log.h"
#include "core/Text.h"
#include "settings/Settings.h"

#include "settings/SettingsJson.h"

#include <algorithm>
#include <cstdlib>

namespace kelvarin {

// ---------------------------------------------------------------------------------------------
// The holder

SettingsHolder::SettingsHolder() : SettingsHolder(default_settings()) {}

SettingsHolder::SettingsHolder(Settings initial, Storage storage)
    : m_storage(std::move(storage)), m_snapshot(std::make_shared<const Settings>(std::move(initial))) {}

std::unique_ptr<SettingsHolder> SettingsHolder::load(Storage storage) {
  Settings loaded = storage.file || storage.row
                        ? load_settings(storage.file.value_or(std::filesystem::path()), storage.row.get())
                        : default_settings();
  // The corrections touch only the record in memory; nothing is saved here, so they reach the
  // storage with the next update.
  apply_first_load_corrections(loaded);
  return std::make_unique<SettingsHolder>(std::move(loaded), std::move(storage));
}

std::shared_ptr<const Settings> SettingsHolder::current() const {
  std::shared_lock lock(m_snapshot_lock);
  return m_snapshot;
}

AppLanguage SettingsHolder::language() const {
  std::shared_lock lock(m_snapshot_lock);
  // The field must be read while the lock is held: no reference is taken, so a concurrent update
  // could otherwise free the record.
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
    // The copy is taken under the update lock so that no change is lost: two threads each adding 5
    // to a volume of 80 end at 90, not 85. If the change throws, only this copy is affected.
    Settings next = clone_settings(*current());
    change(next);
    // Both copies are written before the new snapshot is visible; a failed write still lets the
    // change take effect in memory.
    Status file = m_storage.file ? write_settings_file(next, *m_storage.file) : ok_status();
    Status row = m_storage.row ? save_settings_to_db(next, *m_storage.row) : ok_status();
    // The row is written even when the file failed, but its error is then dropped in favour of the
    // file's.
    saved = !file ? std::move(file) : std::move(row);
    auto published = std::make_shared<const Settings>(std::move(next));
    {
      std::unique_lock lock(m_snapshot_lock);
      old = std::exchange(m_snapshot, published);
    }
    // The update lock is still held, so old is the very record that next was copied from. Setting
    // loop_video to the value it already has gives an empty list: change observers are skipped,
    // save observers still run.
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

ScopedSettings::ScopedSettings() : ScopedSettings(default_settings()) {}

// The holder is declared before the scope, so it is built first and outlives the installation.
ScopedSettings::ScopedSettings(Settings settings) : m_holder(std::move(settings)), m_scope(m_holder) {}

SettingsHolder& settings_holder() {
  SettingsHolder* h = installed<SettingsHolder>();
  if (!h) {
    log_error("settings", "kelvarin: no settings holder is installed");
    std::exit(1);
  }
  return *h;
}

// ---------------------------------------------------------------------------------------------
// Readers

std::shared_ptr<const Settings> current_settings() { return settings_holder().current(); }

std::shared_ptr<const Settings> default_settings_snapshot() {
  return std::make_shared<const Settings>(default_settings());
}

AppLanguage current_language() {
  const SettingsHolder* h = installed<SettingsHolder>();
  return h ? h->language() : AppLanguage::En;
}

std::optional<std::string> configured_proxy() {
  // The string is copied because the snapshot reference is a temporary that ends with this
  // statement.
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

void remove_blocked_keyword(std::vector<std::string>& keywords, std::string_view keyword) {
  // Removes duplicates too, matching case exactly. The keyword must not view an element of this
  // list, since erasing moves the strings.
  std::erase_if(keywords, [&](const std::string& k) { return k == keyword; });
}

void remove_blocked_channel(std::vector<BlockedChannel>& channels, std::string_view channel_id) {
  std::erase_if(channels, [&](const BlockedChannel& c) { return c.channel_id == channel_id; });
}

}  // namespace kelvarin
