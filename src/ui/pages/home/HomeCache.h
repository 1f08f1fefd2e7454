#pragma once
// The Home page's first screen from the last run: the first 60 items of the latest Home answer,
// kept in the key/value row "home_cache" with the feed source they came from and when they arrived,
// as one compact JSON object {"source": "web"|"account"|"local", "at": <Unix seconds>, "items": [...]}.
//
// The first Home load of a run shows these at once, while the fresh feed loads, when they are
// at most three days old and come from the source the user is on now. Anything else in the row (no
// row, text that is not such an object, another source, a time that is not a whole number or too
// old, an item that does not read or names a video by an id that is not a video id, no items) is
// ignored as a whole, without a word: the page then waits for its feed as usual.
//
// Threads: the UI thread (one short store call each); the once-per-run flag is atomic, so two
// Home pages loading at once still read the row at most once.

#include "core/Clock.h"
#include "model/Items.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin {
class Store;
struct SignedInServices;
}  // namespace kelvarin

namespace kelvarin::ui::home {

inline constexpr std::string_view kHomeCacheKey = "home_cache";
inline constexpr size_t kHomeCacheItems = 60;
inline constexpr int64_t kHomeCacheMaxAge = 259'200;  // three days

// "web" with a browser session, else "account" with a signed-in device account, else "local".
std::string_view home_feed_source(bool web_session, bool signed_in);

// The cached items when the row's text is a usable cache for `source` at `now`.
std::optional<std::vector<Item>> parse_home_cache(std::string_view text, std::string_view source, int64_t now);
// The row's text for the first 60 items.
std::string home_cache_text(const std::vector<Item>& items, std::string_view source, int64_t now);

// Where the cache lives: the row, the current source, the clock and the once-per-run flag.
struct HomeCacheStore {
  std::function<std::optional<std::string>()> get;
  std::function<void(const std::string&)> set;
  std::function<std::string_view()> source;
  const Clock* clock = &system_clock();
  std::atomic<bool>* tried = nullptr;
};

// The program's: the row in `store`, the sign-ins' state and the run's flag (HomeRunState's
// `cache_read`); both must outlive it.
HomeCacheStore home_cache_store(Store& store, std::atomic<bool>& read, const SignedInServices& sign_ins);

// Sets the flag; when it was clear, reads and checks the row.
std::optional<std::vector<Item>> read_home_cache(const HomeCacheStore& store);
// Replaces the row with the first 60 items (nothing for an empty list).
void write_home_cache(const HomeCacheStore& store, const std::vector<Item>& items);

}  // namespace kelvarin::ui::home
