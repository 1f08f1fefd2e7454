// A Home grid of 1,000 video cards made from the recorded Home answer, in an offscreen window drawn
// by Qt Quick's software renderer, against the same grid of plain rectangles with the same texts
// (the reference, measured in the same run).
//
// Targets: the cards' time to their first frame at most 2 times the reference's (counter
// "first_frame_ratio"), a frame while scrolling at most 2 times the reference's (counter
// "frame_ratio"), and the cards alive while scrolling from top to bottom bounded by what one screen
// holds (counter "cards_alive_max", a few dozen of the 1,000). Each counter is the best of five runs.
// Images are left out of both grids
// (the image cache has its own benchmark), so the numbers are the cards' own cost.

#include "BenchContext.h"
#include "BenchFixtures.h"
#include "BenchQuick.h"
#include "BenchUi.h"

#include "api/innertube/Browse.h"
#include "model/JsonView.h"
#include "settings/SettingsHolder.h"
#include "store/Store.h"
#include "ui/cards/CardList.h"
#include "ui/kit/Scheduler.h"
#include "ui/kit/UiApp.h"
#include "ui/kit/UiKit.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <chrono>
#include <filesystem>

#include <unistd.h>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kelvarin::ui {
namespace {

// 1,000 videos: the recorded Home page's, repeated with ids of their own, without images.
std::vector<VideoItem> home_videos() {
  auto doc = JsonDocument::parse(bench::read_fixture("innertube/browse/home-web-2023-04-06.json"));
  std::vector<VideoItem> recorded;
  if (doc)
    for (const Item& item : read_item_page(doc->root()).items)
      if (const auto* v = std::get_if<VideoItem>(&item); v && !v->is_short) recorded.push_back(*v);
  if (recorded.empty()) return {};
  std::vector<VideoItem> out;
  for (int i = 0; out.size() < 1000; ++i) {
    VideoItem v = recorded[static_cast<size_t>(i) % recorded.size()];
    v.id = std::to_string(10000000000 + i).substr(0, 11);
    v.thumbnail.clear();
    v.channel_avatar.reset();
    out.push_back(std::move(v));
  }
  return out;
}

const char* kCards = R"(
import QtQuick
import Kelvarin
CardGrid { anchors.fill: parent; list: cards; minCardWidth: 260; pageKey: "bench-scroll" }
)";

// The same rows (same columns, widths and spacing) of rectangles with the card's texts.
const char* kPlain = R"(
import QtQuick
import Kelvarin
ListView {
    id: view
    objectName: "card-grid"
    anchors.fill: parent
    readonly property var layout: Cards.gridLayout(width, 260, Ui.rem, 0)
    readonly property var entries: plainCards  // one JS array, as a page's model would be
    spacing: Cards.densitySpacing("")
    model: Math.ceil(entries.length / layout.columns)
    delegate: Row {
        required property int index
        spacing: Ui.rem
        Repeater {
            model: Math.min(view.layout.columns, view.entries.length - index * view.layout.columns)
            delegate: Column {
                required property int index
                readonly property var card: view.entries[parent.index * view.layout.columns + index]
                objectName: "vc-plain"
                width: view.layout.cardWidth
                spacing: 0.75 * Ui.rem
                Rectangle { width: parent.width; height: parent.width * 0.5625; radius: 12; color: Pal.surface
                    Text { anchors.right: parent.right; anchors.bottom: parent.bottom; text: card.duration; color: "white" } }
                Text { width: parent.width; text: card.title; color: Pal.text; wrapMode: Text.Wrap; maximumLineCount: 2
                       elide: Text.ElideRight; font.pixelSize: Ui.rem; font.weight: Font.DemiBold }
                Text { text: card.channel; color: Pal.text_secondary; font.pixelSize: 0.875 * Ui.rem }
                Text { text: card.meta; color: Pal.text_secondary; font.pixelSize: 0.875 * Ui.rem }
            }
        }
    }
}
)";

int count_prefixed(QQuickItem* root, const QString& prefix) {
  int n = 0;
  std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
    if (item->objectName().startsWith(prefix)) ++n;
    for (QQuickItem* child : item->childItems()) walk(child);
  };
  walk(root);
  return n;
}

QQuickItem* find_named(QQuickItem* item, const QString& name) {
  if (item->objectName() == name) return item;
  for (QQuickItem* child : item->childItems())
    if (QQuickItem* found = find_named(child, name)) return found;
  return nullptr;
}

struct Run {
  double first_frame = 0;  // seconds from creating the view to its first drawn frame
  double per_frame = 0;    // seconds per scroll step and frame
  int alive_max = 0;
};

// Creates the view in a fresh 1280 × 800 window, draws it, then scrolls it to the end in steps of
// 240 px, drawing every step.
Run measure(QQmlEngine& engine, const char* qml) {
  Run run;
  QQuickWindow window;
  bench::show_window(window);
  const auto drawn = bench::draw_first_frame(engine, qml, window);
  QQuickItem* root = drawn.root;
  if (!root) return run;
  run.first_frame = drawn.seconds;

  QQuickItem* view = find_named(root, QStringLiteral("card-grid"));
  int frames = 0;
  double scrolling = 0;
  while (view && frames < 400) {
    const double max_y =
        view->property("contentHeight").toDouble() - view->height() + view->property("originY").toDouble();
    const double y = view->property("contentY").toDouble();
    if (y >= max_y) break;
    const auto t1 = std::chrono::steady_clock::now();
    view->setProperty("contentY", std::min(max_y, y + 240));
    benchmark::DoNotOptimize(window.grabWindow());
    scrolling += std::chrono::duration<double>(std::chrono::steady_clock::now() - t1).count();
    ++frames;
    run.alive_max = std::max(run.alive_max, count_prefixed(root, QStringLiteral("vc-")));
  }
  run.per_frame = frames ? scrolling / frames : 0;
  bench::drop_view(root);
  return run;
}

void BM_HomeGridOfAThousandCards(benchmark::State& state) {
  bench::ui_app("bench_ui_cards");
  ManualClock clock;
  ManualScheduler scheduler{clock};
  UiKit kit(&scheduler);
  kit.apply_settings(default_settings_snapshot());
  QQmlEngine engine;
  prepare_engine(engine);
  // The cards' followed channels come from a store of their own, empty.
  const auto dir = std::filesystem::temp_directory_path() / ("kelvarin-cards-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  struct RemoveAfter {
    std::filesystem::path dir;
    ~RemoveAfter() {
      std::error_code ec;
      std::filesystem::remove_all(dir, ec);
    }
  } remove_after{dir};
  auto opened = Store::open(dir / "kelvarin.db", clock);
  if (!opened) {
    state.SkipWithError("no store");
    return;
  }
  std::unique_ptr<Store> db = std::move(opened).value();
  bench::BenchContext context(kit, engine, db.get());
  const std::vector<VideoItem> videos = home_videos();
  if (videos.empty()) {
    state.SkipWithError("the recorded Home answer gave no videos");
    return;
  }
  CardList cards;
  cards.set_videos(videos);
  QVariantList plain;
  for (const auto& v : videos)
    plain.push_back(
        QVariantMap{{"title", QString::fromStdString(v.title)},
                    {"channel", QString::fromStdString(v.channel_name)},
                    {"meta", QString::fromStdString(v.views_text.value_or("") + " • " + v.published_text.value_or(""))},
                    {"duration", QString::fromStdString(v.duration_text.value_or(""))}});
  engine.rootContext()->setContextProperty("cards", &cards);
  engine.rootContext()->setContextProperty("plainCards", plain);

  // A first run of each compiles and caches their components; the best of the timed runs counts,
  // as the one least disturbed by other work on the machine.
  measure(engine, kCards);
  measure(engine, kPlain);
  Run ours{1e9, 1e9, 0}, reference{1e9, 1e9, 0};
  for (auto _ : state) {
    const Run c = measure(engine, kCards);
    const Run p = measure(engine, kPlain);
    ours.first_frame = std::min(ours.first_frame, c.first_frame);
    ours.per_frame = std::min(ours.per_frame, c.per_frame);
    ours.alive_max = std::max(ours.alive_max, c.alive_max);
    reference.first_frame = std::min(reference.first_frame, p.first_frame);
    reference.per_frame = std::min(reference.per_frame, p.per_frame);
  }
  state.counters["first_frame_ms"] = 1000 * ours.first_frame;
  state.counters["first_frame_ratio"] = ours.first_frame / reference.first_frame;
  state.counters["frame_ms"] = 1000 * ours.per_frame;
  state.counters["frame_ratio"] = ours.per_frame / reference.per_frame;
  state.counters["cards_alive_max"] = ours.alive_max;
}
BENCHMARK(BM_HomeGridOfAThousandCards)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(bench::iterations(5));

}  // namespace
}  // namespace kelvarin::ui

int main(int argc, char** argv) { return kelvarin::bench::run_window_benchmarks(argc, argv); }
