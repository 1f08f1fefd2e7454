// The store against a full library: 50,000 history entries, 500 subscriptions with 30 cached
// videos each, 100 playlists of 1,000 items.
//
// Targets: list_history without a query (a page of 100 and the whole history) and load_progress_map
// under 50 ms, list_history with a
// query under 200 ms, load_cached_feed under 150 ms, 1,000 is_subscribed or get_channel_speed calls
// under 20 ms, a batch of 50,000 history entries at least half the rate of a bare prepared-insert
// loop (counter "ratio"), a refresh of 500 channels with a 20 ms fetch within 1.2 times the ideal
// 500 x 20 ms / 8 (counter "of_ideal").
//
// At scale, each against a reference in the same iteration: a page of 100 history entries under
// 2 ms at 500,000 rows; the whole history within 1.5 times a bare scan of the same columns with
// the store's connection settings (counter "of_bare"), at the same cost per row at 50,000 and
// 500,000 rows ("ns_per_row"); the merged feed at the same cost per video from 50 to 5,000
// channels ("us_per_video", with "of_reads" against reading the channels' cache rows alone, and
// "of_kept_reads" against the same reads kept in one list, as anything holding the whole feed keeps
// them, so that what growth is the merge's own shows apart from what holding 150,000 videos costs); an
// empty data folder's first start with as many disk flushes ("syncs") as a bare connection that
// makes the same tables and rows in one transaction ("bare_syncs").

#include "../tests/support/SyncCounter.h"
#include "BenchLibrary.h"
#include "BenchQuick.h"
#include "core/Clock.h"
#include "model/ItemsJson.h"
#include "platform/Platform.h"
#include "settings/SettingsHolder.h"
#include "store/Feed.h"
#include "store/History.h"
#include "store/Schema.h"
#include "store/Store.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <thread>

namespace kelvarin {
namespace {

namespace fs = std::filesystem;
using bench::make_temp_dir;
using bench::sample_video;

const bool kAllocatorAsInTheProgram = (platform::set_up_allocator(), true);

constexpr int kHistory = 50'000;
constexpr int kChannels = 500;
constexpr int kVideosPerChannel = 30;
constexpr int kPlaylists = 100;
constexpr int kItemsPerPlaylist = 1'000;

// The library, built once per run. The default settings are installed so nothing of the user's own
// data folder is read.
struct Library {
  ScopedSettings settings;
  fs::path dir = make_temp_dir();
  std::unique_ptr<Store> store;

  Library() {
    auto s = Store::open(dir / "kelvarin.db", system_clock());
    if (!s) std::abort();
    store = std::move(s).value();
    Status st = store->batch([](StoreBatch& b) -> Status {
      for (int i = 0; i < kHistory; ++i) {
        KEL_TRY_STATUS(b.record_history(sample_video(i, i % kChannels)));
        KEL_TRY_STATUS(b.update_history_progress(fmt::format("v{:010}", i), i % 600, 754));
      }
      for (int c = 0; c < kChannels; ++c) {
        std::string id = fmt::format("UC{:022}", c);
        KEL_TRY_STATUS(
            b.upsert_subscription(id, fmt::format("Channel number {}", c), std::string("https://yt3.ggpht.com/a")));
        std::vector<VideoItem> videos;
        for (int k = 0; k < kVideosPerChannel; ++k) videos.push_back(sample_video(c * 1000 + k, c));
        KEL_TRY_STATUS(b.put_feed_cache(id, videos));
        if (c % 2 == 0) KEL_TRY_STATUS(b.set_channel_speed(id, 1.5));
      }
      for (int p = 0; p < kPlaylists; ++p) {
        KEL_TRY(int64_t id, b.create_playlist(fmt::format("Playlist {}", p)));
        for (int k = 0; k < kItemsPerPlaylist; ++k)
          KEL_TRY_STATUS(b.add_to_playlist(id, sample_video(p * 100'000 + k, k % 50)));
      }
      return Status();
    });
    if (!st) std::abort();
    // As after a restart: the bulk write's log folded into the database file.
    sqlite3* raw = nullptr;
    sqlite3_open((dir / "kelvarin.db").string().c_str(), &raw);
    sqlite3_exec(raw, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
    sqlite3_close(raw);
  }
  ~Library() {
    store.reset();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

Library& library() {
  static Library lib;
  return lib;
}

void BM_ListHistoryAll(benchmark::State& state) {
  Store& s = *library().store;
  for (auto _ : state) {
    auto list = s.list_history("", kNoLimit);
    if (!list || list->size() != size_t(kHistory)) state.SkipWithError("wrong count");
    benchmark::DoNotOptimize(list);
  }
}
BENCHMARK(BM_ListHistoryAll)->Unit(benchmark::kMillisecond);

// What the history page shows first.
void BM_ListHistoryPage(benchmark::State& state) {
  Store& s = *library().store;
  for (auto _ : state) {
    auto list = s.list_history("", 100);
    if (!list || list->size() != 100) state.SkipWithError("wrong count");
    benchmark::DoNotOptimize(list);
  }
}
BENCHMARK(BM_ListHistoryPage)->Unit(benchmark::kMillisecond);

void BM_ListHistoryQuery(benchmark::State& state) {
  Store& s = *library().store;
  for (auto _ : state) {
    auto list = s.list_history("МУЗЫКИ", kNoLimit);
    if (!list || list->size() != size_t(kHistory / 10)) state.SkipWithError("wrong count");
    benchmark::DoNotOptimize(list);
  }
}
BENCHMARK(BM_ListHistoryQuery)->Unit(benchmark::kMillisecond);

// Steps the statement to its end reading every column of each row, then resets it; the rows read.
size_t step_history_columns(sqlite3_stmt* st) {
  size_t rows = 0;
  while (sqlite3_step(st) == SQLITE_ROW) {
    benchmark::DoNotOptimize(sqlite3_column_text(st, 0));
    benchmark::DoNotOptimize(sqlite3_column_bytes(st, 0));
    benchmark::DoNotOptimize(sqlite3_column_int64(st, 1));
    benchmark::DoNotOptimize(sqlite3_column_double(st, 2));
    benchmark::DoNotOptimize(sqlite3_column_double(st, 3));
    benchmark::DoNotOptimize(sqlite3_column_int64(st, 4));
    ++rows;
  }
  sqlite3_reset(st);
  return rows;
}

// SQLite's own share of listing the whole history: the same statement stepped on a plain
// connection with the store's settings, every column read, nothing parsed.
void BM_BareHistoryScan(benchmark::State& state) {
  const fs::path file = library().dir / "kelvarin.db";
  sqlite3* db = nullptr;
  sqlite3_open_v2(file.string().c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  sqlite3_exec(db, "PRAGMA cache_size=-65536", nullptr, nullptr, nullptr);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "SELECT json, watched_at, progress, duration, rowid FROM history ORDER BY rowid", -1, &st,
                     nullptr);
  for (auto _ : state) {
    if (step_history_columns(st) != size_t(kHistory)) state.SkipWithError("wrong count");
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
}
BENCHMARK(BM_BareHistoryScan)->Unit(benchmark::kMillisecond);

void BM_LoadProgressMap(benchmark::State& state) {
  Store& s = *library().store;
  for (auto _ : state) {
    auto map = s.load_progress_map();
    if (!map || map->size() != size_t(kHistory)) state.SkipWithError("wrong count");
    benchmark::DoNotOptimize(map);
  }
}
BENCHMARK(BM_LoadProgressMap)->Unit(benchmark::kMillisecond);

void BM_LoadCachedFeed(benchmark::State& state) {
  Store& s = *library().store;
  for (auto _ : state) {
    auto feed = load_cached_feed(s, std::nullopt);
    if (!feed || feed->items.size() != size_t(kChannels * kVideosPerChannel)) state.SkipWithError("wrong count");
    benchmark::DoNotOptimize(feed);
  }
}
BENCHMARK(BM_LoadCachedFeed)->Unit(benchmark::kMillisecond);

void BM_IsSubscribed1000(benchmark::State& state) {
  Store& s = *library().store;
  for (auto _ : state) {
    int found = 0;
    for (int i = 0; i < 1000; ++i) found += s.is_subscribed(fmt::format("UC{:022}", i)) ? 1 : 0;
    if (found != kChannels) state.SkipWithError("wrong count");
  }
}
BENCHMARK(BM_IsSubscribed1000)->Unit(benchmark::kMillisecond);

void BM_GetChannelSpeed1000(benchmark::State& state) {
  Store& s = *library().store;
  for (auto _ : state) {
    int found = 0;
    for (int i = 0; i < 1000; ++i) found += s.get_channel_speed(fmt::format("UC{:022}", i % kChannels)) ? 1 : 0;
    if (found != 500) state.SkipWithError("wrong count");
  }
}
BENCHMARK(BM_GetChannelSpeed1000)->Unit(benchmark::kMillisecond);

// 50,000 history entries through one batch of the store, against the same rows inserted by a bare
// prepared statement into a fresh database, all timed in the same iteration. The bulk path writes
// the JSON texts before the lock (write_video_item_jsons); the plain path writes each under it.
double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double time_store_batch(const fs::path& file, const std::vector<VideoItem>& videos, bool bulk) {
  auto s = Store::open(file, system_clock());
  if (!s) std::abort();
  auto t0 = std::chrono::steady_clock::now();
  std::vector<std::string> texts;
  if (bulk) texts = write_video_item_jsons(videos);
  Status st = (*s)->batch([&](StoreBatch& b) -> Status {
    for (size_t i = 0; i < videos.size(); ++i) {
      KEL_TRY_STATUS(bulk ? b.record_history(videos[i], texts[i]) : b.record_history(videos[i]));
    }
    return Status();
  });
  double t = seconds_since(t0);
  if (!st) std::abort();
  return t;
}

double time_bare_loop(const fs::path& file, const std::vector<VideoItem>& videos,
                      const std::vector<std::string>& texts) {
  sqlite3* db = nullptr;
  sqlite3_open(file.string().c_str(), &db);
  sqlite3_exec(db,
               "PRAGMA journal_mode=WAL; CREATE TABLE history (video_id TEXT PRIMARY KEY, json TEXT NOT NULL, "
               "watched_at INTEGER NOT NULL, progress REAL NOT NULL DEFAULT 0, duration REAL NOT NULL DEFAULT 0);",
               nullptr, nullptr, nullptr);
  auto t0 = std::chrono::steady_clock::now();
  sqlite3_stmt* ins = nullptr;
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_prepare_v2(db, "INSERT INTO history(video_id, json, watched_at) VALUES (?1, ?2, ?3)", -1, &ins, nullptr);
  for (size_t i = 0; i < videos.size(); ++i) {
    sqlite3_bind_text(ins, 1, videos[i].id.data(), static_cast<int>(videos[i].id.size()), SQLITE_STATIC);
    sqlite3_bind_text(ins, 2, texts[i].data(), static_cast<int>(texts[i].size()), SQLITE_STATIC);
    sqlite3_bind_int64(ins, 3, 1'700'000'000);
    sqlite3_step(ins);
    sqlite3_reset(ins);
  }
  sqlite3_finalize(ins);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  double t = seconds_since(t0);
  sqlite3_close(db);
  return t;
}

void BM_HistoryBatchVersusBareInsert(benchmark::State& state) {
  ScopedSettings settings;
  std::vector<VideoItem> videos;
  for (int i = 0; i < kHistory; ++i) videos.push_back(sample_video(i, i % kChannels));
  std::vector<std::string> texts;
  for (const auto& v : videos) texts.push_back(write_video_item_json(v));
  double bulk_s = 0, plain_s = 0, bare_s = 0;
  for (auto _ : state) {
    fs::path dir = make_temp_dir();
    bulk_s += time_store_batch(dir / "bulk.db", videos, true);
    plain_s += time_store_batch(dir / "plain.db", videos, false);
    bare_s += time_bare_loop(dir / "bare.db", videos, texts);
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["bulk_ms"] = bulk_s / n * 1000;
  state.counters["plain_ms"] = plain_s / n * 1000;
  state.counters["bare_ms"] = bare_s / n * 1000;
  state.counters["ratio"] = bare_s / bulk_s;  // the store's rate over the bare loop's
  state.counters["ratio_plain"] = bare_s / plain_s;
}
BENCHMARK(BM_HistoryBatchVersusBareInsert)->Unit(benchmark::kMillisecond)->Iterations(bench::iterations(5));

void BM_FeedRefresh500(benchmark::State& state) {
  Store& s = *library().store;
  ChannelFetch fetch = [](const SubscriptionRecord& c, bool, bool, bool) -> Result<std::vector<VideoItem>> {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const int channel = std::stoi(c.channel_id.substr(2));
    std::vector<VideoItem> videos;
    for (int k = 0; k < kVideosPerChannel; ++k) videos.push_back(sample_video(channel * 1000 + k, channel));
    return videos;
  };
  double total_s = 0;
  for (auto _ : state) {
    auto progress = std::make_shared<FeedRefreshProgress>();
    auto t0 = std::chrono::steady_clock::now();
    auto result = refresh_subscription_feed(s, std::nullopt, progress, fetch, FeedFlags{});
    total_s += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (!result || progress->done.load() != size_t(kChannels)) state.SkipWithError("refresh failed");
  }
  const double ideal = kChannels * 0.020 / 8;
  state.counters["of_ideal"] = total_s / static_cast<double>(state.iterations()) / ideal;
}
BENCHMARK(BM_FeedRefresh500)->Unit(benchmark::kMillisecond)->Iterations(bench::iterations(3))->UseRealTime();

// ---------------------------------------------------------------------------------------------
// At scale

// A store of its own in a temporary folder, removed with it.
struct ScaledStore {
  ScopedSettings settings;
  fs::path dir = make_temp_dir();
  ManualClock clock{1'600'000'000};
  std::unique_ptr<Store> store;

  explicit ScaledStore(const std::function<Status(StoreBatch&, ManualClock&)>& fill) {
    auto s = Store::open(dir / "kelvarin.db", clock);
    if (!s) std::abort();
    store = std::move(s).value();
    if (!store->batch([&](StoreBatch& b) { return fill(b, clock); })) std::abort();
    if (!store->checkpoint()) std::abort();
  }
  ~ScaledStore() {
    store.reset();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

// A history that grew watch by watch, a minute apart, built once per size.
ScaledStore& history_of(int rows) {
  static std::map<int, std::unique_ptr<ScaledStore>> made;
  auto& slot = made[rows];
  if (!slot) {
    slot = std::make_unique<ScaledStore>([rows](StoreBatch& b, ManualClock& clock) {
      for (int i = 0; i < rows; ++i) {
        clock.advance(std::chrono::minutes(1));
        (void)b.record_history(sample_video(i, i % kChannels));
      }
      return Status();
    });
  }
  return *slot;
}

// The same columns as the whole list reads, stepped on a plain connection with the store's
// settings, nothing parsed. Returns the rows read.
size_t bare_history_scan(const fs::path& file) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(file.string().c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  sqlite3_exec(db, "PRAGMA mmap_size=268435456; PRAGMA cache_size=-65536", nullptr, nullptr, nullptr);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "SELECT json, watched_at, progress, duration, rowid FROM history ORDER BY rowid", -1, &st,
                     nullptr);
  const size_t rows = step_history_columns(st);
  sqlite3_finalize(st);
  sqlite3_close(db);
  return rows;
}

void BM_HistoryPageAtScale(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  Store& s = *history_of(rows).store;
  for (auto _ : state) {
    auto list = s.list_history("", 100);
    if (!list || list->size() != 100 || list->front().video.id != fmt::format("v{:010}", rows - 1))
      state.SkipWithError("wrong page");
    benchmark::DoNotOptimize(list);
  }
}
BENCHMARK(BM_HistoryPageAtScale)->Arg(50'000)->Arg(500'000)->Unit(benchmark::kMillisecond);

// The whole history, the previous list freed in the timed part as when the page reloads: as one
// compact list ("list_ms", against the bare scan), and made into separate entries ("entries_ms").
// The list and the bare scan take turns at going first, so neither always finds the other's pages
// in the processor's cache.
void BM_HistoryAllAtScale(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  ScaledStore& lib = history_of(rows);
  double list_s = 0, entries_s = 0, bare_s = 0;
  Result<HistoryList> list = HistoryList{};
  Result<std::vector<HistoryEntry>> entries = std::vector<HistoryEntry>{};
  auto time_list = [&] {
    auto t0 = std::chrono::steady_clock::now();
    list = lib.store->history_list("", kNoLimit);
    list_s += seconds_since(t0);
    if (!list || list->size() != size_t(rows) || list->video_id(0) != fmt::format("v{:010}", rows - 1))
      state.SkipWithError("wrong list");
  };
  auto time_bare = [&] {
    auto t0 = std::chrono::steady_clock::now();
    if (bare_history_scan(lib.dir / "kelvarin.db") != size_t(rows)) state.SkipWithError("wrong bare count");
    bare_s += seconds_since(t0);
  };
  bool list_first = true;
  for (auto _ : state) {
    if (list_first) {
      time_list();
      time_bare();
    } else {
      time_bare();
      time_list();
    }
    list_first = !list_first;
    auto t0 = std::chrono::steady_clock::now();
    entries = lib.store->list_history("", kNoLimit);
    entries_s += seconds_since(t0);
    if (!entries || entries->size() != size_t(rows)) state.SkipWithError("wrong count");
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["list_ms"] = list_s / n * 1000;
  state.counters["entries_ms"] = entries_s / n * 1000;
  state.counters["bare_ms"] = bare_s / n * 1000;
  state.counters["of_bare"] = list_s / bare_s;
  state.counters["entries_of_bare"] = entries_s / bare_s;
  state.counters["ns_per_row"] = list_s / n / rows * 1e9;
}
BENCHMARK(BM_HistoryAllAtScale)->Arg(50'000)->Arg(500'000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Subscriptions with 30 cached videos each, their times interleaved across the channels as real
// uploads are, built once per size.
ScaledStore& feed_of(int channels) {
  static std::map<int, std::unique_ptr<ScaledStore>> made;
  auto& slot = made[channels];
  if (!slot) {
    slot = std::make_unique<ScaledStore>([channels](StoreBatch& b, ManualClock&) {
      for (int c = 0; c < channels; ++c) {
        std::string id = fmt::format("UC{:022}", c);
        (void)b.upsert_subscription(id, fmt::format("Channel number {}", c), std::string("https://yt3.ggpht.com/a"));
        std::vector<VideoItem> videos;
        for (int k = 0; k < kVideosPerChannel; ++k) videos.push_back(sample_video(k * channels + c, c));
        (void)b.put_feed_cache(id, videos);
      }
      return Status();
    });
  }
  return *slot;
}

void BM_LoadCachedFeedAtScale(benchmark::State& state) {
  const int channels = static_cast<int>(state.range(0));
  Store& s = *feed_of(channels).store;
  const size_t videos = size_t(channels) * kVideosPerChannel;
  double feed_s = 0, reads_s = 0, kept_s = 0;
  auto time_feed = [&] {
    auto t0 = std::chrono::steady_clock::now();
    {
      auto feed = load_cached_feed(s, std::nullopt);
      if (!feed || feed->items.size() != videos) state.SkipWithError("wrong count");
      benchmark::DoNotOptimize(feed);
    }
    feed_s += seconds_since(t0);
  };
  // The second reference: the same rows read into one list and kept until all are read, nothing
  // ordered. It and the feed take turns at going first, as what freeing a whole list leaves to
  // malloc's later calls falls on what comes next.
  auto time_kept = [&] {
    auto t0 = std::chrono::steady_clock::now();
    {
      auto subscriptions = s.list_subscriptions();
      std::vector<VideoItem> kept;
      kept.reserve(videos);
      (void)s.append_feed_caches(*subscriptions, kept);
      if (kept.size() != videos) state.SkipWithError("wrong kept count");
      benchmark::DoNotOptimize(kept);
    }
    kept_s += seconds_since(t0);
  };
  bool feed_first = true;
  for (auto _ : state) {
    if (feed_first) {
      time_feed();
      time_kept();
    } else {
      time_kept();
      time_feed();
    }
    feed_first = !feed_first;
    // The reference: the same cache rows read and parsed one channel at a time, nothing merged.
    auto t0 = std::chrono::steady_clock::now();
    {
      auto subscriptions = s.list_subscriptions();
      size_t read = 0;
      for (const auto& sub : *subscriptions) {
        auto entry = s.get_feed_cache(sub.channel_id);
        read += entry ? entry->videos.size() : 0;
        benchmark::DoNotOptimize(entry);
      }
      if (read != videos) state.SkipWithError("wrong reference count");
    }
    reads_s += seconds_since(t0);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["us_per_video"] = feed_s / n / static_cast<double>(videos) * 1e6;
  state.counters["reads_us_per_video"] = reads_s / n / static_cast<double>(videos) * 1e6;
  state.counters["of_reads"] = feed_s / reads_s;
  state.counters["kept_reads_us_per_video"] = kept_s / n / static_cast<double>(videos) * 1e6;
  state.counters["of_kept_reads"] = feed_s / kept_s;
}
BENCHMARK(BM_LoadCachedFeedAtScale)->Arg(50)->Arg(500)->Arg(5'000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The tables and the two protected playlists made on a bare connection in one transaction, then
// folded into the file as the store does.
void bare_first_start(const fs::path& file) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(file.string().c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                  nullptr);
  sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
  const std::string batch = "BEGIN IMMEDIATE; " + std::string(kSchema) +
                            "; INSERT INTO playlists(name, created_at, protected) VALUES ('Watch later', 1, 1), "
                            "('Favorites', 2, 1); COMMIT; PRAGMA wal_checkpoint(TRUNCATE);";
  sqlite3_exec(db, batch.c_str(), nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

void BM_FirstStartSyncs(benchmark::State& state) {
  ScopedSettings settings;
  double store_syncs = 0, bare_syncs = 0;
  for (auto _ : state) {
    const fs::path dir = make_temp_dir();
    {
      test::SyncCounter counter;
      {
        auto s = Store::open(dir / "kelvarin.db", system_clock());
        if (!s) state.SkipWithError("open failed");
      }
      store_syncs += counter.syncs();
      counter.reset();
      bare_first_start(dir / "bare.db");
      bare_syncs += counter.syncs();
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["syncs"] = store_syncs / n;
  state.counters["bare_syncs"] = bare_syncs / n;
}
BENCHMARK(BM_FirstStartSyncs)->Unit(benchmark::kMillisecond)->Iterations(bench::iterations(5))->UseRealTime();

}  // namespace
}  // namespace kelvarin
