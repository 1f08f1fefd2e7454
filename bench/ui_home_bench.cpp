// The Home page's costs.
//
// Targets: building the rows of 1,000 loaded items with 50 blocked keywords well under one 60 Hz
// frame (counter "of_frame"; the 2 ms target is "of_target" below 1); a feed answer's way from its
// text to the list's rows (parse, apply, rows built, the row model filled) at most 3 times the parse
// of the same answer alone (counter "ratio" at most 3); the resident memory after scrolling the page
// in a window through 1,000 items whose thumbnails come from a local server under the image cache's
// 320 MiB ceiling plus 100 MiB (counter "of_budget" below 1; "start_mib" is the resident size before
// the page was made). Measure with a release build: a sanitizer build keeps freed memory in
// quarantine.

#include "BenchContext.h"
#include "BenchFixtures.h"
#include "BenchQuick.h"
#include "BenchUi.h"
#include "api/innertube/Browse.h"
#include "model/JsonView.h"
#include "settings/SettingsHolder.h"
#include "ui/kit/ContentFilter.h"
#include "ui/pages/home/HomeModel.h"
#include "ui/pages/home/HomePage.h"
#include "ui/pages/home/HomeRows.h"

#include "FakeServer.h"
#include "TempDir.h"
#include "core/Endpoints.h"
#include "platform/Platform.h"
#include "store/Store.h"
#include "ui/image_cache/ImageCache.h"
#include "ui/kit/UiApp.h"
#include "ui/kit/UiKit.h"
#include "ui/startup/Wiring.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <cstdlib>
#include <fstream>

#include <unistd.h>

#include <fmt/format.h>

#include <chrono>
#include <string>
#include <vector>

namespace kelvarin::ui {
namespace {

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

std::vector<Item> thousand_items() {
  std::vector<Item> out;
  for (int i = 0; i < 1000; ++i) {
    VideoItem v;
    v.id = fmt::format("vid{:08d}", i);
    v.title = fmt::format("A fairly ordinary video title number {} about things", i);
    v.channel_id = fmt::format("UCchannel{:015d}", i % 40);
    v.is_short = i % 9 == 0;
    out.emplace_back(std::move(v));
  }
  return out;
}

FilterRules fifty_keywords() {
  FilterRules s;
  for (int i = 0; i < 50; ++i) s.blocked_keywords.push_back(fmt::format("keyword{}", i));
  s.blocked_channels.push_back({"UCchannel000000000000007", "Seven"});
  return s;
}

void BM_RowsOfAThousandItems(benchmark::State& state) {
  const std::vector<Item> items = thousand_items();
  const FilterRules rules = fifty_keywords();
  home::RowLayout layout;
  layout.columns = 4;
  layout.shelf_capacity = 5;
  layout.has_continuation = true;
  double total = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(home::build_home_rows(items, rules, {}, layout));
    total += seconds_since(t0);
  }
  const double per_build = total / static_cast<double>(state.iterations());
  state.counters["of_frame"] = per_build / (1.0 / 60);
  state.counters["of_target"] = per_build / 0.002;
}
BENCHMARK(BM_RowsOfAThousandItems)->Unit(benchmark::kMicrosecond)->UseRealTime();

// A worker that runs its job at once, on the caller's thread, for timing the apply path alone.
class InlineWorker final : public Worker {
 public:
  void run(std::function<void()> job) override { job(); }
};

void BM_AnswerToRowsAgainstParse(benchmark::State& state) {
  const std::string answer = bench::read_fixture("innertube/browse/home-web-2023-04-06.json");
  if (answer.empty()) {
    state.SkipWithError("fixture missing");
    return;
  }
  InlineWorker worker;
  ManualExecutor executor;
  home::HomeServices services;
  services.worker = &worker;
  services.executor = &executor;
  services.build_feed = [](int64_t) { return Result<ItemPage>(ItemPage{}); };
  home::HomeModel model(2, std::move(services), {}, {}, {});
  executor.run_pending();
  RowMapsModel rows;
  HomeRowKeys keys;
  const FilterRules rules = fifty_keywords();
  home::RowLayout layout;
  layout.columns = 4;
  layout.shelf_capacity = 5;
  double parse = 0, whole = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    {
      auto doc = JsonDocument::parse(answer);
      benchmark::DoNotOptimize(read_item_page(doc->root()));
    }
    parse += seconds_since(t0);

    t0 = std::chrono::steady_clock::now();
    auto doc = JsonDocument::parse(answer);
    ItemPage page = read_item_page(doc->root());
    model.load();
    executor.run_pending();
    model.apply_feed(std::move(page), model.generation(), 2, false);
    const home::RowsChange change = model.update_rows(rules, {}, layout, 300);
    update_home_list(rows, keys, model, change);
    for (int r = 0; r < rows.rowCount(); ++r)
      benchmark::DoNotOptimize(rows.data(rows.index(r), RowMapsModel::RowDataRole));
    whole += seconds_since(t0);
  }
  state.counters["ratio"] = whole / parse;
}
BENCHMARK(BM_AnswerToRowsAgainstParse)->Unit(benchmark::kMillisecond)->UseRealTime();

double resident_mib() {
  std::ifstream in("/proc/self/statm");
  long pages = 0, resident = 0;
  in >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

std::string thumbnail_jpeg(int seed) {
  QImage img(480, 360, QImage::Format_RGB32);
  QPainter p(&img);
  p.fillRect(img.rect(), QColor::fromHsv(seed * 37 % 360, 180, 200));
  for (int i = 0; i < 12; ++i)
    p.fillRect((seed * 13 + i * 41) % 480, (i * 29) % 360, 60, 40, QColor::fromHsv((seed + i) * 53 % 360, 200, 120));
  p.end();
  QByteArray out;
  QBuffer b(&out);
  b.open(QIODevice::WriteOnly);
  img.save(&b, "JPG", 85);
  return out.toStdString();
}

// Runs an event loop for that long, as the program's does: objects the list lets go of with
// deleteLater() are deleted only by a running loop, never by processEvents() outside one.
void process_for(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

void BM_ScrollThousandItemsWithThumbnails(benchmark::State& state) {
  test::FakeServer server;
  std::vector<std::string> jpegs;
  for (int i = 0; i < 16; ++i) jpegs.push_back(thumbnail_jpeg(i));
  server.fallback([&](const test::FakeRequest& r) {
    return test::FakeResponse{200, jpegs[std::hash<std::string>{}(r.path) % jpegs.size()], "image/jpeg"};
  });
  ScopedEndpoints hosts{endpoints_at(server.origin())};
  test::TempDir dir;
  std::unique_ptr<Store> db = std::move(Store::open(dir / "kelvarin.db", system_clock()).value());
  double start = 0, after = 0, cache = 0;
  for (auto _ : state) {
    start = resident_mib();
    {
      UiKit kit;
      kit.apply_settings(default_settings_snapshot());
      QQmlEngine engine;
      prepare_engine(engine);
      bench::BenchContext context(kit, engine, db.get());
      QQuickWindow window;
      std::atomic<bool> tried{true};
      home::HomeServices services = home_services(context.ui);
      services.cache.tried = &tried;
      const std::string origin = server.origin();
      services.build_feed = [origin](int64_t) {
        ItemPage page;
        for (int i = 0; i < 1000; ++i) {
          VideoItem v;
          v.id = fmt::format("vid{:08d}", i);
          v.title = fmt::format("Video {}", i);
          v.channel_name = "Channel";
          v.thumbnail = fmt::format("{}/vi/{}/hq.jpg", origin, v.id);
          page.items.emplace_back(std::move(v));
        }
        return Result<ItemPage>(std::move(page));
      };
      HomePage page(2, home_parts(context.ui), std::move(services));
      QQmlComponent component(&engine, module_url("HomePage"));
      auto* item = qobject_cast<QQuickItem*>(
          component.createWithInitialProperties({{"page", QVariant::fromValue<QObject*>(&page)}}));
      if (!item) {
        state.SkipWithError(component.errorString().toStdString().c_str());
        return;
      }
      item->setParentItem(window.contentItem());
      item->setSize({1280, 800});
      window.resize(1280, 800);
      window.show();
      QElapsedTimer wait;
      wait.start();
      while (page.rows()->rowCount() < 300 && wait.elapsed() < 30000) process_for(10);
      QQuickItem* list = nullptr;
      for (auto* child : item->findChildren<QQuickItem*>())
        if (child->objectName() == "home-scroll") list = child;
      const int rows = page.rows()->rowCount();
      for (int r = 0; list && r < rows; r += 2) {
        QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, r), Q_ARG(int, 0));
        process_for(40);  // the thumbnails on screen arrive and are drawn
      }
      after = resident_mib();
      cache = static_cast<double>(kit.images()->core().held_bytes()) / (1024.0 * 1024.0);
      delete item;
    }
  }
  state.counters["start_mib"] = start;
  state.counters["rss_mib"] = after;
  state.counters["cache_mib"] = cache;
  state.counters["of_budget"] = after / (320.0 + 100.0);
}
BENCHMARK(BM_ScrollThousandItemsWithThumbnails)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace
}  // namespace kelvarin::ui

// The window needs the application object before the benchmarks run.
int main(int argc, char** argv) { return kelvarin::bench::run_window_benchmarks(argc, argv); }
