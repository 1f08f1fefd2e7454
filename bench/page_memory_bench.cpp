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
#include "BenchFixtures.h"
#include "BenchLibrary.h"
#include "BenchPlayer.h"
#include "BenchQuick.h"
#include "ClipAnswer.h"
#include "FakeServer.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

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

// The fake host: watch-next answers (the recorded video page, its image addresses moved onto the
// host and made the page's own), comment pages, player answers with the clip, the images.
struct FakeHost {
  test::FakeServer server;
  std::string next_page = bench::read_fixture("innertube/next/next-video-chapters-2024-11.json");
  std::string comments = bench::read_fixture("innertube/comments/comments-top-pinned-2026-01.json");
  std::string jpeg, video, audio;
  std::atomic<int> pages_answered{0};
  std::atomic<int> comments_answered{0};
  std::atomic<int64_t> last_request_ms{0};

  explicit FakeHost(const fs::path& dir) {
    bench::ffmpeg({"-f", "lavfi", "-i", "testsrc=size=480x360", "-frames:v", "1", (dir / "thumb.jpg").string()});
    bench::ffmpeg({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25", "-t", "10", "-an", "-c:v", "libx264", "-preset",
                   "ultrafast", "-g", "25", "-pix_fmt", "yuv420p", "-movflags", "+faststart",
                   (dir / "video.mp4").string()});
    bench::ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440", "-t", "10", "-c:a", "aac", "-movflags", "+faststart",
                   (dir / "audio.m4a").string()});
    jpeg = bench::read_all(dir / "thumb.jpg");
    video = bench::read_all(dir / "video.mp4");
    audio = bench::read_all(dir / "audio.m4a");
    server.on("POST", "/youtubei/v1/next", [this](const test::FakeRequest& r) {
      asked();
      return next_answer(r);
    });
    server.on("POST", "/youtubei/v1/player", [this](const test::FakeRequest& r) {
      asked();
      return player_answer(r);
    });
    server.on("GET", "/video.mp4", [this](const test::FakeRequest&) {
      asked();
      return test::FakeResponse{200, video, "video/mp4"};
    });
    server.on("GET", "/audio.m4a", [this](const test::FakeRequest&) {
      asked();
      return test::FakeResponse{200, audio, "audio/mp4"};
    });
    server.fallback([this](const test::FakeRequest& r) {
      asked();
      if (r.path.ends_with(".jpg") || r.path.find("/img/") != std::string::npos)
        return test::FakeResponse{200, jpeg, "image/jpeg"};
      return test::FakeResponse{404, "{}"};
    });
  }

  test::FakeResponse next_answer(const test::FakeRequest& r) {
    auto body = nlohmann::json::parse(r.body, nullptr, false);
    if (body.is_discarded()) return {400, "{}"};
    if (body.contains("continuation")) {
      ++comments_answered;
      return {200, comments};
    }
    // The page's own images: each page's thumbnails and avatars are new to the image cache.
    const int n = pages_answered++;
    std::string page = next_page;
    replace_all(page, "https://i.ytimg.com/vi/", fmt::format("{}/vi/p{}-", server.origin(), n));
    replace_all(page, "https://yt3.ggpht.com/", fmt::format("{}/img/p{}-", server.origin(), n));
    return {200, std::move(page)};
  }

  test::FakeResponse player_answer(const test::FakeRequest& r) {
    auto body = nlohmann::json::parse(r.body, nullptr, false);
    const std::string id = body.is_discarded() ? "" : body.value("videoId", "");
    return {200,
            test::clip_player_answer(id, {server.origin(), video.size(), audio.size(), 320, 240, false, 10}).dump()};
  }

  static int64_t now_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  void asked() { last_request_ms = now_ms(); }

  // Waits (at most 30 s) until the program has asked for the comments of `pages` pages and then
  // nothing for a second: the latest page has come in with its images.
  void wait_until_settled(int pages) const {
    const int64_t until = now_ms() + 30'000;
    while (now_ms() < until && (comments_answered < pages || now_ms() - last_request_ms < 1000))
      std::this_thread::sleep_for(50ms);
  }

  static void replace_all(std::string& text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
      text.replace(at, from.size(), to);
  }
};

void BM_PrivateMemoryAfter100WatchPages(benchmark::State& state) {
  const fs::path dir = bench::make_temp_dir();
  fs::create_directories(dir / "data");
  FakeHost host(dir);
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
              {"DBUS_SESSION_BUS_ADDRESS", ""}};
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
