// Memory per visited page: the program (run as it is, offscreen) against a fake host on 127.0.0.1
// gets 100 watch links handed over one after another by later starts, as a user opening videos from
// elsewhere would. Every page is the recorded video page (its up-next list, its comments) with
// thumbnail and avatar addresses of its own on the fake host, which serves one JPEG for all of them,
// and every video plays an ffmpeg-made clip of 10 s. The private memory of the program (its own
// pages: heap, decoded images, frames) is read after 40 links, when the back stack of 40 pages is
// full, and after 100, each time once the page has come in (its comments asked for, then a second
// without a request to the host) and a second more, while the clip still plays: a reading as a clip
// ends, or while a page still comes in, catches a passing state at one point and not at the other.
//
// Target: private memory after 100 pages at most 1.05 times that after 40 (counter "ratio"): past
// the back stack's length a new page costs what a released one gave back. Also reported: the two
// figures in MiB ("private_40_mb", "private_100_mb") and the growth per page between them
// ("per_page_kb").

#include "BenchChild.h"
#include "BenchHost.h"
#include "BenchLibrary.h"
#include "BenchQuick.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace kelvarin {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kPages = 100;
constexpr int kBackStack = 40;

// A video id of the id alphabet for page n.
std::string video_id(int n) { return fmt::format("pgmem{:06d}", n); }

// The private memory of a process (what it wrote and only it holds: its heap, decoded images,
// frames), in MiB. Clean pages are left out: the pages of its libraries count as private while no
// other process maps them, so they came and went by tens of MiB as other programs using Qt (a
// parallel run, a test) started and ended.
double private_mb(uint32_t pid) {
  std::ifstream in(fmt::format("/proc/{}/smaps_rollup", pid));
  std::string line;
  double kb = 0;
  while (std::getline(in, line)) {
    if (line.rfind("Private_Dirty:", 0) == 0) kb += std::stod(line.substr(line.find(':') + 1));
  }
  return kb / 1024;
}

void BM_PrivateMemoryAfter100WatchPages(benchmark::State& state) {
  const fs::path dir = bench::make_temp_dir();
  fs::create_directories(dir / "data");
  bench::ClipHost host(dir, {.seconds = 10});
  platform::SpawnOptions opts;
  opts.program = KELVARIN_PROGRAM;
  opts.env = {{"KELVARIN_DATA_DIR", (dir / "data").string()},
              {"KELVARIN_ENDPOINTS", host.server.origin()},
              {"KELVARIN_PERF", ""},
              {"QT_QPA_PLATFORM", "offscreen"},
              {"HOME", (dir / "home").string()},
              {"XDG_DATA_HOME", (dir / "home/share").string()},
              {"XDG_CONFIG_HOME", (dir / "home/config").string()},
              {"XDG_RUNTIME_DIR", dir.string()},
              // Refused at once: without an address libdbus forks to launch a bus when libmpv's
              // sound output asks for one, which can hang a sanitized build's forked child for good.
              {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (dir / "no-bus").string()}};
  for (auto _ : state) {
    auto program = bench::WatchedChild::spawn(opts);
    if (!program || !program->wait_for(" ms  first frame\n", 60s)) {
      state.SkipWithError("the program showed no window");
      break;
    }
    double at_back_stack = 0, at_end = 0;
    bool handed = true;
    for (int i = 0; i < kPages && handed; ++i) {
      // A later start hands the link over and ends; the page has loaded once its comments are asked for.
      const std::string link = "https://www.youtube.com/watch?v=" + video_id(i);
      platform::SpawnOptions later = opts;
      later.args = {link};
      auto run = platform::run_process(later, 60s);
      handed = run && run->exit_code == 0 && program->wait_for("hand-off " + link, 30s);
      std::this_thread::sleep_for(1200ms);
      if (i + 1 == kBackStack || i + 1 == kPages) {
        host.wait_until_settled(i + 1);
        std::this_thread::sleep_for(1s);
        (i + 1 == kBackStack ? at_back_stack : at_end) = private_mb(program->pid());
      }
    }
    if (!handed) {
      state.SkipWithError("a link was not handed over");
      break;
    }
    state.counters["private_40_mb"] = at_back_stack;
    state.counters["private_100_mb"] = at_end;
    state.counters["ratio"] = at_end / at_back_stack;
    state.counters["per_page_kb"] = (at_end - at_back_stack) * 1024 / (kPages - kBackStack);
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
}
BENCHMARK(BM_PrivateMemoryAfter100WatchPages)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

}  // namespace
}  // namespace kelvarin
