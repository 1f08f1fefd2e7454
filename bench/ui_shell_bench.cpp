// A long session in the main window: 500 navigations back and forth over watch pages read from the
// recorded watch answers, then 200 autoplay advances on the watch page (the player moving to the
// next video, whose page the shell opens on the next frame).
//
// Every push onto the back stack keeps it at 40 entries, releasing the oldest page, so the pages
// alive stay bounded however long the session. Targets: the resident memory after the run within
// 10 % of the resident memory after the first 40 navigations (counter "rss_ratio" at most 1.10), and
// no thread left behind (counter "thread_growth" 0). Measure with a release build: a sanitizer build
// keeps freed memory in quarantine.

#include "BenchFixtures.h"
#include "BenchQuick.h"
#include "BenchShell.h"

#include "api/innertube/WatchNext.h"
#include "model/JsonView.h"
#include "ui/app/Navigation.h"
#include "ui/app/ScreenLayout.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace kelvarin {
namespace {

using namespace kelvarin::ui;

// A watch page as the shell keeps it: everything read from its watch answer.
struct RecordedWatchPage final : ShellPage {
  explicit RecordedWatchPage(WatchNext next) : data(std::move(next)) {}
  std::string_view kind() const override { return "WatchPage"; }
  WatchNext data;
};

struct Host final : bench::QuietNavigationHost {
  std::vector<std::string> answers;
  size_t made = 0;

  PageRef make_page(const Route& r) override {
    const std::string& text = answers[made++ % answers.size()];
    auto doc = JsonDocument::parse(text);
    const auto* watch = std::get_if<route::Watch>(&r);
    WatchNext next = doc ? read_watch_next(watch ? watch->video_id : "home", doc->root()) : WatchNext{};
    return std::make_shared<RecordedWatchPage>(std::move(next));
  }
};

long resident_kib() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

int thread_count() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/task")) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') ++n;
    closedir(d);
  }
  return n;
}

std::string video_id(int n) { return fmt::format("v{:010}", n); }

void BM_LongSessionKeepsMemoryBounded(benchmark::State& state) {
  Host host;
  for (const char* name :
       {"next-video-chapters-2024-11.json", "next-video-cclicensed-2026-06.json", "next-mix-2026-01.json",
        "next-video-description-pewdiepie-2026-06.json", "next-collaborators-2026-06.json"})
    host.answers.push_back(bench::read_fixture(std::string("innertube/next/") + name));
  for (const auto& a : host.answers)
    if (a.empty()) {
      state.SkipWithError("recorded watch answers not found");
      return;
    }

  double ratio = 0, growth = 0, after_40 = 0, after_run = 0;
  for (auto _ : state) {
    ScreenLayout layout(host, [] {});
    Navigation nav(host, layout, route::Home{});
    const int threads_before = thread_count();
    long rss_40 = 0;
    int n = 0;
    // Forward most of the time, now and then back a few steps and forward again.
    for (int step = 0; step < 500; ++step) {
      if (step % 10 == 9) {
        nav.go_back();
        nav.go_back();
        nav.go_forward();
      } else {
        nav.navigate(route::Watch{video_id(n++), std::nullopt, std::nullopt});
      }
      if (step == 39) rss_40 = resident_kib();
    }
    for (int i = 0; i < 200; ++i) {
      nav.replace_watch_video(video_id(n++));
      nav.apply_pending();
    }
    const long rss_end = resident_kib();
    benchmark::DoNotOptimize(nav.back_stack().size());
    ratio = rss_40 > 0 ? static_cast<double>(rss_end) / static_cast<double>(rss_40) : 0;
    growth = thread_count() - threads_before;
    after_40 = static_cast<double>(rss_40);
    after_run = static_cast<double>(rss_end);
    if (nav.back_stack().size() > Navigation::kMaxBackEntries) state.SkipWithError("the back stack grew past 40");
  }
  state.counters["rss_ratio"] = ratio;
  state.counters["thread_growth"] = growth;
  state.counters["rss_after_40_kib"] = after_40;
  state.counters["rss_after_run_kib"] = after_run;
  state.counters["pages_made"] = static_cast<double>(host.made);
}
BENCHMARK(BM_LongSessionKeepsMemoryBounded)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kelvarin
