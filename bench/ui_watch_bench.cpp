// The watch page against references measured in the same run:
//
// - Opening: from the route to the first frame of the page with its details, the details coming
//   from the recorded watch-next answer (read on the worker), against reading the same answer
//   plus one frame of an empty window. Target: counter "open_ratio" at most 3 (best of five).
// - The timed comments' tick over 400 loaded comments: counter "tick_ms", target under 1 ms; its
//   reference "copy_ms" is one copy of the same comments.
//
// Offscreen, with Qt Quick's software renderer; no Player, so only the page's own work is counted.

#include "BenchFixtures.h"
#include "BenchUi.h"

#include "api/innertube/WatchNext.h"
#include "model/JsonView.h"
#include "settings/Settings.h"
#include "store/Store.h"
#include "ui/mod/Scheduler.h"
#include "ui/mod/UiApp.h"
#include "ui/mod/UiKit.h"
#include "ui/pages/watch/CommentRules.h"
#include "ui/pages/watch/WatchPage.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

namespace kelvarin::ui {
namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

Result<WatchNext> read_recorded(const std::string& text, const std::string& id) {
  auto doc = JsonDocument::parse(text);
  if (!doc) return doc.error();
  return read_watch_next(id, doc->root());
}

void BM_WatchPageOpen(benchmark::State& state) {
  bench::ui_app("bench_ui_watch");
  ManualClock clock;
  ManualScheduler scheduler{clock};
  UiKit kit(&scheduler);
  kit.apply_settings(std::make_shared<const Settings>(default_settings()));
  auto dir = std::filesystem::temp_directory_path() / ("kelvarin-watch-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  auto store = Store::open(dir / "kelvarin.db", clock);
  if (!store) {
    state.SkipWithError("no store");
    return;
  }
  ScopedStoreOverride store_scope(**store);
  QQmlEngine engine;
  prepare_engine(engine);
  const std::string answer = bench::read_fixture("innertube/next/next-video-chapters-2024-11.json");
  const std::string id = "ud9d5cMDP_0";

  watch::WatchJobs jobs;
  jobs.watch_next = [&](std::string video, std::optional<std::string>) { return read_recorded(answer, video); };
  jobs.comments = [](std::string) -> Result<CommentsPage> { return Error("not in this benchmark"); };
  jobs.votes = [](std::string) -> Result<DislikeVotes> { return Error("not in this benchmark"); };
  jobs.navigate = [](const Route&) {};
  jobs.signed_in = [] { return false; };

  QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Kelvarin/WatchPage.qml")));
  if (component.isError()) {
    state.SkipWithError(qPrintable(component.errorString()));
    return;
  }
  double best_open = 1e9, best_reference = 1e9;
  for (auto _ : state) {
    QQuickWindow window;
    window.resize(1400, 900);
    window.show();
    QCoreApplication::processEvents();

    // The reference: the answer read, and one frame of the empty window.
    auto r0 = Clock::now();
    benchmark::DoNotOptimize(read_recorded(answer, id));
    benchmark::DoNotOptimize(window.grabWindow());
    best_reference = std::min(best_reference, seconds_since(r0));

    auto t0 = Clock::now();
    watch::WatchPage page(route::Watch{id, std::nullopt, std::nullopt}, nullptr, jobs);
    while (page.details_status() == watch::DetailsStatus::Loading) {
      scheduler.run_pending();
      QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    auto* view = qobject_cast<QQuickItem*>(
        component.createWithInitialProperties({{"page", QVariant::fromValue<QObject*>(&page)}}));
    if (!view) {
      state.SkipWithError(qPrintable(component.errorString()));
      return;
    }
    view->setParentItem(window.contentItem());
    view->setSize(window.size());
    benchmark::DoNotOptimize(window.grabWindow());
    best_open = std::min(best_open, seconds_since(t0));
    delete view;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  state.counters["open_ms"] = best_open * 1000;
  state.counters["reference_ms"] = best_reference * 1000;
  state.counters["open_ratio"] = best_open / best_reference;
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_WatchPageOpen)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_TimedCommentsTick(benchmark::State& state) {
  std::vector<Comment> comments;
  for (int i = 0; i < 400; ++i) {
    Comment c;
    c.id = "c" + std::to_string(i);
    c.author = "Someone " + std::to_string(i);
    c.text = i % 3 == 0 ? "The part at " + std::to_string(i % 60) + ":" + std::to_string(10 + i % 50) +
                              " is the best thing in this whole video, watch it twice"
                        : "A long comment without any time in it, about the video and the channel, number " +
                              std::to_string(i);
    comments.push_back(std::move(c));
  }
  double best_tick = 1e9, best_copy = 1e9;
  for (auto _ : state) {
    auto t0 = Clock::now();
    auto timed = watch::collect_timed_comments(comments);
    benchmark::DoNotOptimize(watch::timed_comments_until(timed, 1800));
    best_tick = std::min(best_tick, seconds_since(t0));
    auto c0 = Clock::now();
    std::vector<Comment> copy = comments;
    benchmark::DoNotOptimize(copy);
    best_copy = std::min(best_copy, seconds_since(c0));
  }
  state.counters["tick_ms"] = best_tick * 1000;
  state.counters["copy_ms"] = best_copy * 1000;
}
BENCHMARK(BM_TimedCommentsTick)->Iterations(50)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kelvarin::ui
