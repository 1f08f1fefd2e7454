#pragma once
// What the sign-in code takes from its surroundings: the clock (token lifetimes, report timing,
// poll deadlines) and the folder where short-lived files go (the yt-dlp cookie files, the sign-in
// browser's profile). The program uses the system clock and the data folder; tests put a
// ManualClock and a temporary folder in place for a scope.
//
// Thread safety: the getters may be called from any thread. A scope is meant to be installed by a
// test before it starts anything that reads it, and to outlive every such reader.

#include "core/Clock.h"

#include <filesystem>
#include <optional>

namespace kelvarin::auth {

// The clock of every account operation.
const Clock& accounts_clock();

// The folder for the cookie files and the sign-in browser profile: the data folder unless a scope
// replaced it.
std::filesystem::path accounts_data_dir();

class ScopedAccountsContext {
 public:
  ScopedAccountsContext(const Clock& clock, std::filesystem::path data_dir);
  ~ScopedAccountsContext();
  ScopedAccountsContext(const ScopedAccountsContext&) = delete;
  ScopedAccountsContext& operator=(const ScopedAccountsContext&) = delete;

 private:
  const Clock* m_previous_clock;
  std::optional<std::filesystem::path> m_previous_dir;
};

}  // namespace kelvarin::auth
