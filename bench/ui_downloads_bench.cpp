// The downloads page with 1,000 entries (the recorded Home answer's videos in every state, without
// images), in an offscreen window drawn by Qt Quick's software renderer, against a plain list of
// rectangles with the same texts (the reference, measured in the same run).
//
// Targets: the page's time to its first frame at most 2 times the reference's (counter
// "first_frame_ratio", the best of five runs); one progress tick of 3 running downloads redraws
// exactly those 3 rows (counter "rows_redrawn", with no model reset), and takes "tick_ms" against
// "reset_tick_ms", the same tick drawn by resetting the whole list (for comparison).

#include "BenchContext.h"
#include "BenchFixtures.h"
#include "BenchQuick.h"
#include "BenchUi.h"
#include "BenchVideos.h"

#include "downloads/DownloadQueue.h"
#include "platform/Platform.h"
#include "settings/SettingsHolder.h"
#include "store/Store.h"
#include "ui/kit/Scheduler.h"
#include "ui/kit/UiApp.h"
#include "ui/kit/UiKit.h"
#include "ui/pages/downloads/DownloadsPage.h"
#include "ui/pages/downloads/DownloadsUi.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <chrono>
#include <filesystem>

namespace kelvarin::ui {
namespace {

// The same rows as plain rectangles and texts: the thumbnail box, the three lines and the bar, the
// buttons as rectangles.
const char* kPlain = R"(
import QtQuick
import Kelvarin
ListView {
    anchors.fill: parent
    model: plainRows
    spacing: 0.75 * Ui.rem
    topMargin: 1.5 * Ui.rem
    leftMargin: (width - 900) / 2
    delegate: Rectangle {
        required property var modelData
        width: 900
        height: 90 + 1.5 * Ui.rem
        radius: 0.75 * Ui.rem
        color: Pal.surface
        Rectangle { x: 0.75 * Ui.rem; y: 0.75 * Ui.rem; width: 160; height: 90; radius: 8; color: Pal.chip_bg }
        Column {
            x: 160 + 1.75 * Ui.rem; width: 560; anchors.verticalCenter: parent.verticalCenter; spacing: 0.5 * Ui.rem
            Text { width: parent.width; text: modelData.title; elide: Text.ElideRight; color: Pal.text
                   font.pixelSize: Ui.rem; font.weight: Font.DemiBold }
            Text { width: parent.width; text: modelData.subtitle; elide: Text.ElideRight; color: Pal.text_secondary
                   font.pixelSize: 0.75 * Ui.rem }
            Rectangle { visible: modelData.bar; width: parent.width; height: 4; radius: 2; color: Pal.hover
                Rectangle { width: parent.width * modelData.fill; height: 4; radius: 2; color: Pal.accent } }
            Text { width: parent.width; text: modelData.line; elide: Text.ElideRight; color: Pal.text_secondary
                   font.pixelSize: 0.75 * Ui.rem }
        }
        Row {
            anchors.right: parent.right; anchors.rightMargin: 0.75 * Ui.rem; anchors.verticalCenter: parent.verticalCenter
            spacing: 0.25 * Ui.rem
            Repeater { model: modelData.buttons
                Rectangle { width: 2.5 * Ui.rem; height: 2.5 * Ui.rem; radius: width / 2; color: Pal.chip_bg } }
        }
    }
}
)";

const char* kPage = R"(
import QtQuick
import Kelvarin
Loader { anchors.fill: parent; source: "qrc:/qt/qml/Kelvarin/DownloadsPage.qml"; onLoaded: item.page = downloadsPage }
)";

// Creates the view in a fresh 1280 × 800 window and draws it once: seconds to that first frame.
double first_frame(QQmlEngine& engine, const char* qml, QQuickWindow& window, QQuickItem** kept = nullptr) {
  QCoreApplication::processEvents();
  const auto drawn = bench::draw_first_frame(engine, qml, window);
  if (kept) *kept = drawn.root;
  else bench::drop_view(drawn.root);
  return drawn.seconds;
}

struct World {
  ManualClock clock;
  ManualScheduler scheduler{clock};
  UiKit kit{&scheduler};
  QQmlEngine engine;
  bench::TempStore files{clock};
  Store* store = files.store.get();
  bench::BenchContext context{kit, engine, store};
  std::unique_ptr<DownloadQueue> queue;
  std::unique_ptr<downloads::DownloadsUi> downloads;
  std::vector<uint64_t> running;

  World() {
    kit.apply_settings(context.ui.settings().current());
    prepare_engine(engine);
    DownloadServices services;
    services.settings = &context.ui.settings();
    services.find_ytdlp = [] { return std::optional<std::filesystem::path>(); };
    queue = std::make_unique<DownloadQueue>(*store, services);
    downloads = std::make_unique<downloads::DownloadsUi>(downloads_ui_parts(context.ui), *queue,
                                                         downloads::DownloadsUi::Ports{});
    context.ui.set_part<downloads::DownloadsUi>(downloads.get());
    // Every state: mostly finished ones, three running, some waiting.
    DownloadList& list = queue->list();
    const auto videos = bench::recorded_home_videos(1000);
    for (size_t i = 0; i < videos.size(); ++i) {
      const uint64_t id = list.add(videos[i], "1080");
      if (i >= videos.size() - 10) continue;  // Queued
      list.start(id);
      if (i >= videos.size() - 13) {
        running.push_back(id);
        list.report(id, 0.25f, "25%, 2.00MiB/s, 00:30 left");
      } else if (i % 7 == 0) {
        list.finish(id, DownloadState::Failed, "HTTP 403");
      } else if (i % 11 == 0) {
        list.finish(id, DownloadState::Cancelled);
      } else {
        list.finish(id, DownloadState::Done,
                    "/home/someone/Downloads/" + videos[i].title + " [" + videos[i].id + "].mp4");
      }
    }
  }
};

void BM_DownloadsPageOfAThousandEntries(benchmark::State& state) {
  bench::ui_app("bench_ui_downloads");
  World w;
  if (w.running.size() != 3) {
    state.SkipWithError("the recorded Home answer gave too few videos");
    return;
  }
  QVariantList plain;
  for (const auto& r : downloads::download_rows(w.queue->list().snapshot()))
    plain.push_back(QVariantMap{{"title", QString::fromStdString(r.title)},
                                {"subtitle", QString::fromStdString(r.subtitle)},
                                {"line", QString::fromStdString(r.line)},
                                {"bar", r.progress_bar},
                                {"fill", r.fill},
                                {"buttons", static_cast<int>(r.buttons.size())}});
  w.engine.rootContext()->setContextProperty("plainRows", plain);
  QQuickWindow window;
  window.resize(1280, 800);
  window.show();

  auto page = std::make_unique<downloads::DownloadsPage>(downloads_page_parts(w.context.ui));
  w.engine.rootContext()->setContextProperty("downloadsPage", page.get());
  // A first run of each compiles and caches their components; the best of the timed runs counts.
  first_frame(w.engine, kPage, window);
  first_frame(w.engine, kPlain, window);
  double ours = 1e9, reference = 1e9;
  for (auto _ : state) {
    ours = std::min(ours, first_frame(w.engine, kPage, window));
    reference = std::min(reference, first_frame(w.engine, kPlain, window));
  }
  state.counters["first_frame_ms"] = 1000 * ours;
  state.counters["first_frame_ratio"] = ours / reference;

  // One tick of the three running downloads, the page shown at its top (where they are).
  QQuickItem* root = nullptr;
  first_frame(w.engine, kPage, window, &root);
  int changed = 0, reset = 0;
  QObject::connect(page->rows(), &QAbstractItemModel::dataChanged, [&changed] { ++changed; });
  QObject::connect(page->rows(), &QAbstractItemModel::modelReset, [&reset] { ++reset; });
  double tick = 1e9;
  for (int i = 0; i < 20; ++i) {
    for (uint64_t id : w.running) w.queue->list().report(id, 0.3f + 0.01f * i, std::to_string(30 + i) + "%");
    const auto t0 = std::chrono::steady_clock::now();
    page->update();
    benchmark::DoNotOptimize(window.grabWindow());
    tick = std::min(tick, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  state.counters["rows_redrawn"] = changed / 20.0;
  state.counters["model_resets"] = reset;
  state.counters["tick_ms"] = 1000 * tick;
  // The reference tick: the same change drawn by resetting the list.
  double reset_tick = 1e9;
  for (int i = 0; i < 20; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    page->rows()->clear();
    page->update();
    benchmark::DoNotOptimize(window.grabWindow());
    reset_tick = std::min(reset_tick, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  state.counters["reset_tick_ms"] = 1000 * reset_tick;
  delete root;
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  page.reset();
}
BENCHMARK(BM_DownloadsPageOfAThousandEntries)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(bench::iterations(5));

}  // namespace
}  // namespace kelvarin::ui

int main(int argc, char** argv) { return kelvarin::bench::run_window_benchmarks(argc, argv); }
