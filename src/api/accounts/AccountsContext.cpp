/*
 * Keeps a replaceable clock and data folder in process-wide slots, with the system clock and the
 * resolved data folder as fallbacks while a slot is empty. A scope saves what it replaces and puts
 * it back, so nested scopes must end in reverse order.
 */
#include "api/accounts/AccountsContext.h"

#include "store/DataDir.h"

#include <atomic>
#include <mutex>

namespace kelvarin::auth {

namespace {

std::atomic<const Clock*>& clock_slot() {
  static std::atomic<const Clock*> slot{nullptr};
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

ScopedAccountsContext::ScopedAccountsContext(const Clock& clock, std::filesystem::path data_dir)
    : m_previous_clock(clock_slot().exchange(&clock)) {
  std::lock_guard lock(dir_mutex());
  m_previous_dir = dir_slot();
  dir_slot() = std::move(data_dir);
}

ScopedAccountsContext::~ScopedAccountsContext() {
  clock_slot().store(m_previous_clock);
  std::lock_guard lock(dir_mutex());
  dir_slot() = m_previous_dir;
}

}  // namespace kelvarin::auth
