// The sign-in code's own work per request or page, without the network: the SAPISIDHASH header of a
// signed request, reading a large cookies.txt, the stored session's JSON both ways, the history
// token walk and the subscriptions-tab walk over the recorded TV pages, and filling avatars of a
// page from a full cache over a real store.
//
// The recordings come from $KELVARIN_FIXTURES, else the repository's tests/fixtures.

#include "api/accounts/AccountSync.h"
#include "api/accounts/AccountsContext.h"
#include "api/accounts/AvatarCache.h"
#include "api/accounts/TvFeeds.h"
#include "api/web/SessionCheck.h"
#include "api/web/SignedRequests.h"
#include "model/JsonView.h"
#include "platform/Platform.h"
#include "settings/SettingsHolder.h"
#include "store/Store.h"

#include "BenchFixtures.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using namespace kelvarin;

using bench::read_fixture;

void BM_SapisidAuthorization(benchmark::State& state) {
  web::CookieMap cookies{{"SAPISID", "AbCdEfGhIjKlMnOp/QrStUvWxYz0123456"},
                         {"__Secure-1PAPISID", "AbCdEfGhIjKlMnOp/QrStUvWxYz0123456"},
                         {"__Secure-3PAPISID", "AbCdEfGhIjKlMnOp/QrStUvWxYz0123456"}};
  // The time goes up by one on each pass, so no two iterations hash the same input and an answer
  // kept from the last pass could not be used again.
  int64_t t = 1'700'000'000;
  for (auto _ : state) benchmark::DoNotOptimize(web::collect_sapisid_hashes(cookies, t++, "https://www.youtube.com"));
}
BENCHMARK(BM_SapisidAuthorization);

// The text is built once per call and only its reading is timed. Every third line belongs to
// .google.com while youtube.com is asked for, so the reader also meets cookies of another domain:
// with 100 lines, 34 are Google's and 66 YouTube's.
void BM_ReadCookiesTxt(benchmark::State& state) {
  std::string text = "# Netscape HTTP Cookie File\n";
  for (int i = 0; i < state.range(0); ++i)
    text += fmt::format("{}\tTRUE\t/\tTRUE\t1767225600\tCOOKIE_{}\tvalue{}-AbCdEfGhIjKlMnOpQrStUvWxYz\n",
                        i % 3 ? ".youtube.com" : ".google.com", i, i);
  for (auto _ : state) benchmark::DoNotOptimize(web::read_cookies_txt(text, "youtube.com"));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadCookiesTxt)->Arg(100)->Arg(5000);

void BM_SessionJsonRoundTrip(benchmark::State& state) {
  web::Session session;
  // With SAPISID and SID below, the session holds 42 cookies, 40 of them with values of 120
  // characters, which make up nearly all of the JSON.
  for (int i = 0; i < 40; ++i) session.cookies[fmt::format("COOKIE_{}", i)] = std::string(120, 'v');
  session.cookies["SAPISID"] = "a";
  session.cookies["SID"] = "b";
  session.account = "Someone";
  for (auto _ : state) benchmark::DoNotOptimize(web::read_session_json(web::write_session_json(session)));
}
BENCHMARK(BM_SessionJsonRoundTrip);

void BM_HistoryTokenWalk(benchmark::State& state) {
  auto doc = JsonDocument::parse(read_fixture("innertube/tv/tv-home-2025-07-30.json"));
  // The page is parsed before the loop, so the iterations time the walk alone, and a missing
  // recording ends the benchmark with a message, not with a time for an empty page.
  if (!doc) {
    state.SkipWithError("fixture missing");
    return;
  }
  for (auto _ : state) {
    // The walk fills a vector it is handed. A new one per pass keeps the pairs of earlier passes
    // out and counts the vector's growth each time.
    std::vector<std::pair<std::string, std::string>> pairs;
    auth::find_history_video_ids(doc->root(), pairs);
    benchmark::DoNotOptimize(pairs);
  }
}
BENCHMARK(BM_HistoryTokenWalk);

void BM_SubscriptionTabs960(benchmark::State& state) {
  auto doc = JsonDocument::parse(read_fixture("innertube/tv/tv-subscriptions-2025-08-22.json"));
  if (!doc) {
    state.SkipWithError("fixture missing");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(auth::read_subscription_channels(doc->root()));
}
BENCHMARK(BM_SubscriptionTabs960);

// A feed page of 40 videos whose channels the cache (5,000 entries) and 300 subscriptions know.
void BM_FillAvatarsFromFullCache(benchmark::State& state) {
  const fs::path folder = fs::temp_directory_path() / ("kelvarin-bench-" + platform::random_hex_token(8));
  fs::create_directories(folder);
  {
    // The inner block ends the lives of the context, the store and the settings, in that order,
    // before the folder under them is removed. The context is given a reference to the store, so
    // it has to be declared after it.
    ScopedSettings settings;
    auto opened = Store::open(folder / "kelvarin.db", system_clock());
    if (!opened) {
      state.SkipWithError("store");
      return;
    }
    auto store_ptr = std::move(opened).value();
    auth::ScopedAccountsContext use(system_clock(), folder, *store_ptr, settings.holder());
    bool stored = true;
    // Once one write fails, `stored &&` skips the remaining ones, and the single test further down
    // reports it.
    for (int i = 0; i < 300; ++i)
      stored = stored && store_ptr->upsert_subscription(fmt::format("UCsub{:019}", i), fmt::format("Sub {}", i),
                                                        std::string("https://a/s"));
    nlohmann::ordered_json cache = nlohmann::ordered_json::object();
    for (int i = 0; i < 5000; ++i) cache[fmt::format("id:UC{:022}", i)] = "https://yt3.ggpht.com/x=s88";
    if (!stored || !store_ptr->kv_set("channel_avatar_cache", cache.dump())) {
      state.SkipWithError("store write");
      return;
    }
    // The reset comes after the row is written and before the first fill, so that entries held
    // from an earlier call do not stand in for the 5,000 stored here.
    auth::reset_avatar_cache_for_tests();

    ItemPage page;
    for (int i = 0; i < 40; ++i) {
      VideoItem v;
      v.id = fmt::format("vid{:08}", i);
      v.channel_name = "C";
      // Steps of 7 spread the 40 videos over the cache's keys: video 3 has the channel numbered
      // 21, and the last, 39 * 7 = 273, is still far below 5,000, so each channel has an entry.
      v.channel_id = fmt::format("UC{:022}", i * 7);
      page.items.emplace_back(std::move(v));
    }
    for (auto _ : state) benchmark::DoNotOptimize(auth::fill_channel_avatars(page));
    auth::reset_avatar_cache_for_tests();
  }
  // With the error_code form, a folder that cannot be removed raises no exception after the
  // measurement is done.
  std::error_code ec;
  fs::remove_all(folder, ec);
}
BENCHMARK(BM_FillAvatarsFromFullCache)->Unit(benchmark::kMicrosecond);

}  // namespace
