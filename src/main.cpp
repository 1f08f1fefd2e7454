// Kelvarin: a desktop client for YouTube.
//
// Until the interface exists, start-up builds the program's services (resolving the data folder,
// opening the store, checking and, if need be, rebuilding the database, loading the settings and
// connecting the sign-ins, clearing the cookie files and sign-in browser profiles a crashed run left
// behind) and says what it found.
#include "app/AppServices.h"
#include "store/Sqlite.h"

#include <fmt/core.h>

#include <cstdio>

int main() {
  auto started = kelvarin::app::AppServices::start();
  if (!started) {
    fmt::print(stderr, "{}\n", started.error().to_string());
    return 1;
  }
  // Kept until the process ends: threads that outlive main() may still reach the services.
  kelvarin::app::AppServices& services = *std::move(started).value().release();
  kelvarin::Store& store = services.store();
  fmt::print("Kelvarin {}\n", "0.1.0");
  fmt::print("data folder: {}\n", kelvarin::sqlite::path_utf8(services.data_dir()));
  fmt::print("database: {}\n", kelvarin::sqlite::path_utf8(store.path()));
  auto subscriptions = store.list_subscriptions();
  auto profiles = store.list_profiles();
  fmt::print("subscriptions: {}, profiles: {}\n", subscriptions ? subscriptions->size() : 0,
             profiles ? profiles->size() : 0);
  return 0;
}
