// Cold start of the program to the first frame of its main window, against a bare program that
// loads libmpv and opens an empty Qt Quick window drawn with the scene renderer the program chooses
// (bench/bare_window.cpp), in the same run; both under the offscreen platform and under Xvfb. Each
// iteration starts both, alternating, and takes the "first frame" timing mark each prints
// (milliseconds since its main()) and its peak resident memory at that moment.
//
// Target: the program within 1.3 times the bare program with an empty library, 1.5 times with the
// large one (counter "ratio", the totals' ratio; "ratio_min" and "ratio_max" the lowest and highest
// of single iterations). Peak memory at the first frame is reported for an empty library and for
// one of 50,000 history entries and 500 followed channels (counters "rss_mb" and "bare_rss_mb").

#include "BenchChild.h"
#include "BenchLibrary.h"
#include "BenchQuick.h"
#include "core/Clock.h"
#include "platform/Platform.h"
#include "store/Store.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

namespace kelvarin {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kHistory = 50'000;
constexpr int kChannels = 500;

// A data folder for the program: empty, or with the large library.
struct DataFolder {
  fs::path dir = bench::make_temp_dir();

  explicit DataFolder(bool large) {
    fs::create_directories(dir / "data");
    auto store = Store::open(dir / "data" / "kelvarin.db", system_clock());
    if (!store) std::abort();
    if (!large) return;
    Status st = (*store)->batch([](StoreBatch& b) -> Status {
      for (int i = 0; i < kHistory; ++i) {
        KEL_TRY_STATUS(b.record_history(bench::sample_video(i, i % kChannels)));
        KEL_TRY_STATUS(b.update_history_progress(fmt::format("v{:010}", i), i % 600, 754));
      }
      for (int c = 0; c < kChannels; ++c) {
        KEL_TRY_STATUS(b.upsert_subscription(fmt::format("UC{:022}", c), fmt::format("Channel number {}", c),
                                             std::string("https://yt3.ggpht.com/a")));
      }
      return Status();
    });
    if (!st) std::abort();
  }
  ~DataFolder() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

// An X server for the Xvfb runs, started once. Xvfb picks a free display itself and tells it on a
// pipe (-displayfd) once it accepts clients: on a machine where other X servers come and go (and
// lock files of ended ones stay behind), a display that looks free may not be, and one that looks
// taken may be free.
struct XServer {
  std::unique_ptr<platform::Process> process;
  std::string display;

  XServer() {
    platform::SpawnOptions opts;
    opts.program = "Xvfb";
    opts.args = {"-screen", "0", "1920x1080x24", "-nolisten", "tcp"};
    opts.extra_pipes = {platform::ChildPipe::Write};
    opts.add_pipe_args = [](std::vector<std::string>& args, const std::vector<intptr_t>& ends) {
      args.insert(args.end(), {"-displayfd", std::to_string(ends.at(0))});
    };
    auto started = platform::spawn_process(opts);
    if (!started) return;
    process = std::move(started).value();
    platform::PipeEnd told = process->take_extra_pipe(0);
    std::string number;
    char c = 0;
    while (told.read(&c, 1).value_or(0) == 1 && c != '\n') number += c;
    if (!number.empty()) display = ":" + number;
  }
};

XServer& x_server() {
  static XServer server;
  return server;
}

struct Start {
  double first_frame_ms = 0;
  double peak_rss_mb = 0;
};

// The peak resident memory of a running process so far, in MiB.
double peak_rss_mb(uint32_t pid) {
  std::ifstream status(fmt::format("/proc/{}/status", pid));
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return 0;
}

// Starts a program, waits for its "first frame" mark, reads its memory and ends it.
std::optional<Start> start_once(const std::string& program, bool xvfb, const DataFolder& data) {
  platform::SpawnOptions opts;
  opts.program = program;
  opts.env = {{"KELVARIN_DATA_DIR", (data.dir / "data").string()},
              {"KELVARIN_PERF", ""},
              {"HOME", (data.dir / "home").string()},
              {"XDG_DATA_HOME", (data.dir / "home/share").string()},
              {"XDG_CONFIG_HOME", (data.dir / "home/config").string()},
              {"XDG_RUNTIME_DIR", data.dir.string()},
              {"DBUS_SESSION_BUS_ADDRESS", ""}};
  if (xvfb) {
    opts.env.emplace_back("QT_QPA_PLATFORM", "xcb");
    opts.env.emplace_back("DISPLAY", x_server().display);
  } else {
    opts.env.emplace_back("QT_QPA_PLATFORM", "offscreen");
  }
  auto child = bench::WatchedChild::spawn(opts);
  if (!child) return std::nullopt;
  constexpr std::string_view kMark = " ms  first frame\n";
  const auto err = child->wait_for(kMark, 60s);
  if (!err) {
    // What the start printed tells why it showed nothing: the end of its error stream.
    const std::string printed = child->errors();
    const size_t from = printed.size() > 4000 ? printed.size() - 4000 : 0;
    fmt::print(stderr, "{} ({}, {}) showed no first frame in 60 s; it printed:\n{}\n", program,
               xvfb ? "Xvfb" : "offscreen", data.dir.string(), std::string_view(printed).substr(from));
    return std::nullopt;
  }
  Start start;
  start.peak_rss_mb = peak_rss_mb(child->pid());
  size_t end = err->find(kMark);
  size_t begin = err->rfind("[startup]", end);
  start.first_frame_ms = std::stod(err->substr(begin + 9, end - begin - 9));
  return start;
}

void BM_FirstFrame(benchmark::State& state) {
  const bool xvfb = state.range(0) == 1;
  const bool large = state.range(1) == 1;
  if (xvfb && x_server().display.empty()) {
    state.SkipWithError("no Xvfb");
    return;
  }
  DataFolder data(large);
  double program_ms = 0, bare_ms = 0, rss = 0, bare_rss = 0;
  // The spread: the lowest and the highest ratio of one iteration's two starts.
  double ratio_min = 0, ratio_max = 0;
  for (auto _ : state) {
    auto bare = start_once(KELVARIN_BARE_PROGRAM, xvfb, data);
    auto program = start_once(KELVARIN_PROGRAM, xvfb, data);
    if (!bare || !program) {
      state.SkipWithError("a start showed no first frame");
      return;
    }
    const double ratio = program->first_frame_ms / bare->first_frame_ms;
    ratio_min = bare_ms == 0 ? ratio : std::min(ratio_min, ratio);
    ratio_max = std::max(ratio_max, ratio);
    bare_ms += bare->first_frame_ms;
    program_ms += program->first_frame_ms;
    rss = std::max(rss, program->peak_rss_mb);
    bare_rss = std::max(bare_rss, bare->peak_rss_mb);
    state.SetIterationTime(program->first_frame_ms / 1000.0);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["program_ms"] = program_ms / n;
  state.counters["bare_ms"] = bare_ms / n;
  state.counters["ratio"] = program_ms / bare_ms;
  state.counters["ratio_min"] = ratio_min;
  state.counters["ratio_max"] = ratio_max;
  state.counters["rss_mb"] = rss;
  state.counters["bare_rss_mb"] = bare_rss;
  state.SetLabel(fmt::format("{}, {}", xvfb ? "Xvfb" : "offscreen", large ? "50,000 history, 500 channels" : "empty"));
}
BENCHMARK(BM_FirstFrame)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"xvfb", "large"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench::iterations(10));

}  // namespace
}  // namespace kelvarin
