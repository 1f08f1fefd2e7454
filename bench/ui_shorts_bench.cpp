// The Shorts page's model over the real Player (libmpv, the stream proxy, a local origin) against
// references measured in the same run:
//
// - A step to the next Short, whose details and streams the page fetched while the one before
//   played, to its first picture, against a bare libmpv program making the same step: from the clip
//   it plays to the same file with the same options at the same address (the local origin, without
//   the page, the Player or the stream proxy). Both play on in the same run, so both see the same
//   machine. Counters "page_ms", "bare_ms" and "ratio" (target: at most 1.3).
// - 200 Shorts stepped through one after another, each to its first picture: resident memory and
//   thread count after all 200 against after the first 20. Counters "rss_ratio" (target: at most
//   1.1) and "thread_growth" (target: 0).
//
// The clips are ffmpeg-made vertical clips (red and blue, told apart on the picture); the details
// are the recorded watch-next answer; the streams of a Short not resolved ahead take 60 ms, as a
// player request to the service would.
#include "BenchFixtures.h"
#include "BenchPlayer.h"
#include "BenchQuick.h"

#include "api/innertube/WatchNext.h"
#include "model/JsonView.h"
#include "player/controller/EngineSetup.h"
#include "player/controller/Player.h"
#include "player/proxy/StreamProxy.h"
#include "settings/SettingsHolder.h"
#include "ui/pages/shorts/ShortsModel.h"
#include "ui/pages/shorts/ShortsPlayerPort.h"

#include "../tests/support/QuietServices.h"
#include "../tests/support/TestUpstream.h"

#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <map>
#include <mutex>
#include <thread>

namespace kelvarin::ui::shorts {
namespace {

using bench::BareMpv;
using bench::WaitingExecutor;
using Clock = std::chrono::steady_clock;

// The allocator set up as the program's start sets it.
const bool kAllocatorAsInTheProgram = (platform::set_up_allocator(), true);

// Two vertical clips told apart by their colour, so a picture left from the Short before never
// counts.
struct VerticalClips {
  bench::MediaFolder folder{"kelvarin-shorts-bench"};
  std::filesystem::path red = folder.colour_clip("red", "360x640", 4);
  std::filesystem::path blue = folder.colour_clip("blue", "360x640", 4);
  std::string red_bytes = bench::read_all(red);
  std::string blue_bytes = bench::read_all(blue);
};
VerticalClips& clips() {
  static VerticalClips c;
  return c;
}

bool is_red(const std::string& id) { return id.starts_with("red"); }
// The Short of number n: red and blue in turn, each an 11-character id.
std::string short_id(size_t n) { return fmt::format("{}{:08d}", n % 2 ? "blu" : "red", n); }

std::vector<VideoItem> batch_from(size_t first, size_t count) {
  std::vector<VideoItem> out;
  for (size_t i = 0; i < count; ++i) {
    VideoItem v;
    v.id = short_id(first + i);
    v.is_short = true;
    out.push_back(std::move(v));
  }
  return out;
}

const WatchNext& recorded_details() {
  static const WatchNext w = [] {
    auto doc = JsonDocument::parse(bench::read_fixture("innertube/next/next-video-chapters-2024-11.json"));
    if (!doc) std::abort();
    return read_watch_next("ud9d5cMDP_0", doc->root());
  }();
  return w;
}

struct ShortsRig {
  ScopedSettings settings;  // the Player's; the page's own below
  WaitingExecutor ui;
  test::JoinedWorker worker;
  ManualClock clock;  // the page's: each step comes after its cooldown
  test::TestUpstream upstream{[](const test::UpstreamRequest& r) {
    const bool red = r.target.find("red") != std::string::npos;
    return test::TestUpstream::serve_bytes(r, red ? clips().red_bytes : clips().blue_bytes, "video/mp4");
  }};
  std::unique_ptr<proxy::StreamProxy> proxy = std::move(proxy::StreamProxy::start()).value();
  std::unique_ptr<player::Player> player;
  ShortsPlayerPort port{[this] { return player.get(); }};
  std::unique_ptr<ShortsModel> model;

  std::mutex cache_mutex;
  std::map<std::string, StreamSet> resolved;

  ShortsRig() {
    player::PlayerServices s = test::quiet_player_services(ui, worker, settings.holder());
    s.engine_factory = test::quiet_engine_factory();
    s.addresses = {[this](const std::string& u, uint32_t m, const std::optional<std::string>& a) {
                     return proxy->hls_url(u, m, a);
                   },
                   [this](const std::string& u, std::optional<uint64_t> l, const std::string& mime) {
                     return proxy->stream_url(u, l, mime);
                   }};
    s.resolve_streams = [this](const std::string& id) { return resolve(id); };
    player = std::make_unique<player::Player>(std::move(s));

    ShortsServices m;
    m.worker = &worker;
    m.executor = &ui;
    m.clock = &clock;
    // No dislike counts asked for; each Short loops.
    m.settings = [] {
      ShortsSettings s;
      s.ryd = false;
      s.autoadvance = false;
      return s;
    };
    m.feed = [](std::optional<std::string>) { return ShortsFeed{batch_from(0, 20), "batch-20", true}; };
    m.more = [](std::string token, bool) -> Result<ShortsSequence> {
      const size_t from = std::stoul(token.substr(6));
      return ShortsSequence{batch_from(from, 20), fmt::format("batch-{}", from + 20)};
    };
    m.details = [](std::string id) -> Result<WatchNext> {
      WatchNext w = recorded_details();
      w.id = std::move(id);
      return w;
    };
    m.comments = [](std::string) -> Result<CommentsPage> { return Error("not in this benchmark"); };
    m.prefetch_streams = [this](std::string id) { worker.run([this, id] { (void)resolve(id); }); };
    model = std::make_unique<ShortsModel>(std::nullopt, port, std::move(m), nullptr);
    if (!ui.run_until([&] { return model->current() != nullptr; })) std::abort();
    if (!pictured(model->current()->id)) std::abort();
  }
  ~ShortsRig() {
    model.reset();
    player.reset();
  }

  // A Short's streams: at once when resolved before, else after a service's round trip.
  Result<StreamSet> resolve(const std::string& id) {
    {
      std::lock_guard lock(cache_mutex);
      if (auto it = resolved.find(id); it != resolved.end()) return it->second;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    StreamSet set;
    set.video_id = id;
    StreamFormat f;
    f.url = upstream.origin() + (is_red(id) ? "/red.mp4" : "/blue.mp4") + "?id=" + id;
    f.mime_type = "video/mp4";
    f.width = 360;
    f.height = 640;
    f.content_length = is_red(id) ? clips().red_bytes.size() : clips().blue_bytes.size();
    set.video_formats = {f};
    std::lock_guard lock(cache_mutex);
    resolved.emplace(id, set);
    return set;
  }

  // Waits until the Player shows the Short's colour.
  bool pictured(std::string id) {
    const bool red = is_red(id);
    return ui.run_until([&] {
      const auto& f = player->frame();
      return player->video() && player->video()->id == id && f &&
             bench::shows_colour(f->pixels.data(), int(f->width), int(f->height), red);
    });
  }
  // Lets what the Short before started (its details, the next one's streams) finish.
  void settle() {
    ui.run_until([&] {
      std::lock_guard lock(cache_mutex);
      return model->index() + 1 >= model->items().size() || resolved.contains(model->items()[model->index() + 1].id);
    });
    ui.run_for(std::chrono::milliseconds(30));
  }
  // One step forward to the next Short's first picture; the seconds it took.
  double step() {
    clock.advance(std::chrono::seconds(1));
    const auto start = Clock::now();
    model->go_next();
    if (!pictured(model->current()->id)) std::abort();
    return std::chrono::duration<double>(Clock::now() - start).count();
  }
};

void BM_StepToFirstFrameRatio(benchmark::State& state) {
  ShortsRig rig;
  // The render buffer in whole blocks of 16 pixels, as the library writes them.
  BareMpv bare(bench::quiet(player::main_engine_options(default_playback_settings(), std::nullopt)), 368, 640);
  const std::string per_file = player::per_file_options({1, false, std::nullopt, false, std::string()});
  bare.open_until(rig.upstream.origin() + "/blue.mp4", per_file, false);
  double ours = 0, reference = 0;
  for (auto _ : state) {
    rig.settle();
    const bool red = is_red(rig.model->items()[rig.model->index() + 1].id);
    ours += rig.step();
    // The bare program steps the same way: from the clip it plays to the next, at its address.
    reference += bare.open_until(rig.upstream.origin() + (red ? "/red.mp4" : "/blue.mp4"), per_file, red);
  }
  const double n = double(state.iterations());
  state.counters["page_ms"] = ours / n * 1e3;
  state.counters["bare_ms"] = reference / n * 1e3;
  state.counters["ratio"] = ours / reference;  // target: at most 1.3
}
BENCHMARK(BM_StepToFirstFrameRatio)->Unit(benchmark::kMillisecond)->Iterations(bench::iterations(20))->UseRealTime();

void BM_Step200Shorts(benchmark::State& state) {
  for (auto _ : state) {
    ShortsRig rig;
    auto steps = [&](size_t count) {
      for (size_t i = 0; i < count; ++i) {
        rig.settle();
        rig.step();
      }
    };
    steps(19);  // the first Short played at the start
    rig.settle();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const size_t threads = bench::thread_count(), rss = bench::rss_kb();
    steps(180);
    rig.settle();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    state.counters["shorts"] = double(rig.model->index() + 1);
    state.counters["thread_growth"] = double(bench::thread_count()) - double(threads);
    state.counters["rss_ratio"] = double(bench::rss_kb()) / double(rss);  // target: at most 1.1
  }
}
BENCHMARK(BM_Step200Shorts)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
}  // namespace kelvarin::ui::shorts
