// The library pages' costs, each against a reference in the same run.
//
// Targets: the History page over 500,000 stored entries, from its making to its first frame with
// rows, at most 3 times the store's page read of the same 100 entries plus one frame of an empty
// window (counter "ratio" at most 3; "ratio_min" and "ratio_max" the spread of the openings,
// "reference_worst_of_median" that of the reference's own runs), and
// each next page of 100, from the list's end to the window's frame that shows it, within one 60 Hz
// frame (counters "next_of_frame", the mean, "median_of_frame" and "worst_of_frame" below 1; the
// first opening of the process, which also loads the page's QML types, is "cold_ms"), and a next
// page once 10,000 entries are read within 1.5 times one of the first ones ("deep_of_early"); the
// subscriptions feed page over 5,000 followed channels to its first frame within 1.5 times the
// merged feed's read alone ("ratio" at most 1.5); a local playlist of 5,000 entries searched and
// sorted each way, each change drawn into the page's rows within one frame ("of_frame" below 1,
// the worst change). Measure with a release build.

#include "BenchContext.h"
#include "BenchLibrary.h"
#include "BenchQuick.h"
#include "BenchUi.h"
#include "core/Clock.h"
#include "core/Worker.h"
#include "platform/Platform.h"
#include "settings/SettingsHolder.h"
#include "store/Feed.h"
#include "store/Store.h"
#include "ui/kit/UiApp.h"
#include "ui/kit/UiKit.h"
#include "ui/pages/history/HistoryPage.h"
#include "ui/pages/playlist/PlaylistPage.h"
#include "ui/pages/subscriptions/FeedPage.h"
#include "ui/startup/Wiring.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <QCoreApplication>
#include <QFont>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kelvarin::ui {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }
constexpr double kFrame = 1.0 / 60;

// A library file in a temporary folder, filled once per run by `fill`.
struct BenchStore {
  fs::path dir = bench::make_temp_dir();
  std::unique_ptr<Store> store;
  explicit BenchStore(const std::function<Status(StoreBatch&)>& fill) {
    store = std::move(Store::open(dir / "kelvarin.db", system_clock()).value());
    if (!store->batch(fill)) std::abort();
    if (!store->checkpoint()) std::abort();
  }
  ~BenchStore() {
    store.reset();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

// The kit, an engine with its context and a window of the program's size; the pages' services are
// the program's, over the store.
struct Window {
  SettingsHolder settings;
  ScopedSettingsHolder settings_scope{settings};
  UiKit kit;
  QQmlEngine engine;
  bench::BenchContext context;
  QQuickWindow window;
  explicit Window(Store& store) : context(kit, engine, &store, &settings) {
    kit.apply_settings(settings.current());
    prepare_engine(engine);
    window.resize(1280, 800);
    window.show();
  }
  library::LibraryServices services() {
    library::LibraryServices s = library_services(context.ui);
    s.signed_in = [] { return false; };
    return s;
  }
  // The page's component, in the window.
  QQuickItem* show(const char* component, QObject* page) {
    QQmlComponent c(&engine, module_url(component));
    auto* item = qobject_cast<QQuickItem*>(c.createWithInitialProperties({{"page", QVariant::fromValue(page)}}));
    if (!item) return nullptr;
    item->setParentItem(window.contentItem());
    item->setSize({1280, 800});
    return item;
  }
  // Runs the events until `done`, then draws one frame.
  void frame_when(const std::function<bool()>& done) {
    const auto t0 = Clock::now();
    while (!done() && seconds_since(t0) < 30) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    window.grabWindow();
  }
  // Runs the events until `done` and then until the window's own next frame, drawn as the program
  // draws it: a grab would add a copy of the whole picture no frame of the program makes.
  void shown_frame_when(const std::function<bool()>& done) {
    const auto t0 = Clock::now();
    while (!done() && seconds_since(t0) < 30) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    bool drawn = false;
    const auto c = QObject::connect(&window, &QQuickWindow::frameSwapped, [&] { drawn = true; });
    window.update();
    while (!drawn && seconds_since(t0) < 30) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    QObject::disconnect(c);
  }
};

QQuickItem* find(QQuickItem* root, const QString& name) {
  for (auto* child : root->findChildren<QQuickItem*>())
    if (child->objectName() == name) return child;
  return nullptr;
}

BenchStore& history_store() {
  static BenchStore s([](StoreBatch& b) -> Status {
    for (int i = 0; i < 500'000; ++i) KEL_TRY_STATUS(b.record_history(bench::sample_video(i, i % 500)));
    return Status();
  });
  return s;
}

void BM_HistoryPageAt500k(benchmark::State& state) {
  Store& store = *history_store().store;
  Window w(store);
  double reference = 0, opening = 0;
  std::vector<double> ratios, next_pages, references;
  // The first opening of the process also loads the page's QML types: timed apart ("cold_ms").
  double cold = 0;
  {
    const auto t0 = Clock::now();
    history::HistoryPage page(w.services());
    std::unique_ptr<QQuickItem> item(w.show("HistoryPage", &page));
    w.frame_when([&] { return page.rows()->count() >= 100; });
    cold = seconds_since(t0);
  }
  for (auto _ : state) {
    // The reference: the store's read of the page's first 100 entries, and one frame of the empty
    // window.
    auto t0 = Clock::now();
    auto page_read = store.history_page("", std::nullopt, 100);
    if (!page_read || page_read->entries.size() != 100) state.SkipWithError("no history");
    w.window.grabWindow();
    const double this_reference = seconds_since(t0);
    reference += this_reference;
    references.push_back(this_reference);

    t0 = Clock::now();
    history::HistoryPage page(w.services());
    QQuickItem* item = w.show("HistoryPage", &page);
    if (!item) {
      state.SkipWithError("no view");
      return;
    }
    w.frame_when([&] { return page.rows()->count() >= 100; });
    opening += seconds_since(t0);
    ratios.push_back(seconds_since(t0) / this_reference);

    QQuickItem* list = find(item, "hist-scroll");
    for (int p = 0; list && p < 5; ++p) {
      const int before = page.rows()->count();
      t0 = Clock::now();
      QMetaObject::invokeMethod(list, "positionViewAtEnd");
      w.shown_frame_when([&] { return page.rows()->count() > before; });  // the next 100 drawn
      next_pages.push_back(seconds_since(t0));
    }
    bench::drop_view(item);  // and what its deletion left for later, as the program's loop deletes it
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["reference_ms"] = reference / n * 1000;
  state.counters["opening_ms"] = opening / n * 1000;
  state.counters["ratio"] = opening / reference;
  std::sort(ratios.begin(), ratios.end());
  if (!ratios.empty()) {
    state.counters["ratio_min"] = ratios.front();
    state.counters["ratio_max"] = ratios.back();
  }
  state.counters["cold_ms"] = cold * 1000;
  // The reference's own spread: on a busy machine its slowest run shows how far waiting for a CPU
  // alone stretches a few milliseconds of work.
  std::sort(references.begin(), references.end());
  if (!references.empty())
    state.counters["reference_worst_of_median"] = references.back() / references[references.size() / 2];
  std::sort(next_pages.begin(), next_pages.end());
  if (!next_pages.empty()) {
    double total = 0;
    for (double t : next_pages) total += t;
    state.counters["next_of_frame"] = total / static_cast<double>(next_pages.size()) / kFrame;
    state.counters["median_of_frame"] = next_pages[next_pages.size() / 2] / kFrame;
    state.counters["worst_of_frame"] = next_pages.back() / kFrame;
  }
}
BENCHMARK(BM_HistoryPageAt500k)->Unit(benchmark::kMillisecond)->Iterations(bench::iterations(5))->UseRealTime();

// The History page's next page once 10,000 entries are read against its first next pages: each
// page's rows are added after the ones drawn, so a deep page costs what an early one does
// ("deep_of_early" at most 1.5). The page object alone, over the same store: the reach of its list's
// end, with the page read ahead already in, to the page's rows drawn.
void BM_HistoryNextPageAfter10000(benchmark::State& state) {
  Store& store = *history_store().store;
  Window w(store);
  double early = 0, deep = 0;
  int early_pages = 0, deep_pages = 0;
  for (auto _ : state) {
    history::HistoryPage page(w.services());
    auto read_ahead = [&] {
      const auto t0 = Clock::now();
      while ((page.model().local_reading() || page.rows()->count() == 0) && seconds_since(t0) < 30)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    };
    for (int p = 0; p < 105; ++p) {
      read_ahead();
      const size_t before = page.model().local_entries().size();
      const auto t0 = Clock::now();
      page.listMoved(10'000, 800, 9'200);  // the list's end
      const double t = seconds_since(t0);
      if (page.model().local_entries().size() != before + 100) {
        state.SkipWithError("the page read ahead was not drawn at once");
        return;
      }
      if (p < 5) {
        early += t;
        ++early_pages;
      } else if (p >= 100) {
        deep += t;
        ++deep_pages;
      }
    }
  }
  state.counters["early_ms"] = early / early_pages * 1000;
  state.counters["deep_ms"] = deep / deep_pages * 1000;
  state.counters["deep_of_early"] = (deep / deep_pages) / (early / early_pages);
}
BENCHMARK(BM_HistoryNextPageAfter10000)->Unit(benchmark::kMillisecond)->Iterations(bench::iterations(3))->UseRealTime();

BenchStore& feed_store() {
  static BenchStore s([](StoreBatch& b) -> Status {
    for (int c = 0; c < 5'000; ++c) {
      const std::string id = fmt::format("UC{:022}", c);
      KEL_TRY_STATUS(b.upsert_subscription(id, fmt::format("Channel number {}", c), std::nullopt));
      std::vector<VideoItem> videos;
      for (int k = 0; k < 10; ++k) videos.push_back(bench::sample_video(c * 100 + k, c));
      KEL_TRY_STATUS(b.put_feed_cache(id, videos));
    }
    return Status();
  });
  return s;
}

void BM_FeedPageAt5000Channels(benchmark::State& state) {
  Store& store = *feed_store().store;
  Window w(store);
  double reference = 0, opening = 0;
  {
    feed::FeedPage page(w.services());  // the page's QML types loaded, as for the history
    std::unique_ptr<QQuickItem> item(w.show("FeedPage", &page));
    w.frame_when([&] { return page.rows()->count() > 0; });
  }
  for (auto _ : state) {
    auto t0 = Clock::now();
    auto feed = load_cached_feed(store, std::nullopt);
    if (!feed || feed->items.size() != 50'000) state.SkipWithError("no feed");
    reference += seconds_since(t0);

    t0 = Clock::now();
    feed::FeedPage page(w.services());
    QQuickItem* item = w.show("FeedPage", &page);
    if (!item) {
      state.SkipWithError("no view");
      return;
    }
    w.frame_when([&] { return page.rows()->count() > 0; });
    opening += seconds_since(t0);
    bench::drop_view(item);  // and what its deletion left for later, as the program's loop deletes it
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["reference_ms"] = reference / n * 1000;
  state.counters["opening_ms"] = opening / n * 1000;
  state.counters["ratio"] = opening / reference;
}
BENCHMARK(BM_FeedPageAt5000Channels)->Unit(benchmark::kMillisecond)->Iterations(bench::iterations(5))->UseRealTime();

void BM_PlaylistOf5000SearchedAndSorted(benchmark::State& state) {
  BenchStore s([](StoreBatch& b) -> Status {
    KEL_TRY(int64_t id, b.create_playlist("Long"));
    for (int k = 0; k < 5'000; ++k) {
      VideoItem v = bench::sample_video(k, k % 97);
      v.duration_secs = static_cast<uint64_t>((k * 7919) % 3600);
      KEL_TRY_STATUS(b.add_to_playlist(id, v));
    }
    return Status();
  });
  Window w(*s.store);
  playlist::PlaylistPage page(playlist::LocalSource{3}, w.services());
  w.frame_when([&] { return page.rows()->count() == 5'000; });
  // Each change as the page makes it: the rows searched and sorted, then the row model updated.
  auto change = [&](const std::function<void()>& make) {
    const auto t0 = Clock::now();
    make();
    QCoreApplication::processEvents();  // the page draws its rows
    return seconds_since(t0);
  };
  double worst = 0, total = 0;
  int changes = 0;
  for (auto _ : state) {
    for (int sort : {1, 2, 3, 4, 0}) {
      const double t = change([&] { page.setSort(sort); });
      worst = std::max(worst, t);
      total += t;
      ++changes;
    }
    for (const char* text : {"episode 4", "МУЗЫКИ", ""}) {
      const double t = change([&] { page.setSearch(QString::fromUtf8(text)); });
      worst = std::max(worst, t);
      total += t;
      ++changes;
    }
  }
  state.counters["mean_ms"] = total / changes * 1000;
  state.counters["worst_ms"] = worst * 1000;
  state.counters["of_frame"] = worst / kFrame;
}
BENCHMARK(BM_PlaylistOf5000SearchedAndSorted)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench::iterations(3))
    ->UseRealTime();

}  // namespace
}  // namespace kelvarin::ui

int main(int argc, char** argv) { return kelvarin::bench::run_window_benchmarks(argc, argv); }
