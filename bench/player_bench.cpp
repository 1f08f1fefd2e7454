// The playback engine against bare libmpv in the same run: the time from opening a video to its
// first frame (the Player through the stream proxy against a bare program opening the same file
// with the same options), the cost per frame of rendering and publishing it (against a bare
// mpv_render_context_render loop at the same size), and 200 videos opened and closed in a row
// (thread count and resident memory against the baseline). Media is made with ffmpeg at start; the
// allocator is set up as the program sets it.
#include "platform/Platform.h"
#include "player/controller/EngineSetup.h"
#include "player/controller/Player.h"
#include "player/mpv/EnginePerf.h"
#include "player/mpv/Mpv.h"
#include "player/mpv/MpvLibrary.h"
#include "player/proxy/StreamProxy.h"
#include "settings/SettingsHolder.h"

#include "../tests/player/QuietServices.h"
#include "../tests/proxy/TestUpstream.h"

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

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The allocator set up as the program's start sets it.
const bool kAllocatorAsInTheProgram = (platform::return_large_blocks_to_system(), true);

// The UI thread of the benchmark: tasks run when the benchmark thread waits for something.
class WaitingExecutor final : public Executor {
 public:
  void post(std::function<void()> task) override {
    {
      std::lock_guard lock(m_mutex);
      m_tasks.push_back(std::move(task));
    }
    m_wake.notify_one();
  }
  // Runs posted tasks until `done` holds (false after 30 s).
  bool run_until(const std::function<bool()>& done) {
    auto until = Clock::now() + std::chrono::seconds(30);
    for (;;) {
      if (done()) return true;
      std::function<void()> task;
      {
        std::unique_lock lock(m_mutex);
        if (!m_wake.wait_until(lock, until, [&] { return !m_tasks.empty(); })) return false;
        task = std::move(m_tasks.front());
        m_tasks.pop_front();
      }
      task();
    }
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::deque<std::function<void()>> m_tasks;
};

void ffmpeg(std::vector<std::string> args) {
  platform::SpawnOptions opt;
  opt.program = "ffmpeg";
  opt.args = {"-hide_banner", "-loglevel", "error", "-nostdin", "-y"};
  opt.args.insert(opt.args.end(), args.begin(), args.end());
  auto out = platform::run_process(opt, std::chrono::seconds(300));
  if (!out.ok() || out->exit_code != 0) std::abort();
}

std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Media {
  fs::path folder = fs::temp_directory_path() / ("kelvarin-player-bench-" + std::to_string(platform::current_pid()));
  fs::path red, blue, clip_1080;
  std::string red_bytes, blue_bytes;
  Media() {
    fs::create_directories(folder);
    // Two clips told apart by their colour, so a picture left from the clip before never counts.
    red = folder / "red.mp4";
    blue = folder / "blue.mp4";
    for (auto [file, colour] : {std::pair{red, "red"}, std::pair{blue, "blue"}})
      ffmpeg({"-f", "lavfi", "-i", std::string("color=c=") + colour + ":size=640x360:rate=25", "-t", "4", "-c:v",
              "libx264", "-preset", "ultrafast", "-g", "25", "-pix_fmt", "yuv420p", "-movflags", "+faststart",
              file.string()});
    clip_1080 = folder / "clip-1080.mp4";
    ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=25", "-t", "20", "-c:v", "libx264", "-preset",
            "ultrafast", "-g", "25", "-pix_fmt", "yuv420p", clip_1080.string()});
    red_bytes = read_all(red);
    blue_bytes = read_all(blue);
  }
  ~Media() {
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
};

Media& media() {
  static Media m;
  return m;
}

EngineOptions quiet(EngineOptions options) {
  options.emplace_back("ao", "null");
  return options;
}

// Whether the middle of the picture is mostly red (or blue).
bool shows_colour(const uint32_t* pixels, int w, int h, bool red) {
  uint32_t p = pixels[size_t(h / 2) * size_t(w) + size_t(w / 2)];
  int b = p & 0xFF, r = (p >> 16) & 0xFF;
  return red ? r > 150 && b < 80 : b > 150 && r < 80;
}

// ---------------------------------------------------------------------------------------------
// A bare libmpv program: the library's own calls, one instance, software rendering.

// A bare libmpv program: the library's own calls, one instance, and a thread that renders every
// frame the library reports due into one buffer (as any program must, or the library's video
// output waits for it), timing each render call.
struct BareMpv {
  const MpvLibrary& lib = *mpv_library().value();
  mpv_handle* handle = nullptr;
  mpv_render_context* ctx = nullptr;
  std::mutex mutex;
  std::condition_variable wake, rendered;
  bool dirty = false, quit = false;
  int width, height;
  PixelBuffer buffer;  // 64-byte aligned, as a careful program keeps it
  // Guarded by mutex: what the waiting benchmark looks for, and the render times at the size.
  std::optional<bool> wanted_red;
  bool found = false;
  double render_seconds = 0;
  uint64_t renders = 0;
  std::thread thread;

  BareMpv(const EngineOptions& options, int w, int h) : width(w), height(h), buffer(size_t(w) * h) {
    handle = lib.create();
    for (const auto& [k, v] : options) lib.set_option_string(handle, k.c_str(), v.c_str());
    lib.initialize(handle);
    mpv_render_param params[] = {{MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_SW)},
                                 {MPV_RENDER_PARAM_INVALID, nullptr}};
    lib.render_context_create(&ctx, handle, params);
    lib.render_context_set_update_callback(
        ctx,
        [](void* self) {
          auto* b = static_cast<BareMpv*>(self);
          std::lock_guard lock(b->mutex);
          b->dirty = true;
          b->wake.notify_all();
        },
        this);
    thread = std::thread([this] { loop(); });
  }
  ~BareMpv() {
    {
      std::lock_guard lock(mutex);
      quit = true;
    }
    wake.notify_all();
    thread.join();
    lib.render_context_free(ctx);
    command({"quit"});
    lib.terminate_destroy(handle);
  }
  void loop() {
    for (;;) {
      {
        std::unique_lock lock(mutex);
        wake.wait(lock, [&] { return dirty || quit; });
        if (quit) return;
        dirty = false;
      }
      if (!(lib.render_context_update(ctx) & MPV_RENDER_UPDATE_FRAME)) continue;
      int size[2] = {width, height};
      size_t stride = size_t(width) * 4;
      int block = 0;
      mpv_render_param params[] = {{MPV_RENDER_PARAM_SW_SIZE, size},
                                   {MPV_RENDER_PARAM_SW_FORMAT, const_cast<char*>("bgr0")},
                                   {MPV_RENDER_PARAM_SW_STRIDE, &stride},
                                   {MPV_RENDER_PARAM_SW_POINTER, buffer.data()},
                                   {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &block},
                                   {MPV_RENDER_PARAM_INVALID, nullptr}};
      auto start = Clock::now();
      lib.render_context_render(ctx, params);
      double took = std::chrono::duration<double>(Clock::now() - start).count();
      std::lock_guard lock(mutex);
      render_seconds += took;
      ++renders;
      if (wanted_red && !found && shows_colour(buffer.data(), width, height, *wanted_red)) {
        found = true;
        rendered.notify_all();
      }
    }
  }
  void command(std::vector<const char*> args) {
    args.push_back(nullptr);
    lib.command(handle, args.data());
  }
  // Opens the file and waits until its colour is on the picture; the seconds it took.
  double open_until(const std::string& file, const std::string& per_file, bool red) {
    {
      std::lock_guard lock(mutex);
      wanted_red = red;
      found = false;
    }
    auto start = Clock::now();
    command({"loadfile", file.c_str(), "replace", per_file.c_str()});
    std::unique_lock lock(mutex);
    if (!rendered.wait_for(lock, std::chrono::seconds(30), [&] { return found; })) std::abort();
    return std::chrono::duration<double>(Clock::now() - start).count();
  }
  // Renders counted from now on.
  void reset_counts() {
    std::lock_guard lock(mutex);
    render_seconds = 0;
    renders = 0;
  }
};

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
    PlayerServices s = test::quiet_player_services(ui, worker);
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
  BareMpv bare(quiet(main_engine_options(default_settings(), std::nullopt)), 640, 368);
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
BENCHMARK(BM_OpenToFirstFrameRatio)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

// Per frame: render and publish (from the engine's counters) against the bare render call, both
// playing the same 1080p clip at the same size at the same time, so both see the same machine.
void BM_RenderCostRatio(benchmark::State& state) {
  const uint32_t w = static_cast<uint32_t>(state.range(0)), h = static_cast<uint32_t>(state.range(1));
  const uint64_t frames = 100;
  auto options = quiet(main_engine_options(default_settings(), std::nullopt));
  std::string file = media().clip_1080.string();
  double ours = 0, reference = 0;
  for (auto _ : state) {
    WaitingExecutor ui;
    auto channel = EngineEventChannel::create(ui, [](EngineEventChannel::Batch) {});
    auto mpv = Mpv::create(options, channel).value();
    mpv->set_render_size(w, h);
    BareMpv bare(options, static_cast<int>(w), static_cast<int>(h));
    set_engine_perf_on(true);
    (void)mpv->command({"loadfile", file, "replace", "pause=no"});
    bare.command({"loadfile", file.c_str(), "replace", "pause=no"});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // past the first frames
    take_engine_perf();
    bare.reset_counts();
    EnginePerfSnapshot total;
    auto until = Clock::now() + std::chrono::seconds(60);
    for (;;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      (void)mpv->take_frame();  // the owner takes frames as the Player does
      auto p = take_engine_perf();
      total.renders += p.renders;
      total.render_us += p.render_us;
      total.copy_us += p.copy_us;
      std::lock_guard lock(bare.mutex);
      if ((total.renders >= frames && bare.renders >= frames) || Clock::now() > until) {
        reference += bare.render_seconds / double(std::max<uint64_t>(bare.renders, 1));
        break;
      }
    }
    set_engine_perf_on(false);
    ours += double(total.render_us + total.copy_us) / double(std::max<uint64_t>(total.renders, 1)) / 1e6;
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
    ->Iterations(5)
    ->UseRealTime();

size_t thread_count() {
  size_t n = 0;
  std::error_code ec;
  for (auto it = fs::directory_iterator("/proc/self/task", ec); it != fs::directory_iterator(); ++it) ++n;
  return n;
}

size_t rss_kb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stoul(line.substr(6));
  return 0;
}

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

    auto options = quiet(main_engine_options(default_settings(), std::nullopt));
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
