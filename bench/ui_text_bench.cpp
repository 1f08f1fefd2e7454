// Hostile texts from answers in an offscreen window drawn by Qt Quick's software renderer, against
// ordinary texts measured in the same run:
//
// - Cards: a Home grid of 24 video cards whose titles and channel names are, in turn, a megabyte of
//   emoji joined by zero-width joiners, one letter under 10,000 combining marks, runs of
//   directional controls, and 100,000 punctuation marks; the reference is the same grid with the
//   recorded titles. Counters "<kind>_first_ratio" (making the grid to its first frame) and
//   "<kind>_hover_ratio" (a frame after the pointer moves onto the next card, the mean over the
//   cards in view). Target: each at most 2 (best of five).
// - A one-paragraph description of timestamps drawn by the rich text view at 10 KB and at 100 KB:
//   counter "per_kb_ratio", the time per kilobyte at 100 KB over that at 10 KB. Target: at most 2
//   (a layout linear in the text; a quadratic one gives about 10). "desc_100kb_ms" is the time.

#include "BenchContext.h"
#include "BenchQuick.h"
#include "BenchUi.h"
#include "BenchVideos.h"

#include "settings/SettingsHolder.h"
#include "ui/cards/CardList.h"
#include "ui/kit/Scheduler.h"
#include "ui/kit/UiApp.h"
#include "ui/kit/UiKit.h"

#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <QGuiApplication>
#include <QMouseEvent>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kelvarin::ui {
namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// 24 of the recorded Home page's videos, without images.
std::vector<VideoItem> home_videos() {
  std::vector<VideoItem> out;
  for (VideoItem& v : bench::recorded_home_videos(60))
    if (!v.is_short && out.size() < 24) {
      v.channel_avatar.reset();
      out.push_back(std::move(v));
    }
  return out;
}

// The kit with the default settings and an engine for the interface's module, with its context.
struct BenchInterface {
  BenchInterface() {
    kit.apply_settings(default_settings_snapshot());
    prepare_engine(engine);
    context = std::make_unique<bench::BenchContext>(kit, engine);
  }
  QGuiApplication& app = bench::ui_app("bench_ui_text");
  ManualClock clock;
  ManualScheduler scheduler{clock};
  UiKit kit{&scheduler};
  QQmlEngine engine;
  std::unique_ptr<bench::BenchContext> context;  // what the cards and the description read
};

std::string repeated(std::string_view piece, size_t bytes) {
  std::string out;
  while (out.size() < bytes) out += piece;
  return out;
}

struct Kind {
  const char* name;
  std::string text;
};

std::vector<Kind> hostile_kinds() {
  return {
      {"joiners", repeated("\U0001F469\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466", 1u << 20)},
      {"marks", "a" + repeated("\u0301", 20'000)},
      {"bidi", repeated("\u202E\u2067abc\u202B\u200F\u2066d\u202C", 100'000)},
      {"punctuation", repeated(".,;!?", 100'000)},
  };
}

const char* kGrid = R"(
import QtQuick
import Kelvarin
CardGrid { anchors.fill: parent; list: cards; minCardWidth: 260; pageKey: "bench-scroll" }
)";

const char* kDescription = R"(
import QtQuick
import Kelvarin
RichTextView { width: 900; color: "white"; linkColor: "lightblue"; fontPixelSize: 14 }
)";

void collect_named(QQuickItem* item, const QString& prefix, std::vector<QQuickItem*>& out) {
  if (item->objectName().startsWith(prefix)) out.push_back(item);
  for (QQuickItem* child : item->childItems()) collect_named(child, prefix, out);
}

QQuickItem* create(QQmlEngine& engine, const char* qml, QQuickWindow& window) {
  QQmlComponent component(&engine);
  component.setData(qml, QUrl(QStringLiteral("qrc:/qt/qml/Kelvarin/bench_inline.qml")));
  auto* root = qobject_cast<QQuickItem*>(component.create());
  if (!root) {
    fprintf(stderr, "%s\n", qPrintable(component.errorString()));
    return nullptr;
  }
  root->setParentItem(window.contentItem());
  return root;
}

void move_pointer(QQuickWindow& window, QPointF at) {
  QMouseEvent move(QEvent::MouseMove, at, window.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&window, &move);
}

struct GridRun {
  double first_frame = 1e9;  // seconds
  double hover = 1e9;        // seconds per hover frame
};

// The grid over `cards` in a fresh 1280 × 800 window to its first frame, then the pointer onto each
// card in view in turn, each move drawn.
GridRun measure_grid(QQmlEngine& engine) {
  GridRun run;
  QQuickWindow window;
  window.resize(1280, 800);
  window.show();
  QCoreApplication::processEvents();
  const auto t0 = Clock::now();
  QQuickItem* root = create(engine, kGrid, window);
  if (!root) return run;
  root->setSize(window.size());
  benchmark::DoNotOptimize(window.grabWindow());
  run.first_frame = seconds_since(t0);

  std::vector<QQuickItem*> shown;
  collect_named(root, QStringLiteral("vc-"), shown);
  int moves = 0;
  const auto t1 = Clock::now();
  for (QQuickItem* card : shown) {
    const QPointF at = card->mapToScene({card->width() / 2, card->height() * 0.8});
    if (at.y() >= window.height()) continue;
    move_pointer(window, at);
    benchmark::DoNotOptimize(window.grabWindow());
    ++moves;
  }
  if (moves > 0) run.hover = seconds_since(t1) / moves;
  delete root;
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return run;
}

void BM_HostileTitlesOnCards(benchmark::State& state) {
  BenchInterface ui;
  QQmlEngine& engine = ui.engine;
  const std::vector<VideoItem> recorded = home_videos();
  if (recorded.empty()) {
    state.SkipWithError("the recorded Home answer gave no videos");
    return;
  }
  CardList cards;
  engine.rootContext()->setContextProperty("cards", &cards);
  const auto grid_of = [&](const std::vector<VideoItem>& videos) {
    cards.set_videos(videos);
    return measure_grid(engine);
  };
  const std::vector<Kind> kinds = hostile_kinds();
  std::vector<std::vector<VideoItem>> hostile;
  for (const Kind& kind : kinds) {
    std::vector<VideoItem> videos = recorded;
    for (VideoItem& v : videos) v.title = v.channel_name = kind.text;
    hostile.push_back(std::move(videos));
  }

  // A first run compiles and caches the components; the best of the timed runs counts.
  grid_of(recorded);
  GridRun reference;
  std::vector<GridRun> best(kinds.size());
  for (auto _ : state) {
    const GridRun r = grid_of(recorded);
    reference.first_frame = std::min(reference.first_frame, r.first_frame);
    reference.hover = std::min(reference.hover, r.hover);
    for (size_t k = 0; k < kinds.size(); ++k) {
      const GridRun h = grid_of(hostile[k]);
      best[k].first_frame = std::min(best[k].first_frame, h.first_frame);
      best[k].hover = std::min(best[k].hover, h.hover);
    }
  }
  state.counters["first_frame_ms"] = 1000 * reference.first_frame;
  state.counters["hover_ms"] = 1000 * reference.hover;
  for (size_t k = 0; k < kinds.size(); ++k) {
    state.counters[fmt::format("{}_first_ratio", kinds[k].name)] = best[k].first_frame / reference.first_frame;
    state.counters[fmt::format("{}_hover_ratio", kinds[k].name)] = best[k].hover / reference.hover;
  }
}
BENCHMARK(BM_HostileTitlesOnCards)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(bench::iterations(5));

// One paragraph of timestamps ("0:00 0:01 …") of at least `bytes` bytes.
std::string timestamps(size_t bytes) {
  std::string out;
  for (int i = 0; out.size() < bytes; ++i) out += fmt::format("{}:{:02} ", i / 60, i % 60);
  return out;
}

// Seconds from setting the text to the frame that shows it.
double draw_description(QQmlEngine& engine, const QString& text) {
  QQuickWindow window;
  window.resize(1000, 800);
  window.show();
  QCoreApplication::processEvents();
  QQuickItem* view = create(engine, kDescription, window);
  if (!view) return 1e9;
  benchmark::DoNotOptimize(window.grabWindow());
  const auto t0 = Clock::now();
  view->setProperty("text", text);
  benchmark::DoNotOptimize(window.grabWindow());
  const double took = seconds_since(t0);
  delete view;
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return took;
}

void BM_LongDescriptionParagraph(benchmark::State& state) {
  BenchInterface ui;
  QQmlEngine& engine = ui.engine;
  const QString small = QString::fromStdString(timestamps(10'000));
  const QString large = QString::fromStdString(timestamps(100'000));
  draw_description(engine, small);
  double best_small = 1e9, best_large = 1e9;
  for (auto _ : state) {
    best_small = std::min(best_small, draw_description(engine, small));
    best_large = std::min(best_large, draw_description(engine, large));
  }
  state.counters["desc_10kb_ms"] = 1000 * best_small;
  state.counters["desc_100kb_ms"] = 1000 * best_large;
  state.counters["per_kb_ratio"] = (best_large / double(large.size())) / (best_small / double(small.size()));
}
BENCHMARK(BM_LongDescriptionParagraph)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(bench::iterations(3));

}  // namespace
}  // namespace kelvarin::ui

int main(int argc, char** argv) { return kelvarin::bench::run_window_benchmarks(argc, argv); }
