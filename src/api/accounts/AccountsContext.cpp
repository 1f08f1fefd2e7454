#include "api/accounts/AccountsContext.h"

#include "core/Log.h"
#include "store/DataDir.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string_view>

namespace kelvarin::auth {

namespace {

std::atomic<const Clock*>& clock_slot() {
  static std::atomic<const Clock*> slot{nullptr};
  return slot;
}

std::atomic<Store*>& store_slot() {
  static std::atomic<Store*> slot{nullptr};
  return slot;
}

std::atomic<const SettingsHolder*>& settings_slot() {
  static std::atomic<const SettingsHolder*> slot{nullptr};
  return slot;
}

std::mutex& dir_mutex() {
  static std::mutex m;
  return m;
}

std::optional<std::filesystem::path>& dir_slot() {
  // Never freed, so it stays usable while the process exits.
  static auto* slot = new std::optional<std::filesystem::path>();
  return *slot;
}

template <typename T>
T& handed(std::atomic<T*>& slot, std::string_view what) {
  T* value = slot.load(std::memory_order_acquire);
  if (!value) {
    write_log(LogLevel::Error, "accounts", "kelvarin: the sign-ins were handed no {}", what);
    std::exit(1);
  }
  return *value;
}

}  // namespace

const Clock& accounts_clock() {
  const Clock* c = clock_slot().load();
  return c ? *c : system_clock();
}

std::filesystem::path accounts_data_dir() {
  {
    std::lock_guard lock(dir_mutex());
    if (dir_slot()) return *dir_slot();
  }
  return resolve_data_dir();
}

Store& accounts_store() { return handed(store_slot(), "store"); }

const SettingsHolder& accounts_settings() { return handed(settings_slot(), "settings"); }

ScopedAccountsContext::ScopedAccountsContext(const Clock& clock, std::filesystem::path data_dir, Store& store,
                                             const SettingsHolder& settings)
    : m_previous_clock(clock_slot().exchange(&clock)),
      m_previous_store(store_slot().exchange(&store, std::memory_order_acq_rel)),
      m_previous_settings(settings_slot().exchange(&settings, std::memory_order_acq_rel)) {
  std::lock_guard lock(dir_mutex());
  m_previous_dir = dir_slot();
  dir_slot() = std::move(data_dir);
}

ScopedAccountsContext::ScopedAccountsContext(const Clock& clock, std::filesystem::path data_dir)
    : m_previous_clock(clock_slot().exchange(&clock)),
      m_previous_store(store_slot().load(std::memory_order_acquire)),
      m_previous_settings(settings_slot().load(std::memory_order_acquire)) {
  std::lock_guard lock(dir_mutex());
  m_previous_dir = dir_slot();
  dir_slot() = std::move(data_dir);
}

ScopedAccountsContext::~ScopedAccountsContext() {
  clock_slot().store(m_previous_clock);
  store_slot().store(m_previous_store, std::memory_order_release);
  settings_slot().store(m_previous_settings, std::memory_order_release);
  std::lock_guard lock(dir_mutex());
  dir_slot() = m_previous_dir;
}

}  // namespace kelvarin::auth
