// The Subscriptions page opened while the Home page's refresh of the followed channels runs, as at
// start-up with the cache stale: the page's own refresh and the reads its store notices ask for,
// against the same refresh alone. The followed channels are answered by a fake host on 127.0.0.1
// with the recorded channel page, every channel's videos made its own (so the merged feed holds 30
// videos a channel) and a channel name other than the stored one (so each fetch writes the
// channel's name as well as its list, as after an import). The page is the Subscriptions page's
// model with the program's refresh job, its answers applied on a thread that stands for the
// interface's; each turn starts from a fresh copy of the same library.
//
// Targets, per number of channels (500, and 5,000 for the scale):
// - "cpu_ratio": the processor time of the page opened during Home's refresh, until both are done,
//   at most 1.2 times that of Home's refresh alone (medians of the turns; "cpu_spread" is the
//   alone turns' largest over their smallest);
// - "peak_ratio": the peak resident size of that run at most 1.2 times that of the page opened
//   after Home's refresh has ended, at 500 and at 5,000 channels (where the merged feed, 150,000
//   videos, is most of the memory: Home and the page, reading it as the refresh they share ends,
//   are handed the one feed).
// Also reported: the absolute figures ("cpu_alone_s", "cpu_during_s", "peak_during_mb",
// "peak_after_mb"), the browse requests of the run during ("requests_during", one per channel:
// the page joins Home's refresh) and the merged feed's size ("feed_items").

#include "BenchLibrary.h"
#include "BenchQuick.h"
#include "FakeServer.h"
#include "Fixtures.h"

#include "api/innertube/ChannelFeed.h"
#include "core/Endpoints.h"
#include "core/Worker.h"
#include "settings/SettingsHolder.h"
#include "store/Feed.h"
#include "store/Store.h"
#include "ui/kit/Scheduler.h"
#include "ui/pages/subscriptions/FeedModel.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace kelvarin {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The interface thread's executor and timer: the thread that calls run_until runs what is posted.
class LoopScheduler final : public ui::Scheduler {
 public:
  void post(std::function<void()> task) override {
    std::lock_guard lock(m_mutex);
    m_tasks.push_back({std::chrono::steady_clock::now(), std::move(task)});
    m_wake.notify_all();
  }
  void post_after(std::chrono::milliseconds delay, std::function<void()> task) override {
    std::lock_guard lock(m_mutex);
    m_tasks.push_back({std::chrono::steady_clock::now() + delay, std::move(task)});
    m_wake.notify_all();
  }
  // Runs tasks as they come due until `done` holds (checked after each task, and at least every
  // 50 ms for what other threads change).
  void run_until(const std::function<bool()>& done) {
    while (!done()) {
      std::function<void()> task;
      {
        std::unique_lock lock(m_mutex);
        auto due =
            std::min_element(m_tasks.begin(), m_tasks.end(), [](const Task& a, const Task& b) { return a.at < b.at; });
        const auto now = std::chrono::steady_clock::now();
        if (due == m_tasks.end() || due->at > now) {
          const auto until = due == m_tasks.end() ? now + 50ms : std::min(due->at, now + 50ms);
          m_wake.wait_until(lock, until);
          continue;
        }
        task = std::move(due->task);
        m_tasks.erase(due);
      }
      task();
    }
  }

 private:
  struct Task {
    std::chrono::steady_clock::time_point at;
    std::function<void()> task;
  };
  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::deque<Task> m_tasks;
};

// The fake host: POST /youtubei/v1/browse answers the recorded Videos tab with the channel's own
// video ids (the first five characters of each id are the channel's number) and the recorded name.
class ChannelHost {
 public:
  ChannelHost() : m_page(test::read_fixture("innertube/browse/channel-tab-videos-2026-05.json")) {
    std::set<std::string> ids;
    constexpr std::string_view kKey = R"("videoId":")";
    for (size_t at = m_page.find(kKey); at != std::string::npos; at = m_page.find(kKey, at + 1))
      ids.insert(m_page.substr(at + kKey.size(), 11));
    for (const auto& id : ids)
      for (size_t at = m_page.find(id); at != std::string::npos; at = m_page.find(id, at + 1)) m_places.push_back(at);
    server.on("POST", "/youtubei/v1/browse", [this](const test::FakeRequest& request) {
      test::FakeResponse response;
      response.content_type = "application/json; charset=UTF-8";
      const size_t at = request.body.find(R"("browseId":"UC)");
      const int channel = at == std::string::npos ? 0 : std::stoi(request.body.substr(at + 14, 22));
      response.body = m_page;
      const std::string prefix = fmt::format("{:05}", channel % 100'000);
      for (size_t place : m_places) std::memcpy(response.body.data() + place, prefix.data(), prefix.size());
      return response;
    });
  }

  test::FakeServer server;

 private:
  std::string m_page;
  std::vector<size_t> m_places;
};

std::string channel_id(int n) { return fmt::format("UC{:022}", n); }

long status_kb(const char* key) {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind(key, 0) == 0) return std::strtol(line.c_str() + std::strlen(key), nullptr, 10);
  return 0;
}

double process_cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// A library of `channels` followed channels under their old names, each with one cached video
// fetched a day ago: stale for both pages.
std::unique_ptr<Store> make_library(const fs::path& path, int channels) {
  ManualClock day_ago(static_cast<int64_t>(std::time(nullptr)) - 86'400);
  {
    auto db = Store::open(path, day_ago);
    if (!db) std::abort();
    Status filled = (*db)->batch([&](StoreBatch& b) -> Status {
      for (int i = 0; i < channels; ++i) {
        KEL_TRY_STATUS(b.upsert_subscription(channel_id(i), fmt::format("Old name {}", i), std::nullopt));
        KEL_TRY_STATUS(b.put_feed_cache(channel_id(i), {bench::sample_video(i, i)}));
      }
      return ok_status();
    });
    if (!filled) std::abort();
  }
  auto db = Store::open(path, system_clock());
  if (!db) std::abort();
  return std::move(db).value();
}

constexpr FeedFlags kFlags{true, false, false};

enum class Run { RefreshAlone, OpenDuring, OpenAfter };

struct Outcome {
  double cpu_s = 0;
  double peak_mb = 0;
  size_t requests = 0;
  size_t feed_items = 0;
};

Outcome run_once(Run run, int channels, ChannelHost& host, const fs::path& dir, int turn) {
  const fs::path path = dir / fmt::format("library-{}.db", turn);
  std::unique_ptr<Store> db = make_library(path, channels);
  Outcome out;
  {
    SettingsHolder settings;
    LoopScheduler loop;
    host.server.clear_requests();
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    const double cpu_before = process_cpu_seconds();

    // Home's refresh of stale channels, as the Home feed job runs it.
    auto home_progress = std::make_shared<FeedRefreshProgress>();
    std::atomic<bool> home_done{false};
    std::thread home([&] {
      auto refreshed = refresh_subscription_feed(*db, std::nullopt, home_progress,
                                                 channel_uploads_fetch(*db, ContentLocale{"en", "US"}), kFlags);
      if (!refreshed) std::abort();
      home_done = true;
    });
    std::unique_ptr<ui::feed::FeedModel> page;
    auto open_page = [&] {
      ui::library::LibraryServices s;
      s.worker = &thread_worker();
      s.ui = &loop;
      s.store = db.get();
      s.settings = &settings;
      s.signed_in = [] { return false; };
      s.watched = [](const std::string&) { return false; };
      s.toast = [](std::string) {};
      s.friendly_error = [](std::string_view text) { return std::string(text); };
      // The program's job signed out: the followed channels refreshed.
      s.refresh_feed = [&db](ProfileFilter filter, std::shared_ptr<FeedRefreshProgress> progress, bool) {
        return refresh_subscription_feed(*db, filter, progress, channel_uploads_fetch(*db, ContentLocale{"en", "US"}),
                                         kFlags);
      };
      page = std::make_unique<ui::feed::FeedModel>(std::move(s), [] {});
      loop.run_until([&] { return page->ready(); });
      loop.run_until([&] { return !page->refreshing(); });
    };
    if (run == Run::OpenDuring) {
      // Opened once Home's refresh is a tenth of the way.
      loop.run_until([&] { return home_progress->done.load() >= static_cast<uint64_t>(channels / 10); });
      open_page();
    }
    home.join();
    if (run == Run::OpenAfter) open_page();
    // Whatever the page's reads still have in flight is part of the run.
    loop.run_until([&] { return wait_for_thread_worker_jobs(0ms); });
    out.cpu_s = process_cpu_seconds() - cpu_before;
    out.peak_mb = double(status_kb("VmHWM:")) / 1024;
    out.requests = host.server.requests_to("/youtubei/v1/browse").size();
    if (page) out.feed_items = page->feed().size();
    page.reset();
  }
  db.reset();
  for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(fs::path(path.string() + suffix));
  return out;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void BM_SubscriptionsOpenedDuringHomesRefresh(benchmark::State& state) {
  // A quick run: a tenth of the channels, one turn.
  const int channels = static_cast<int>(state.range(0)) / (bench::quick_run() ? 10 : 1);
  const int turns = bench::quick_run() ? 1 : channels >= 5'000 ? 3 : 5;
  ChannelHost host;
  ScopedEndpoints hosts{endpoints_at(host.server.origin())};
  const fs::path dir = bench::make_temp_dir();
  std::map<Run, std::vector<double>> cpu, peak;
  size_t requests = 0, items = 0;
  for (auto _ : state) {
    for (int turn = 0; turn < turns; ++turn) {
      // Interleaved, so that a change of the machine's load falls on every kind alike.
      for (Run run : {Run::RefreshAlone, Run::OpenDuring, Run::OpenAfter}) {
        const Outcome o = run_once(run, channels, host, dir, turn);
        cpu[run].push_back(o.cpu_s);
        peak[run].push_back(o.peak_mb);
        if (run == Run::OpenDuring) requests = std::max(requests, o.requests);
        if (run == Run::OpenAfter) items = o.feed_items;
      }
    }
  }
  fs::remove_all(dir);
  const auto& alone = cpu[Run::RefreshAlone];
  state.counters["cpu_ratio"] = median(cpu[Run::OpenDuring]) / median(alone);
  state.counters["cpu_spread"] =
      *std::max_element(alone.begin(), alone.end()) / *std::min_element(alone.begin(), alone.end());
  state.counters["peak_ratio"] = median(peak[Run::OpenDuring]) / median(peak[Run::OpenAfter]);
  state.counters["cpu_alone_s"] = median(alone);
  state.counters["cpu_during_s"] = median(cpu[Run::OpenDuring]);
  state.counters["peak_during_mb"] = median(peak[Run::OpenDuring]);
  state.counters["peak_after_mb"] = median(peak[Run::OpenAfter]);
  state.counters["requests_during"] = static_cast<double>(requests);
  state.counters["feed_items"] = static_cast<double>(items);
}
BENCHMARK(BM_SubscriptionsOpenedDuringHomesRefresh)->Arg(500)->Arg(5'000)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
}  // namespace kelvarin
