// The program run as it is, against a fake host on 127.0.0.1 (bench/BenchHost.h), on an X server of
// the benchmark's own (Xvfb), drawing with the scene renderer it chooses there:
//
// - A watch link opened while it runs: each round starts the program and waits until it has shown
//   its first frame and printed its first counters (its start-up done), then starts a second
//   program with a watch link, which hands the link over and ends. The time from that start to the
//   first program's "picture moving" mark (the video's second picture) is held against the time from
//   starting libmpv in a window of its own (bench_mpv_window through its OpenGL output on the
//   software rasteriser, as `mpv --vo=gpu --gpu-sw` plays) on the same video's HLS master playlist to
//   its "picture moving" mark (its position moved on from the first picture); the two take turns,
//   each first in every other round. The video: 20 s of ffmpeg's detailed test picture at 1280x720
//   and 25 fps with its sound, as HLS of 2-second segments, which the program reaches through its
//   stream proxy and libmpv's window straight from the host. Target: counter "ratio" (the sums'
//   ratio) at most 1.2; "ratio_min" and "ratio_max" are the spread of the rounds' own ratios, beside
//   the means "program_ms" and "mpv_ms".
// - A watch page kept for back while the mini player plays: the program plays a watch link's clip,
//   then a search link is handed over, so the watch page waits on the back stack while the mini
//   player plays on. Over 6 s of counter lines: the watch page's renders per second (counter
//   "page_renders_per_s", target 0: it shows nothing) and the player views' renders against the
//   engine's frames ("player_renders_per_frame", about 1: the mini player's view once a frame).

#include "BenchChild.h"
#include "BenchDisplay.h"
#include "BenchHost.h"
#include "BenchLibrary.h"
#include "BenchQuick.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A temporary folder with the program's data folder and home, removed at the end.
struct Folder {
  fs::path dir = bench::make_temp_dir();
  ~Folder() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

// How the program starts: its data folder (emptied for each start), the host, the X server, and a
// session bus address that refuses at once. Without an address libdbus (which SDL's sound output
// asks for the session bus while libmpv looks for a sound device) forks to launch a bus, and in a
// sanitized build the forked child can hang for good in the allocator (a lock another thread held
// at the fork), so libmpv would never get past opening the sound output.
platform::SpawnOptions program_options(const fs::path& dir, const std::string& origin) {
  platform::SpawnOptions opts;
  opts.program = KELVARIN_PROGRAM;
  opts.env = {{"KELVARIN_DATA_DIR", (dir / "data").string()},
              {"KELVARIN_ENDPOINTS", origin},
              {"KELVARIN_PERF", ""},
              {"QT_QPA_PLATFORM", "xcb"},
              {"DISPLAY", bench::x_server().display},
              {"HOME", (dir / "home").string()},
              {"XDG_DATA_HOME", (dir / "home/share").string()},
              {"XDG_CONFIG_HOME", (dir / "home/config").string()},
              {"XDG_RUNTIME_DIR", dir.string()},
              {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (dir / "no-bus").string()}};
  return opts;
}

// A fresh program whose start-up is over: its first frame shown, its first counters printed.
std::unique_ptr<bench::WatchedChild> started_program(const platform::SpawnOptions& opts) {
  std::error_code ec;
  fs::remove_all(opts.env[0].second, ec);
  fs::create_directories(opts.env[0].second);
  auto program = bench::WatchedChild::spawn(opts);
  if (!program) return nullptr;
  auto settled = [](const std::string& err) {
    size_t frame = err.find(" ms  first frame\n");
    return frame != std::string::npos && err.find("[perf]", frame) != std::string::npos;
  };
  if (!program->wait_until(settled, 60s)) return nullptr;
  return program;
}

// Starts a second program with `link`, which hands it over; true once it ended having done so.
bool hand_over(const platform::SpawnOptions& opts, const std::string& link) {
  platform::SpawnOptions later = opts;
  later.args = {link};
  auto run = platform::run_process(later, 60s);
  return run && run->exit_code == 0;
}

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void BM_WatchLinkToMovingPicture(benchmark::State& state) {
  if (bench::x_server().display.empty()) return state.SkipWithError("no Xvfb");
  Folder folder;
  bench::ClipHost host(folder.dir, {.seconds = 20, .width = 1280, .height = 720, .hls = true, .source = "testsrc2"});
  const platform::SpawnOptions opts = program_options(folder.dir, host.server.origin());
  double program_total = 0, mpv_total = 0, low = 1e9, high = 0;
  int round = 0;
  for (auto _ : state) {
    std::optional<double> program_ms, mpv_ms;
    auto measure_program = [&] {
      auto program = started_program(opts);
      if (!program) return;
      const std::string id = fmt::format("handoff{:04d}", round);
      const auto start = Clock::now();
      if (!hand_over(opts, "https://www.youtube.com/watch?v=" + id)) return;
      if (program->wait_for("picture moving " + id + "\n", 60s)) program_ms = ms_since(start);
    };
    auto measure_mpv = [&] {
      platform::SpawnOptions mpv;
      mpv.program = KELVARIN_MPV_WINDOW;
      mpv.args = {host.hls_master(), "gpu", "1280", "720"};
      mpv.env = {{"KELVARIN_PERF", ""}, {"DISPLAY", bench::x_server().display}};
      const auto start = Clock::now();
      auto child = bench::WatchedChild::spawn(mpv);
      if (child && child->wait_for("picture moving\n", 60s)) mpv_ms = ms_since(start);
    };
    if (round++ % 2 == 0) {
      measure_program();
      measure_mpv();
    } else {
      measure_mpv();
      measure_program();
    }
    if (!program_ms) return state.SkipWithError("the program's picture did not move");
    if (!mpv_ms) return state.SkipWithError("libmpv's picture did not move");
    state.SetIterationTime(*program_ms / 1000);
    program_total += *program_ms;
    mpv_total += *mpv_ms;
    low = std::min(low, *program_ms / *mpv_ms);
    high = std::max(high, *program_ms / *mpv_ms);
  }
  const double n = double(state.iterations());
  state.counters["program_ms"] = program_total / n;
  state.counters["mpv_ms"] = mpv_total / n;
  state.counters["ratio"] = program_total / mpv_total;
  state.counters["ratio_min"] = low;
  state.counters["ratio_max"] = high;
}
BENCHMARK(BM_WatchLinkToMovingPicture)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench::iterations(8));

// The counters lines printed after `from` in the error stream.
std::vector<std::string> perf_lines(const std::string& err, size_t from) {
  std::vector<std::string> lines;
  for (size_t at = err.find("[perf]", from); at != std::string::npos; at = err.find("[perf]", at + 1)) {
    const size_t end = err.find('\n', at);
    if (end == std::string::npos) break;
    lines.push_back(err.substr(at, end - at));
  }
  return lines;
}

// The figure after `label` in a counters line ("page renders 0.0/s": 0), 0 without one.
double rate_in(const std::string& line, std::string_view label) {
  const size_t at = line.find(label);
  return at == std::string::npos ? 0 : std::strtod(line.c_str() + at + label.size(), nullptr);
}

void BM_KeptWatchPageWhileTheMiniPlayerPlays(benchmark::State& state) {
  if (bench::x_server().display.empty()) return state.SkipWithError("no Xvfb");
  Folder folder;
  bench::ClipHost host(folder.dir, {.seconds = 60});
  const platform::SpawnOptions opts = program_options(folder.dir, host.server.origin());
  const std::string_view page = "page renders ", player = "player renders ", frames = "mpv ";
  int round = 0;
  for (auto _ : state) {
    auto program = started_program(opts);
    if (!program) return state.SkipWithError("the program showed no window");
    const std::string id = fmt::format("keptpage{:03d}", round++);
    if (!hand_over(opts, "https://www.youtube.com/watch?v=" + id) ||
        !program->wait_for("picture moving " + id + "\n", 60s))
      return state.SkipWithError("the video did not play");
    const std::string search = "https://www.youtube.com/results?search_query=kept";
    if (!hand_over(opts, search)) return state.SkipWithError("the search link was not handed over");
    auto err = program->wait_for("hand-off " + search, 30s);
    if (!err) return state.SkipWithError("the search link was not handed over");
    // The counters of the first whole two seconds after the hand-off on: four lines, the first left out.
    const size_t from = err->size();
    err = program->wait_until([&](const std::string& all) { return perf_lines(all, from).size() >= 4; }, 30s);
    if (!err) return state.SkipWithError("no counters");
    const auto lines = perf_lines(*err, from);
    double pages = 0, players = 0, engine = 0;
    for (size_t i = 1; i < 4; ++i) {
      pages += rate_in(lines[i], page);
      players += rate_in(lines[i], player);
      engine += rate_in(lines[i], frames);
    }
    state.counters["page_renders_per_s"] = pages / 3;
    state.counters["player_renders_per_frame"] = engine > 0 ? players / engine : 0;
    state.counters["mpv_fps"] = engine / 3;
  }
}
BENCHMARK(BM_KeptWatchPageWhileTheMiniPlayerPlays)
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(bench::iterations(3));

}  // namespace
}  // namespace kelvarin
