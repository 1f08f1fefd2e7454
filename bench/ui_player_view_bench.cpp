// The player view drawing a playing video, against the same clip drawn by the bare video item
// (which only uploads and draws the frame image), in the same run: a 1920x1080 and a 1280x720 clip
// (ffmpeg-made, looped through real libmpv), each in the page's view (a 1280x720 window) and in the
// mini player's (400x225), drawn by Qt Quick's software renderer (offscreen, or on the X server
// QT_QPA_PLATFORM=xcb names).
//
// The view and the reference take turns, eight times each for 1.5 s and each first in turn, so that a
// change in the machine's load during the run weighs on both alike: a bare item's time per frame
// moves by a third from one window to the next, even on a quiet machine.
//
// Targets: frames drawn per second by the view at least the reference's divided by 1.2 (counter
// "fps_ratio" = reference / view, at most 1.2) and the UI thread's time per drawn frame at most 1.2
// times the reference's (counter "ui_ratio", the sums over every turn; beside it "ui_ratio_median",
// the median of each turn's ratio to the reference measured next to it, which one disturbed window
// moves less); in the mini player the engine renders at the displayed size (counter
// "render_matches_display" 1). Beside them the whole process's time per drawn frame
// (every thread: libmpv's decoding and rendering, the raster engine's helpers, the interface;
// counter "cpu_ratio"), so that work moved off the interface thread shows.
//
// The pointer rests outside the window while a view plays, unless the fourth argument is 1: then it
// rests where the platform put it (the offscreen platform starts it at 10, 10, inside the window),
// so the mini player shows its hover overlay and Qt repeats the hover on every frame.
//
// Processor use while the 1280x720 clip plays in the page's view, in a 1280x720 window, for 30 s
// (KELVARIN_BENCH_SECONDS sets another span): this whole process (every thread: libmpv's decoding
// and rendering, the interface) against libmpv playing the same address in a window of its own
// (bench_mpv_window) through its OpenGL output and through its plain X11 output, one after the
// other in the same run. Needs an X server (QT_QPA_PLATFORM=xcb, e.g. under xvfb-run). The view is
// drawn by the scene renderer the program would choose: the software scene graph unless Qt's own
// QSG_RHI_BACKEND or QT_QUICK_BACKEND chooses another (QSG_RHI_BACKEND=opengl measures Qt Quick's
// OpenGL path). Targets on a machine whose OpenGL is a software rasteriser: counter "gpu_ratio" (the
// view's cores over mpv's OpenGL output's) at most 0.8 and "x11_ratio" at most 1.3; resident memory
// at the end ("rss_ratio", against mpv's OpenGL output) at most 1.3.

#include "BenchQuick.h"
#include "settings/SettingsHolder.h"
#include "ui/kit/UiApp.h"
#include "ui/kit/UiKit.h"
#include "ui/player/PlayerEntity.h"
#include "ui/player/PlayerViewModel.h"

#include "../tests/support/FileServer.h"
#include "../tests/support/QuietServices.h"

#include "BenchChild.h"
#include "BenchContext.h"
#include "BenchUi.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <QCursor>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTimer>

#include <algorithm>
#include <vector>

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

namespace kelvarin::ui {
namespace {

using namespace std::chrono_literals;

constexpr int kClipRepeats = 8;  // of eight seconds

// A looping test picture of that size, a minute long (as short as a video in the mini player gets,
// so that its progress line moves a fraction of a pixel a frame, as it does for a real video), made
// once per run, and its address on a loopback server. Eight seconds are encoded and repeated. The
// picture is ffmpeg's testsrc2, detail that moves all over it, so that it costs to decode as a real
// video does (a flat or mostly still picture costs libmpv next to nothing, and the view's share
// would look far larger than it is).
std::string clip(int w, int h) {
  static const std::filesystem::path dir = [] {
    auto d = std::filesystem::temp_directory_path() / fmt::format("kelvarin-bench-view-{}", ::getpid());
    std::filesystem::create_directories(d);
    return d;
  }();
  auto path = dir / fmt::format("clip{}x{}.mp4", w, h);
  if (!std::filesystem::exists(path)) {
    auto part = dir / fmt::format("part{}x{}.mp4", w, h);
    platform::SpawnOptions encode;
    encode.program = "ffmpeg";
    encode.args = {"-hide_banner", "-loglevel",  "error",
                   "-nostdin",     "-y",         "-f",
                   "lavfi",        "-i",         fmt::format("testsrc2=size={}x{}:rate=25", w, h),
                   "-t",           "8",          "-c:v",
                   "libx264",      "-preset",    "ultrafast",
                   "-g",           "25",         "-pix_fmt",
                   "yuv420p",      part.string()};
    platform::SpawnOptions repeat;
    repeat.program = "ffmpeg";
    repeat.args = {"-hide_banner",
                   "-loglevel",
                   "error",
                   "-nostdin",
                   "-y",
                   "-stream_loop",
                   std::to_string(kClipRepeats - 1),
                   "-i",
                   part.string(),
                   "-c",
                   "copy",
                   path.string()};
    for (const auto& step : {encode, repeat}) {
      auto out = platform::run_process(step, std::chrono::seconds(300));
      if (!out.ok() || out->exit_code != 0) return {};
    }
  }
  static test::FileServer server(dir);
  return server.url(path);
}

double thread_cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Every thread of this process.
double process_cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Every thread of another process, from /proc/PID/stat (user and system time, fields 14 and 15).
double process_cpu_seconds(uint32_t pid) {
  std::ifstream in(fmt::format("/proc/{}/stat", pid));
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t name_end = stat.rfind(')');
  if (name_end == std::string::npos) return 0;
  std::istringstream fields(stat.substr(name_end + 2));
  std::string field;
  double ticks = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i >= 14) ticks += std::stod(field);
  }
  return ticks / double(sysconf(_SC_CLK_TCK));
}

// Resident memory of a process ("self" for this one), in MiB.
double resident_mb(const std::string& pid) {
  std::ifstream status("/proc/" + pid + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return 0;
}

// The span each usage is measured over: KELVARIN_BENCH_SECONDS, else 30 s (2 s in a quick run).
std::chrono::milliseconds measured_span() {
  if (bench::quick_run()) return std::chrono::seconds(2);
  const QByteArray set = qgetenv("KELVARIN_BENCH_SECONDS");
  const int seconds = set.isEmpty() ? 30 : set.toInt();
  return std::chrono::seconds(seconds > 0 ? seconds : 30);
}

// Runs the event loop (idle time sleeps, as in the program) for that long.
void run_for(std::chrono::milliseconds ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

struct Run {
  double fps = 0;
  double ui_per_frame = 0;       // seconds of the measured clock per drawn frame
  double process_per_frame = 0;  // seconds of every thread of this process per drawn frame
  double cores = 0;              // seconds of the measured clock per second
  bool software = false;         // drawn by the software scene graph
  double rss_mb = 0;             // this process's resident memory at the end
  QSize frame;
};

// Draws the component in a window of that size while the clip plays: 3.5 s to settle (the view's
// controls hide after 3 s), then `span` measured on the clock `cpu`.
Run measure(QQmlEngine& engine, const QString& qml, QSize size, PlayerEntity& player, bool pointer_over,
            std::chrono::milliseconds span = 1500ms, double (*cpu_seconds)() = thread_cpu_seconds) {
  static const QPoint platform_pointer = QCursor::pos();
  QQmlComponent component(&engine);
  component.setData(qml.toUtf8(), QUrl(QStringLiteral("qrc:/qt/qml/Kelvarin/bench_inline.qml")));
  auto* root = qobject_cast<QQuickItem*>(component.create());
  Run run;
  if (!root) return run;
  QQuickWindow window;
  window.resize(size);
  root->setParentItem(window.contentItem());
  root->setSize(size);
  // Before the window shows, so that it opens under the pointer or away from it.
  QCursor::setPos(pointer_over ? platform_pointer : window.geometry().bottomRight() + QPoint(50, 50));
  window.show();
  int frames = 0;
  QObject::connect(&window, &QQuickWindow::frameSwapped, [&] { ++frames; });
  run_for(3500ms);
  frames = 0;
  const double cpu0 = cpu_seconds();
  const double process0 = process_cpu_seconds();
  QElapsedTimer wall;
  wall.start();
  run_for(span);
  const double cpu = cpu_seconds() - cpu0;
  const double process = process_cpu_seconds() - process0;
  const double seconds = double(wall.elapsed()) / 1000;
  run.fps = frames / seconds;
  run.cores = cpu / seconds;
  run.rss_mb = resident_mb("self");
  run.software = window.rendererInterface()->graphicsApi() == QSGRendererInterface::Software;
  run.ui_per_frame = frames > 0 ? cpu / frames : 0;
  run.process_per_frame = frames > 0 ? process / frames : 0;
  run.frame = player.frame_image().size();
  delete root;
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return run;
}

const QString kView = QStringLiteral("import QtQuick\nimport Kelvarin\nPlayerView { mini: %1 }");
const QString kBare = QStringLiteral(
    "import QtQuick\nimport Kelvarin\nRectangle { color: \"black\"\n"
    "  VideoFrameItem { anchors.fill: parent; source: PlayerHandle } }");

// A Player looping a clip through real libmpv, with the kit and the engine its views need.
struct PlayingClip {
  ScopedSettings settings;
  UiKit kit{nullptr};
  QQmlEngine engine;
  std::optional<bench::BenchContext> context;
  test::JoinedWorker worker;
  std::unique_ptr<PlayerEntity> player;
  std::string file;
  std::string error;

  PlayingClip(int w, int h) : file(clip(w, h)) {
    if (file.empty()) {
      error = "ffmpeg could not make the clip";
      return;
    }
    kit.apply_settings(settings.holder().current());
    prepare_engine(engine);
    context.emplace(kit, engine, nullptr, &settings.holder());
    player::PlayerServices services = test::quiet_player_services(kit.executor(), worker, settings.holder());
    services.engine_factory = test::quiet_engine_factory();
    services.resolve_streams = [file = file, w, h](const std::string& id) -> Result<StreamSet> {
      StreamSet set;
      set.video_id = id;
      set.length_seconds = 8 * kClipRepeats;
      StreamFormat muxed;
      muxed.url = file;
      muxed.width = uint32_t(w);
      muxed.height = uint32_t(h);
      set.muxed_formats = {muxed};
      return set;
    };
    player = std::make_unique<PlayerEntity>(std::move(services));
    context->ui.set_part<PlayerEntity>(player.get());
    VideoItem video;
    video.id = "benchAAAAAA";
    player->player().play_video(video, 0.0);
    player->player().set_loop_video(true);
    QElapsedTimer wait;
    wait.start();
    while (!player->has_frame() && wait.elapsed() < 30000) run_for(10ms);
    if (!player->has_frame()) {
      error = "no frame from the engine";
      return;
    }
    if (player->paused()) player->togglePause();
  }
  ~PlayingClip() {
    if (player) player->player().stop();
    QCoreApplication::processEvents();
  }
};

// Arguments: the clip's width and height, 1 for the mini player, and 1 for the pointer over it.
void BM_PlayerViewAgainstBareItem(benchmark::State& state) {
  bench::ui_app("bench_ui_player_view");
  const int w = int(state.range(0)), h = int(state.range(1));
  const bool mini = state.range(2) != 0;
  const bool pointer_over = state.range(3) != 0;
  PlayingClip playing(w, h);
  if (!playing.error.empty()) return state.SkipWithError(playing.error.c_str());
  QQmlEngine& engine = playing.engine;
  PlayerEntity& player = *playing.player;

  const QSize size = mini ? QSize(400, 225) : QSize(1280, 720);
  Run view, bare;
  int runs = 0;
  std::vector<double> turn_ratios;  // each turn's view against the bare item measured beside it
  for (auto _ : state) {
    Run v, b;
    const QString view_qml = kView.arg(mini ? "true" : "false");
    if (runs % 2 == 0) {
      v = measure(engine, view_qml, size, player, pointer_over);
      b = measure(engine, kBare, size, player, pointer_over);
    } else {
      b = measure(engine, kBare, size, player, pointer_over);
      v = measure(engine, view_qml, size, player, pointer_over);
    }
    view.fps += v.fps;
    view.ui_per_frame += v.ui_per_frame;
    view.process_per_frame += v.process_per_frame;
    view.frame = v.frame;
    bare.fps += b.fps;
    bare.ui_per_frame += b.ui_per_frame;
    bare.process_per_frame += b.process_per_frame;
    if (b.ui_per_frame > 0) turn_ratios.push_back(v.ui_per_frame / b.ui_per_frame);
    ++runs;
  }
  state.counters["view_fps"] = view.fps / runs;
  state.counters["bare_fps"] = bare.fps / runs;
  state.counters["fps_ratio"] = view.fps > 0 ? bare.fps / view.fps : 0;
  state.counters["view_ui_ms"] = 1000 * view.ui_per_frame / runs;
  state.counters["bare_ui_ms"] = 1000 * bare.ui_per_frame / runs;
  state.counters["ui_ratio"] = bare.ui_per_frame > 0 ? view.ui_per_frame / bare.ui_per_frame : 0;
  if (!turn_ratios.empty()) {
    std::sort(turn_ratios.begin(), turn_ratios.end());
    const size_t n = turn_ratios.size();
    state.counters["ui_ratio_median"] = n % 2 ? turn_ratios[n / 2] : (turn_ratios[n / 2 - 1] + turn_ratios[n / 2]) / 2;
  }
  state.counters["view_cpu_ms"] = 1000 * view.process_per_frame / runs;
  state.counters["bare_cpu_ms"] = 1000 * bare.process_per_frame / runs;
  state.counters["cpu_ratio"] = bare.process_per_frame > 0 ? view.process_per_frame / bare.process_per_frame : 0;
  if (mini) {
    // The picture fitted into the displayed 400x225 (both clips are 16:9).
    state.counters["render_w"] = view.frame.width();
    state.counters["render_h"] = view.frame.height();
    state.counters["render_matches_display"] = view.frame == QSize(400, 225) ? 1 : 0;
  }
}
BENCHMARK(BM_PlayerViewAgainstBareItem)
    ->Args({1920, 1080, 0, 0})
    ->Args({1280, 720, 0, 0})
    ->Args({1920, 1080, 1, 0})
    ->Args({1280, 720, 1, 0})
    ->Args({1920, 1080, 1, 1})
    ->Args({1280, 720, 1, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(bench::iterations(8));

struct Usage {
  double cores = 0;
  double rss_mb = 0;
};

// libmpv's own window on the same X server: its cores while it plays `file` through `vo`, measured
// over `span` after the same settling, and its resident memory at the end; none when it did not play.
std::optional<Usage> mpv_window_usage(const std::string& file, const char* vo, QSize size,
                                      std::chrono::milliseconds span) {
  platform::SpawnOptions opts;
  opts.program = KELVARIN_MPV_WINDOW;
  opts.args = {file, vo, std::to_string(size.width()), std::to_string(size.height())};
  auto child = bench::WatchedChild::spawn(opts);
  if (!child || !child->wait_for("playing\n", 30s)) return std::nullopt;
  std::this_thread::sleep_for(3500ms);
  const double cpu0 = process_cpu_seconds(child->pid());
  QElapsedTimer wall;
  wall.start();
  std::this_thread::sleep_for(span);
  const double cpu = process_cpu_seconds(child->pid()) - cpu0;
  const double seconds = double(wall.elapsed()) / 1000;
  return Usage{cpu / seconds, resident_mb(std::to_string(child->pid()))};
}

void BM_PlaybackCoresAgainstMpv(benchmark::State& state) {
  bench::ui_app("bench_ui_player_view");
  if (QGuiApplication::platformName() != QStringLiteral("xcb"))
    return state.SkipWithError("needs an X server (QT_QPA_PLATFORM=xcb)");
  const QSize size(1280, 720);
  const auto span = measured_span();
  for (auto _ : state) {
    Run view;
    {
      PlayingClip playing(size.width(), size.height());
      if (!playing.error.empty()) return state.SkipWithError(playing.error.c_str());
      view = measure(playing.engine, kView.arg("false"), size, *playing.player, false, span, process_cpu_seconds);
      state.SetLabel(view.software ? "software scene graph" : "accelerated scene graph");
      state.counters["view_fps"] = view.fps;
    }
    const std::string file = clip(size.width(), size.height());
    auto gpu = mpv_window_usage(file, "gpu", size, span);
    auto x11 = mpv_window_usage(file, "x11", size, span);
    if (!gpu || !x11) return state.SkipWithError("libmpv's own window did not play");
    state.counters["cores"] = view.cores;
    state.counters["mpv_gpu_cores"] = gpu->cores;
    state.counters["mpv_x11_cores"] = x11->cores;
    state.counters["gpu_ratio"] = view.cores / gpu->cores;
    state.counters["x11_ratio"] = view.cores / x11->cores;
    state.counters["rss_mb"] = view.rss_mb;
    state.counters["mpv_rss_mb"] = gpu->rss_mb;
    state.counters["rss_ratio"] = view.rss_mb / gpu->rss_mb;
  }
}
BENCHMARK(BM_PlaybackCoresAgainstMpv)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

}  // namespace
}  // namespace kelvarin::ui

int main(int argc, char** argv) { return kelvarin::bench::run_window_benchmarks(argc, argv); }
