// Saving the download history: 1,000 finished downloads (Done and Failed, with the recorded Home
// answer's videos) written as the history text and stored in a SQLite file in a temporary folder,
// as each finished download does.
//
// Target: the whole save (the list copied, the JSON written, the row stored) under 5 ms (counter
// "save_ms", the best of the runs); "json_ms" is the JSON part and "store_ms" the key/value write
// of the same text alone (the reference), both measured in the same run.

#include "BenchFixtures.h"
#include "BenchQuick.h"
#include "BenchVideos.h"

#include "downloads/DownloadHistory.h"
#include "platform/Platform.h"
#include "store/Store.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>

namespace kelvarin {
namespace {

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_SaveAThousandEntryHistory(benchmark::State& state) {
  const auto videos = bench::recorded_home_videos(1000);
  if (videos.empty()) {
    state.SkipWithError("the recorded Home answer gave no videos");
    return;
  }
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("kelvarin-bench-" + platform::random_hex_token(6));
  std::filesystem::create_directories(dir);
  ManualClock clock;
  {
    auto store = std::move(Store::open(dir / "kelvarin.db", clock).value());
    DownloadList list;
    for (size_t i = 0; i < videos.size(); ++i) {
      const uint64_t id = list.add(videos[i], i % 3 == 0 ? "audio" : "1080");
      list.start(id);
      if (i % 10 == 9) list.finish(id, DownloadState::Failed, "HTTP 403");
      else
        list.finish(id, DownloadState::Done,
                    "C:\\Users\\someone\\Downloads\\Kelvarin\\" + videos[i].title + " [" + videos[i].id + "].mp4");
    }
    double save = 1e9, json = 1e9, kv = 1e9;
    for (auto _ : state) {
      auto t0 = std::chrono::steady_clock::now();
      if (!save_download_history(list, *store).ok()) state.SkipWithError("the history was not saved");
      save = std::min(save, seconds_since(t0));
      t0 = std::chrono::steady_clock::now();
      const std::string text = write_download_history(list.snapshot());
      json = std::min(json, seconds_since(t0));
      t0 = std::chrono::steady_clock::now();
      benchmark::DoNotOptimize(store->kv_set("bench_reference", text));
      kv = std::min(kv, seconds_since(t0));
    }
    state.counters["save_ms"] = 1000 * save;
    state.counters["json_ms"] = 1000 * json;
    state.counters["store_ms"] = 1000 * kv;
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_SaveAThousandEntryHistory)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(bench::iterations(20));

}  // namespace
}  // namespace kelvarin
