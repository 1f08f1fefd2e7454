// The playback engine against bare libmpv in the same run: the time from opening a video to its
// first frame (the Player through the stream proxy against a bare program opening the same file
// with the same options), the cost per frame of rendering and publishing it (against a bare
// mpv_render_context_render loop at the same size), and 200 videos opened and closed in a row
// (thread count and resident memory against the baseline). Media is made with ffmpeg at start; the
// allocator is set up as the program sets it.
#include "BenchPlayer.h"
#include "BenchQuick.h"

#include "core/Perf.h"
#include "platform/Platform.h"
#include "player/controller/EngineSetup.h"
#include "player/controller/Player.h"
#include "player/mpv/Mpv.h"
#include "player/mpv/MpvLibrary.h"
#include "player/proxy/StreamProxy.h"
#include "settings/SettingsHolder.h"

#include "../tests/support/QuietServices.h"
#include "../tests/support/TestUpstream.h"

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

namespace kelvarin::player {
namespace {

using bench::BareMpv;
using bench::quiet;
using bench::rss_kb;
using bench::shows_colour;
using bench::thread_count;
using bench::WaitingExecutor;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The allocator set up as the program's start sets it.
const bool kAllocatorAsInTheProgram = (platform::set_up_allocator(), true);

struct Media {
  bench::MediaFolder folder{"kelvarin-player-bench"};
  // Two clips told apart by their colour, so a picture left from the clip before never counts.
  fs::path red = folder.colour_clip("red", "640x360", 4);
  fs::path blue = folder.colour_clip("blue", "640x360", 4);
  fs::path clip_1080 = [this] {
    auto file = folder.path / "clip-1080.mp4";
    bench::ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=25", "-t", "20", "-c:v", "libx264", "-preset",
                   "ultrafast", "-g", "25", "-pix_fmt", "yuv420p", file.string()});
    return file;
  }();
  std::string red_bytes = bench::read_all(red);
  std::string blue_bytes = bench::read_all(blue);
};

Media& media() {
  static Media m;
  return m;
}

// ---------------------------------------------------------------------------------------------
// The Player over the real engine, its streams on a local origin through the real proxy.

struct PlayerRig {
  ScopedSettings settings;
  WaitingExecutor ui;
  test::JoinedWorker worker;
  test::TestUpstream upstream{[](const test::UpstreamRequest& r) {
    bool red = r.target.find("red") != std::string::npos;
    return test::TestUpstream::serve_bytes(r, red ? media().red_bytes : media().blue_bytes, "video/mp4");
  }};
  std::unique_ptr<proxy::StreamProxy> proxy = std::move(proxy::StreamProxy::start()).value();
  std::unique_ptr<Player> player;

  explicit PlayerRig(EngineFactory factory) {
    PlayerServices s = test::quiet_player_services(ui, worker, settings.holder());
    s.engine_factory = std::move(factory);
    s.addresses = {[this](const std::string& u, uint32_t m, const std::optional<std::string>& a) {
                     return proxy->hls_url(u, m, a);
                   },
                   [this](const std::string& u, std::optional<uint64_t> l, const std::string& mime) {
                     return proxy->stream_url(u, l, mime);
                   }};
    s.resolve_streams = [this](const std::string& id) -> Result<StreamSet> {
      StreamSet set;
      set.video_id = id;
      StreamFormat f;
      bool red = id.find("red") != std::string::npos;
      f.url = upstream.origin() + (red ? "/red.mp4" : "/blue.mp4");
      f.mime_type = "video/mp4";
      f.width = 640;
      f.height = 360;
      f.content_length = red ? media().red_bytes.size() : media().blue_bytes.size();
      set.video_formats = {f};
      return set;
    };
    player = std::make_unique<Player>(std::move(s));
  }

  // Opens a video ("red..." or another) and waits for its first picture; the seconds it took.
  double open_to_first_frame(const std::string& id) {
    bool red = id.find("red") != std::string::npos;
    auto start = Clock::now();
    VideoItem v;
    v.id = id;
    player->play_video(v, 0.0);  // from the start, without a resume lookup
    auto pictured = [&] {
      const auto& f = player->frame();
      return f && shows_colour(f->pixels.data(), int(f->width), int(f->height), red);
    };
    if (!ui.run_until(pictured)) std::abort();
    return std::chrono::duration<double>(Clock::now() - start).count();
  }
};

// Both open the same clip in turn within each iteration; the bare program opens the file directly.
void BM_OpenToFirstFrameRatio(benchmark::State& state) {
  PlayerRig rig(test::quiet_engine_factory());
  rig.open_to_first_frame("blue-warmup");  // the engine is made once, as in the program
  BareMpv bare(quiet(main_engine_options(default_playback_settings(), std::nullopt)), 640, 368);
  // The per-file options the Player sends for such a video.
  const std::string per_file = per_file_options({1, false, std::nullopt, false, std::string()});
  double ours = 0, reference = 0;
  int n = 0;
  for (auto _ : state) {
    bool red = n++ % 2 == 0;
    ours += rig.open_to_first_frame(red ? "red" + std::to_string(n) : "blue" + std::to_string(n));
    rig.player->stop();
    reference += bare.open_until((red ? media().red : media().blue).string(), per_file, red);
    bare.command({"stop"});
  }
  double iterations = static_cast<double>(state.iterations());
  state.counters["player_ms"] = ours / iterations * 1e3;
  state.counters["bare_ms"] = reference / iterations * 1e3;
  state.counters["ratio"] = ours / reference;  // target: at most 1.3
}
BENCHMARK(BM_OpenToFirstFrameRatio)->Unit(benchmark::kMillisecond)->Iterations(bench::iterations(20))->UseRealTime();

// Per frame: render and publish (from the engine's counters) against the bare render call, both
// playing the same 1080p clip at the same size at the same time, so both see the same machine.
void BM_RenderCostRatio(benchmark::State& state) {
  const uint32_t w = static_cast<uint32_t>(state.range(0)), h = static_cast<uint32_t>(state.range(1));
  const uint64_t frames = 100;
  auto options = quiet(main_engine_options(default_playback_settings(), std::nullopt));
  std::string file = media().clip_1080.string();
  double ours = 0, reference = 0;
  for (auto _ : state) {
    WaitingExecutor ui;
    auto channel = EngineEventChannel::create(ui, [](EngineEventChannel::Batch) {});
    auto mpv = Mpv::create(options, channel).value();
    mpv->set_render_size(w, h);
    BareMpv bare(options, static_cast<int>(w), static_cast<int>(h));
    set_perf_counting(true);
    (void)mpv->command({"loadfile", file, "replace", "pause=no"});
    bare.command({"loadfile", file.c_str(), "replace", "pause=no"});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // past the first frames
    perf_take_counters();
    bare.reset_counts();
    uint64_t renders = 0, render_us = 0;
    auto until = Clock::now() + std::chrono::seconds(60);
    for (;;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      (void)mpv->take_frame();  // the owner takes frames as the Player does
      auto counts = perf_take_counters();
      renders += counts[size_t(PerfCounter::MpvFrames)];
      render_us += counts[size_t(PerfCounter::MpvRenderMicros)];
      std::lock_guard lock(bare.mutex);
      if ((renders >= frames && bare.renders >= frames) || Clock::now() > until) {
        reference += bare.render_seconds / double(std::max<uint64_t>(bare.renders, 1));
        break;
      }
    }
    set_perf_counting(false);
    ours += double(render_us) / double(std::max<uint64_t>(renders, 1)) / 1e6;
    mpv.reset();
    channel->close();
  }
  double iterations = static_cast<double>(state.iterations());
  state.counters["engine_ms"] = ours / iterations * 1e3;
  state.counters["bare_ms"] = reference / iterations * 1e3;
  state.counters["ratio"] = ours / reference;  // target: at most 1.15
}
BENCHMARK(BM_RenderCostRatio)
    ->Args({1280, 720})
    ->Args({1920, 1080})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench::iterations(5))
    ->UseRealTime();

// 200 videos opened and closed in a row with one engine, then 200 engines made and released: the
// thread count and resident memory afterwards against the baseline after the first round.
void BM_OpenClose200(benchmark::State& state) {
  for (auto _ : state) {
    PlayerRig rig(test::quiet_engine_factory());
    auto round = [&](int count) {
      for (int i = 0; i < count; ++i) {
        rig.open_to_first_frame((i % 2 ? "red" : "blue") + std::to_string(i % 50));
        rig.player->stop();
      }
    };
    round(20);
    size_t threads = thread_count(), rss = rss_kb();
    round(200);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    state.counters["player_thread_growth"] = double(thread_count()) - double(threads);
    state.counters["player_rss_ratio"] = double(rss_kb()) / double(rss);

    auto options = quiet(main_engine_options(default_playback_settings(), std::nullopt));
    WaitingExecutor ui;
    auto channel = EngineEventChannel::create(ui, [](EngineEventChannel::Batch) {});
    for (int i = 0; i < 10; ++i) Mpv::create(options, channel).value().reset();
    threads = thread_count();
    rss = rss_kb();
    for (int i = 0; i < 200; ++i) Mpv::create(options, channel).value().reset();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    state.counters["engine_thread_growth"] = double(thread_count()) - double(threads);
    state.counters["engine_rss_ratio"] = double(rss_kb()) / double(rss);
    channel->close();
  }
}
BENCHMARK(BM_OpenClose200)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
}  // namespace kelvarin::player
