#pragma once
// The holder of the current settings: an immutable snapshot behind a reader-writer lock, and one update
// lock that serialises whole updates (copy, change, write file, write row, publish).
//
// The program's holder is loaded at start-up by the composition root (app/AppServices.h) from the
// data folder's settings.json and the store's key/value row, and installed as the process's holder.
// Tests make their own holder over a TempDir and a real Store, and install it for a scope with
// ScopedSettingsHolder.
//
// Thread safety: all members may be called from any thread. Readers hold the read side only while
// taking a reference. Lock order in update(): update lock, read side, the row store's own lock (inside
// write_settings_row), write side. A change must not call update() on the same holder.

#include "core/Installed.h"
#include "core/Observers.h"
#include "core/Result.h"
#include "settings/AppLanguage.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin {

// The record (settings/Settings.h): the holder only passes it on, so code that holds or updates
// settings without reading a field does not depend on the record's fields.
struct Settings;
class SettingsRowStore;

// What an update changed: the snapshot it published and the keys whose values differ from the
// snapshot before it (declaration order; never empty).
struct SettingsChange {
  std::shared_ptr<const Settings> settings;
  std::vector<std::string_view> fields;

  bool changed(std::string_view field) const;
};

class SettingsHolder {
 public:
  // Where updates are saved: either may be absent (a holder for tests that persists nothing).
  struct Storage {
    std::optional<std::filesystem::path> file;
    std::shared_ptr<SettingsRowStore> row;
  };

  // Starts from the defaults and persists nothing.
  SettingsHolder();

  // Starts from the given record as it is (no corrections).
  explicit SettingsHolder(Settings initial, Storage storage = {});

  // Loads from the storage (file, then row, then defaults) and applies the first-load corrections.
  static std::unique_ptr<SettingsHolder> load(Storage storage);

  SettingsHolder(const SettingsHolder&) = delete;
  SettingsHolder& operator=(const SettingsHolder&) = delete;

  // The current snapshot.
  std::shared_ptr<const Settings> current() const;

  // The interface language, read under the read side without touching the snapshot's count.
  AppLanguage language() const;

  // Copies the snapshot, applies the change, writes the file and the row, publishes, then tells the
  // observers when a value changed. The change takes effect in memory even when a copy cannot be
  // written; the outcome is the file's error, else the row's.
  Status update(const std::function<void(Settings&)>& change);

  // Calls `observer` after every update that changed a value, on the updating thread, once the
  // update is published and its locks released (an observer may read or update the settings). Two
  // updates on different threads may reach it in either order; each change names its snapshot.
  Observers<SettingsChange>::Subscription observe(Observers<SettingsChange>::Callback observer);

  // Calls `observer` with the outcome of every update's save, a success too (what update()
  // returns), on the updating thread once the update is published: for telling the user that a
  // change lives in memory only and is gone at the next start.
  Observers<Status>::Subscription observe_saves(Observers<Status>::Callback observer);

 private:
  Storage m_storage;
  mutable std::shared_mutex m_snapshot_lock;
  std::shared_ptr<const Settings> m_snapshot;
  std::mutex m_update_lock;
  Observers<SettingsChange> m_observers;
  Observers<Status> m_save_observers;
};

// The holder that current_settings() and update_settings() use: the installed one. Without one the
// process ends with a line on the error stream (a fault of the program: the root installs its
// holder before anything reads it).
SettingsHolder& settings_holder();

// The interface language of the installed holder's snapshot, without taking a reference to it;
// English, the language the texts are written in, while no holder is installed.
AppLanguage current_language();

// The current snapshot of the installed holder. Never waits for file or database work.
std::shared_ptr<const Settings> current_settings();

// A fresh snapshot of the defaults (default_settings()), for code that holds a snapshot before any
// is published and does not read its fields itself.
std::shared_ptr<const Settings> default_settings_snapshot();

// The proxy setting of the installed holder when it holds anything besides white space (returned as
// stored, untrimmed).
std::optional<std::string> configured_proxy();

// Applies one change to `settings`, logging a copy that could not be saved (the change holds in
// memory): for callers that cannot act on the failure. Changes write the fields they mean directly:
//
//   update_settings(ui.settings(), [](Settings& s) { s.theater_mode = !s.theater_mode; });
void update_settings(SettingsHolder& settings, const std::function<void(Settings&)>& change);

// Applies one change to the installed holder's settings, as update_settings(settings_holder(), change).
void update_settings(const std::function<void(Settings&)>& change);

// Makes `holder` the process's holder for this object's lifetime (the root; tests). Not nestable
// across threads: install from the owning thread before starting workers.
using ScopedSettingsHolder = ScopedInstall<SettingsHolder>;

// A holder that persists nothing, installed for its lifetime: for tests that only need some settings.
class ScopedSettings {
 public:
  ScopedSettings();  // the defaults
  explicit ScopedSettings(Settings settings);
  SettingsHolder& holder() { return m_holder; }

 private:
  SettingsHolder m_holder;
  ScopedSettingsHolder m_scope;
};

}  // namespace kelvarin
