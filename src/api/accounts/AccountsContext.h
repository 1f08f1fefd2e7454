#pragma once
// What the sign-in code takes from its surroundings: the clock (token lifetimes, report timing,
// poll deadlines), the folder where short-lived files go (the yt-dlp cookie files, the sign-in
// browser's profile), the store its rows live in (the device tokens, the browser session, the
// avatar cache, the configured OAuth client) and the settings its requests speak (language and
// region). The composition root hands the program's clock, data folder, store and settings; tests
// hand their own for a scope.
//
// Thread safety: the getters may be called from any thread. A scope is meant to be installed by
// the root or a test before it starts anything that reads it, and to outlive every such reader.

#include "core/Clock.h"

#include <filesystem>
#include <optional>

namespace kelvarin {
class SettingsHolder;
class Store;
}  // namespace kelvarin

namespace kelvarin::auth {

// The clock of every account operation.
const Clock& accounts_clock();

// The folder for the cookie files and the sign-in browser profile: the data folder unless a scope
// replaced it.
std::filesystem::path accounts_data_dir();

// The store and the settings of the scope. Reached without a scope, the process ends with a line
// on the error stream (a fault of the program: the root hands them before anything signs in).
Store& accounts_store();
const SettingsHolder& accounts_settings();

class ScopedAccountsContext {
 public:
  ScopedAccountsContext(const Clock& clock, std::filesystem::path data_dir, Store& store,
                        const SettingsHolder& settings);
  // Replaces the clock and the folder only: the store and the settings stay those already handed.
  ScopedAccountsContext(const Clock& clock, std::filesystem::path data_dir);
  ~ScopedAccountsContext();
  ScopedAccountsContext(const ScopedAccountsContext&) = delete;
  ScopedAccountsContext& operator=(const ScopedAccountsContext&) = delete;

 private:
  const Clock* m_previous_clock;
  Store* m_previous_store;
  const SettingsHolder* m_previous_settings;
  std::optional<std::filesystem::path> m_previous_dir;
};

}  // namespace kelvarin::auth
