// Importing large history files into a fresh store: a Google Takeout watch history of 50,000
// entries (pretty-printed as Takeout writes it) and a FreeTube history of 50,000 lines.
//
// Targets: each import under 5 s, and its peak memory (resident set above what the process held
// before the import) below 3 times the file's size (counter "mem_over_file"). Also reported: the
// file's size in MB ("file_mb") and the entries written per second ("entries_per_s").
//
// Our own backup holding one playlist of 100,000 videos against the same backup holding 100,000
// history entries of those videos, each into a fresh store in the same iteration (their order
// turns each time): the playlist costs at most 2 times the history (counter
// "playlist_over_history", the worst iteration's; "history_s" and "playlist_s" their medians).

#include "BenchQuick.h"
#include "import/Import.h"
#include "model/ItemsJson.h"
#include "settings/SettingsHolder.h"
#include "store/Store.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin {
namespace {

namespace fs = std::filesystem;

// Both generators write exactly this many entries, and run_import rejects an import that reports
// another count.
constexpr int kEntries = 50'000;

fs::path make_temp_dir() {
  // mkdtemp replaces the six X's in place, so it needs a writable string that ends in them; the
  // same string then holds the created folder's path.
  std::string tmpl = (fs::temp_directory_path() / "kelvarin-import-bench-XXXXXX").string();
  if (!::mkdtemp(tmpl.data())) std::abort();
  return tmpl;
}

std::string title(int n) {
  return n % 10 == 0 ? fmt::format("Обзор номер {} — Большой выпуск \\u0026 музыки", n)
                     : fmt::format("Episode {} of the long running show about building things", n);
}

std::string takeout_history() {
  std::string out = "[";
  for (int i = 0; i < kEntries; ++i) {
    if (i) out += ",";
    int ch = i % 500;
    out += fmt::format(
        "{{\n"
        "  \"header\": \"YouTube\",\n"
        "  \"title\": \"Watched {}\",\n"
        "  \"titleUrl\": \"https://www.youtube.com/watch?v\\u003dv{:010}\",\n"
        "  \"subtitles\": [{{\n"
        "    \"name\": \"Channel number {}\",\n"
        "    \"url\": \"https://www.youtube.com/channel/UC{:022}\"\n"
        "  }}],\n"
        "  \"time\": \"2024-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}Z\",\n"
        "  \"products\": [\"YouTube\"],\n"
        "  \"activityControls\": [\"YouTube watch history\"]\n"
        "}}",
        title(i), i, ch, ch, 1 + i % 12, 1 + i % 28, i % 24, i % 60, (i / 60) % 60, i % 1000);
  }
  out += "]";
  return out;
}

std::string freetube_history() {
  std::string out;
  for (int i = 0; i < kEntries; ++i) {
    int ch = i % 500;
    out += fmt::format(
        "{{\"videoId\":\"v{:010}\",\"title\":\"{}\",\"author\":\"Channel number {}\",\"authorId\":\"UC{:022}\","
        "\"published\":{},\"description\":\"A short description of the video, as FreeTube keeps it.\","
        "\"viewCount\":{},\"lengthSeconds\":{},\"watchProgress\":{}.5,\"timeWatched\":{},\"isLive\":false,"
        "\"type\":\"video\",\"_id\":\"{:016x}\"}}\n",
        i, title(i), ch, ch, 1'600'000'000'000LL + i * 1000LL, 1000 + i * 37, 60 + i % 3600, i % 600,
        1'700'000'000'000LL - i * 60'000LL, 0x9e3779b97f4a7c15ULL * uint64_t(i + 1));
  }
  return out;
}

// Resident memory in bytes: the current size and the peak since the last reset.
long status_kb(const char* key) {
  // The key includes its colon and must start the line; strtol then skips the blanks and stops at
  // the unit. The result is in kB, which run_import multiplies by 1024, or -1 when no line
  // matches.
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key, 0) == 0) return std::strtol(line.c_str() + std::string_view(key).size(), nullptr, 10);
  return -1;
}
// Writing 5 makes Linux set VmHWM back to the current resident size. Without it the peak would
// still include building the text and the imports before.
void reset_peak() { std::ofstream("/proc/self/clear_refs") << "5"; }

void run_import(benchmark::State& state, const std::string& name, const std::string& text) {
  ScopedSettings settings;
  fs::path dir = make_temp_dir();
  fs::path file = dir / name;
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // the first import reads it.
  std::ofstream(file, std::ios::binary) << text;
  const double file_bytes = double(text.size());

  double worst_ratio = 0;
  int run = 0;
  for (auto _ : state) {
    state.PauseTiming();
    fs::path db_path = dir / fmt::format("kelvarin-{}.db", run++);
    auto opened = Store::open(db_path, system_clock());
    if (!opened) {
      state.SkipWithError(opened.error().to_string().c_str());
      break;
    }
    std::unique_ptr<Store> db = std::move(opened).value();
    // The order matters: freed heap pages go back to the system first, since the import could
    // otherwise reuse them without raising the resident size, then the peak is reset, then the
    // starting size is read. The text is still held in memory, but it is part of that starting
    // size and so is not charged to the import.
    malloc_trim(0);
    reset_peak();
    long before_kb = status_kb("VmRSS:");
    state.ResumeTiming();

    auto result = import_file(*db, settings.holder(), file);

    state.PauseTiming();
    // The peak is read before anything else is done with the result or the store.
    long peak_kb = status_kb("VmHWM:");
    if (!result || result->history != uint64_t(kEntries)) {
      state.SkipWithError(result ? "wrong count" : result.error().to_string().c_str());
      break;
    }
    // For a file of 20,000,000 bytes, a peak 40,000 kB above the start gives 40,960,000 /
    // 20,000,000 = 2.05.
    worst_ratio = std::max(worst_ratio, double(peak_kb - before_kb) * 1024.0 / file_bytes);
    // The store is closed before its files go; SQLite may already have removed the -wal and -shm
    // files, and fs::remove does not treat a missing file as an error.
    db.reset();
    fs::remove(db_path);
    fs::remove(fs::path(db_path.string() + "-wal"));
    fs::remove(fs::path(db_path.string() + "-shm"));
    state.ResumeTiming();
  }
  state.counters["mem_over_file"] = worst_ratio;
  state.counters["file_mb"] = file_bytes / 1e6;
  state.counters["entries_per_s"] =
      benchmark::Counter(double(kEntries) * double(state.iterations()), benchmark::Counter::kIsRate);
  fs::remove_all(dir);
}

constexpr int kBackupVideos = 100'000;

// Our own backup with `part` ("history" or "playlists") holding the 100,000 videos.
std::string backup_of(std::string_view part) {
  std::string out = fmt::format("{{\"kelvarin\":1,\"{}\":[", part);
  if (part == "playlists") out += "{\"name\":\"Everything\",\"videos\":[";
  for (int i = 0; i < kBackupVideos; ++i) {
    VideoItem v;
    v.id = fmt::format("v{:010}", i);
    v.title = title(i);
    v.channel_name = fmt::format("Channel number {}", i % 500);
    v.channel_id = fmt::format("UC{:022}", i % 500);
    v.thumbnail = fmt::format("https://i.ytimg.com/vi/{}/mqdefault.jpg", v.id);
    // Minutes are not split into hours in the text: 3,659 seconds become "60:59".
    v.duration_secs = 60 + i % 3600;
    v.duration_text = fmt::format("{}:{:02}", v.duration_secs.value_or(0) / 60, v.duration_secs.value_or(0) % 60);
    v.views_text = fmt::format("{} views", 1000 + i * 37);
    if (i) out += ",";
    if (part == "playlists") out += write_video_item_json(v);
    else
      out += fmt::format("{{\"video\":{},\"progress\":{}.5,\"duration\":{}}}", write_video_item_json(v), i % 600,
                         *v.duration_secs);
  }
  // A playlist backup has two more levels to close, the videos array and the playlist object.
  out += part == "playlists" ? "]}]}" : "]}";
  return out;
}

// Sorts its own copy. For an even count it takes the upper of the middle two, so the third
// smallest of four; an empty list gives 0.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

void BM_ImportPlaylistVersusHistory(benchmark::State& state) {
  ScopedSettings settings;
  fs::path dir = make_temp_dir();
  const fs::path history_file = dir / "history-backup.json";
  const fs::path playlist_file = dir / "playlist-backup.json";
  std::ofstream(history_file, std::ios::binary) << backup_of("history");
  std::ofstream(playlist_file, std::ios::binary) << backup_of("playlists");

  int run = 0;
  // Seconds one import into a fresh store took; 0 when it failed.
  auto timed_import = [&](const fs::path& file, bool playlist) -> double {
    const fs::path db_path = dir / fmt::format("kelvarin-{}.db", run++);
    auto opened = Store::open(db_path, system_clock());
    if (!opened) return 0;
    std::unique_ptr<Store> db = std::move(opened).value();
    // The clock starts after the store is open and stops before it is closed and deleted, so only
    // the import counts.
    const auto t0 = std::chrono::steady_clock::now();
    auto result = import_file(*db, settings.holder(), file);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const bool ok = result && (playlist ? result->videos : result->history) == uint64_t(kBackupVideos);
    db.reset();
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(fs::path(db_path.string() + suffix));
    return ok ? s : 0;
  };

  std::vector<double> history_s, playlist_s;
  double worst = 0;
  for (auto _ : state) {
    // The number of finished iterations decides the order: history first in the first, playlist
    // first in the second, so neither side always gains from running second.
    const bool playlist_first = history_s.size() % 2 == 1;
    double p = playlist_first ? timed_import(playlist_file, true) : 0;
    const double h = timed_import(history_file, false);
    if (!playlist_first) p = timed_import(playlist_file, true);
    // A failed import returns 0, so this test also keeps the ratio below from dividing by zero.
    if (h == 0 || p == 0) {
      state.SkipWithError("an import failed");
      break;
    }
    history_s.push_back(h);
    playlist_s.push_back(p);
    worst = std::max(worst, p / h);
  }
  state.counters["playlist_over_history"] = worst;
  state.counters["history_s"] = median(history_s);
  state.counters["playlist_s"] = median(playlist_s);
  fs::remove_all(dir);
}

// The text is generated while the argument is evaluated, before run_import starts its loop.
void BM_ImportTakeoutHistory(benchmark::State& state) { run_import(state, "watch-history.json", takeout_history()); }
void BM_ImportFreeTubeHistory(benchmark::State& state) { run_import(state, "history.db", freetube_history()); }

// With real time, the waits for the disk count too, also in the rate entries_per_s.
BENCHMARK(BM_ImportTakeoutHistory)->Unit(benchmark::kMillisecond)->Iterations(bench::iterations(3))->UseRealTime();
BENCHMARK(BM_ImportFreeTubeHistory)->Unit(benchmark::kMillisecond)->Iterations(bench::iterations(3))->UseRealTime();
BENCHMARK(BM_ImportPlaylistVersusHistory)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench::iterations(4))
    ->UseRealTime();

}  // namespace
}  // namespace kelvarin
