// Kelvarin: a desktop client for YouTube.
//
// Until the interface exists, start-up resolves the data folder, opens the store (checking and, if
// need be, rebuilding the database), connects the sign-ins (clearing the cookie files and sign-in
// browser profiles a crashed run left behind) and says what it found.
#include "api/accounts/AccountsServices.h"
#include "store/DataDir.h"
#include "store/Store.h"

#include <fmt/core.h>

#include <cstdio>

int main() {
  const auto& dir = kelvarin::resolve_data_dir();
  auto opened = kelvarin::init_store();
  if (!opened) {
    fmt::print(stderr, "{}\n", opened.error().to_string());
    return 1;
  }
  kelvarin::Store& store = **opened;
  kelvarin::auth::start_accounts(dir);
  fmt::print("Kelvarin {}\n", "0.1.0");
  fmt::print("data folder: {}\n", kelvarin::sqlite::path_utf8(dir));
  fmt::print("database: {}\n", kelvarin::sqlite::path_utf8(store.path()));
  auto subscriptions = store.list_subscriptions();
  auto profiles = store.list_profiles();
  fmt::print("subscriptions: {}, profiles: {}\n", subscriptions ? subscriptions->size() : 0,
             profiles ? profiles->size() : 0);
  return 0;
}
