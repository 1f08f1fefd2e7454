#pragma once
// The holder of the current settings: an immutable snapshot behind a reader-writer lock, and one update
// lock that serialises whole updates (copy, change, write file, write row, publish).
//
// The process has one holder, created on first use from the data folder's settings.json and the
// store's key/value row. Tests make their own holder over a TempDir and a real Store, and install it
// as the process-wide one for a scope with ScopedSettingsHolder.
//
// Thread safety: all members may be called from any thread. Readers hold the read side only while
// taking a reference. Lock order in update(): update lock, read side, the row store's own lock (inside
// write_settings_row), write side. A change must not call update() on the same holder.

#include "settings/Settings.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>

namespace kelvarin {

class SettingsRowStore;

class SettingsHolder {
 public:
  // Where updates are saved: either may be absent (a holder for tests that persists nothing).
  struct Storage {
    std::optional<std::filesystem::path> file;
    std::shared_ptr<SettingsRowStore> row;
  };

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

  // Copies the snapshot, applies the change, writes the file and the row (errors dropped), publishes.
  void update(const std::function<void(Settings&)>& change);

 private:
  Storage m_storage;
  mutable std::shared_mutex m_snapshot_lock;
  std::shared_ptr<const Settings> m_snapshot;
  std::mutex m_update_lock;
};

// The holder that current_settings(), update_settings() and the setters use: the installed override,
// else the process-wide one (created on first use; concurrent first callers wait for it).
SettingsHolder& settings_holder();

// Makes `holder` the process-wide holder for this object's lifetime (tests). Not nestable across
// threads: install from the test's own thread before starting workers.
class ScopedSettingsHolder {
 public:
  explicit ScopedSettingsHolder(SettingsHolder& holder);
  ~ScopedSettingsHolder();
  ScopedSettingsHolder(const ScopedSettingsHolder&) = delete;
  ScopedSettingsHolder& operator=(const ScopedSettingsHolder&) = delete;

 private:
  SettingsHolder* m_previous;
};

// A holder that persists nothing, installed for its lifetime: for tests that only need some settings.
class ScopedSettings {
 public:
  explicit ScopedSettings(Settings settings = default_settings())
      : m_holder(std::move(settings)), m_scope(m_holder) {}

 private:
  SettingsHolder m_holder;
  ScopedSettingsHolder m_scope;
};

}  // namespace kelvarin
