#pragma once
// What the playback benchmarks share: a benchmark thread that stands for the UI thread, clips made
// by ffmpeg in a temporary folder, a bare libmpv program to measure against (the library's own
// calls, one instance, software rendering), and the process's thread count and resident memory.

#include "core/Executor.h"
#include "platform/Platform.h"
#include "player/mpv/Engine.h"
#include "player/mpv/MpvLibrary.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace kelvarin::bench {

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
  // Runs tasks for that long.
  void run_for(std::chrono::milliseconds span) {
    const auto until = std::chrono::steady_clock::now() + span;
    run_until([&] { return std::chrono::steady_clock::now() >= until; }, span + std::chrono::seconds(1));
  }
  // Runs posted tasks until `done` holds (false after `limit`).
  bool run_until(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
      if (done()) return true;
      std::function<void()> task;
      {
        std::unique_lock lock(m_mutex);
        if (!m_wake.wait_until(lock, std::min(until, std::chrono::steady_clock::now() + std::chrono::milliseconds(5)),
                               [&] { return !m_tasks.empty(); })) {
          if (std::chrono::steady_clock::now() >= until) return done();
          continue;
        }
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

inline void ffmpeg(std::vector<std::string> args) {
  platform::SpawnOptions opt;
  opt.program = "ffmpeg";
  opt.args = {"-hide_banner", "-loglevel", "error", "-nostdin", "-y"};
  opt.args.insert(opt.args.end(), args.begin(), args.end());
  auto out = platform::run_process(opt, std::chrono::seconds(300));
  if (!out.ok() || out->exit_code != 0) std::abort();
}

inline std::string read_all(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A temporary folder of clips, removed with it.
struct MediaFolder {
  std::filesystem::path path;
  explicit MediaFolder(const std::string& name)
      : path(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(platform::current_pid()))) {
    std::filesystem::create_directories(path);
  }
  ~MediaFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  MediaFolder(const MediaFolder&) = delete;
  MediaFolder& operator=(const MediaFolder&) = delete;
  // A clip of one colour ("red") of a size ("640x360"), H.264 at 25 fps.
  std::filesystem::path colour_clip(const std::string& colour, const std::string& size, int seconds) {
    auto file = path / (colour + "-" + size + ".mp4");
    ffmpeg({"-f", "lavfi", "-i", "color=c=" + colour + ":size=" + size + ":rate=25", "-t", std::to_string(seconds),
            "-c:v", "libx264", "-preset", "ultrafast", "-g", "25", "-pix_fmt", "yuv420p", "-movflags", "+faststart",
            file.string()});
    return file;
  }
};

inline player::EngineOptions quiet(player::EngineOptions options) {
  options.emplace_back("ao", "null");
  return options;
}

// Whether the middle of the picture is mostly red (or blue).
inline bool shows_colour(const uint32_t* pixels, int w, int h, bool red) {
  uint32_t p = pixels[size_t(h / 2) * size_t(w) + size_t(w / 2)];
  int b = p & 0xFF, r = (p >> 16) & 0xFF;
  return red ? r > 150 && b < 80 : b > 150 && r < 80;
}

// A bare libmpv program: the library's own calls, one instance, and a thread that renders every
// frame the library reports due into one buffer (as any program must, or the library's video
// output waits for it), timing each render call.
struct BareMpv {
  const player::MpvLibrary& lib = *player::mpv_library().value();
  mpv_handle* handle = nullptr;
  mpv_render_context* ctx = nullptr;
  std::mutex mutex;
  std::condition_variable wake, rendered;
  bool dirty = false, quit = false;
  int width, height;
  player::PixelBuffer buffer;  // 64-byte aligned, as a careful program keeps it
  // Guarded by mutex: what the waiting benchmark looks for, and the render times at the size.
  std::optional<bool> wanted_red;
  bool found = false;
  double render_seconds = 0;
  uint64_t renders = 0;
  std::thread thread;

  BareMpv(const player::EngineOptions& options, int w, int h) : width(w), height(h), buffer(size_t(w) * h) {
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
      auto start = std::chrono::steady_clock::now();
      lib.render_context_render(ctx, params);
      double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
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
    auto start = std::chrono::steady_clock::now();
    command({"loadfile", file.c_str(), "replace", per_file.c_str()});
    std::unique_lock lock(mutex);
    if (!rendered.wait_for(lock, std::chrono::seconds(30), [&] { return found; })) std::abort();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  // Renders counted from now on.
  void reset_counts() {
    std::lock_guard lock(mutex);
    render_seconds = 0;
    renders = 0;
  }
};

inline size_t thread_count() {
  size_t n = 0;
  std::error_code ec;
  for (auto it = std::filesystem::directory_iterator("/proc/self/task", ec);
       it != std::filesystem::directory_iterator(); ++it)
    ++n;
  return n;
}

inline size_t rss_kb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stoul(line.substr(6));
  return 0;
}

}  // namespace kelvarin::bench
