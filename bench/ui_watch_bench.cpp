// The watch page against references measured in the same run:
//
// - Opening: from the route to the first frame of the page with its details, the details coming
//   from the recorded watch-next answer (read on the worker), against reading the same answer
//   plus one frame of an empty window. Target: counter "open_ratio" at most 3 (best of five).
// - The timed comments' tick over 400 loaded comments: counter "tick_ms", target under 1 ms; its
//   reference "copy_ms" is one copy of the same comments.
// - Scrolling the comments: a page with 1,000 comments loaded (the recorded comments answer,
//   repeated and renumbered) scrolled from top to bottom in steps of half a screen, each step drawn,
//   against the same scroll with 50 comments. Targets: "delegates_ratio" (the most comment rows
//   alive at once, 1,000 against 50) about 1, and "step_ratio" (time per step) at most 1.5.
//
// Offscreen, with Qt Quick's software renderer; no Player, so only the page's own work is counted.

#include "BenchFixtures.h"
#include "BenchUi.h"

#include "api/innertube/Comments.h"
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
#include <functional>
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

// The recorded comments, repeated and renumbered up to n; pictures are left out (no network here).
CommentsPage recorded_comments(const std::string& text, size_t n) {
  CommentsPage out;
  auto doc = JsonDocument::parse(text);
  if (!doc) return out;
  CommentsPage page = read_comments_page(doc->root());
  out.count_text = page.count_text;
  out.top_token = page.top_token;
  out.newest_token = page.newest_token;
  for (size_t i = 0; i < n && !page.comments.empty(); ++i) {
    Comment c = page.comments[i % page.comments.size()];
    c.id = "c" + std::to_string(i) + "-" + c.id;
    c.author_avatar.reset();
    c.emojis.clear();
    c.image.reset();
    out.comments.push_back(std::move(c));
  }
  return out;
}

// The comment rows alive below an item (each row has its author element "ca-{id}").
int comment_rows_alive(QQuickItem* item) {
  int n = item->objectName().startsWith(QLatin1String("ca-")) ? 1 : 0;
  for (QQuickItem* child : item->childItems()) n += comment_rows_alive(child);
  return n;
}

QQuickItem* find_item(QQuickItem* item, const QString& name) {
  if (item->objectName() == name) return item;
  for (QQuickItem* child : item->childItems())
    if (QQuickItem* found = find_item(child, name)) return found;
  return nullptr;
}

struct ScrollRun {
  int most_alive = 0;
  int steps = 0;
  double seconds = 0;  // all steps
};

void BM_CommentsScroll(benchmark::State& state) {
  bench::ui_app("bench_ui_watch");
  ManualClock clock;
  ManualScheduler scheduler{clock};
  UiKit kit(&scheduler);
  kit.apply_settings(std::make_shared<const Settings>(default_settings()));
  auto dir = std::filesystem::temp_directory_path() / ("kelvarin-comments-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  auto store = Store::open(dir / "kelvarin.db", clock);
  if (!store) {
    state.SkipWithError("no store");
    return;
  }
  ScopedStoreOverride store_scope(**store);
  QQmlEngine engine;
  prepare_engine(engine);
  const std::string next_answer = bench::read_fixture("innertube/next/next-video-chapters-2024-11.json");
  const std::string comments_answer = bench::read_fixture("innertube/comments/comments-top-pinned-2026-01.json");
  QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Kelvarin/WatchPage.qml")));
  if (component.isError()) {
    state.SkipWithError(qPrintable(component.errorString()));
    return;
  }

  auto run = [&](size_t n, ScrollRun& out) -> bool {
    CommentsPage loaded = recorded_comments(comments_answer, n);
    if (loaded.comments.size() != n) return false;
    watch::WatchJobs jobs;
    jobs.watch_next = [&](std::string video, std::optional<std::string>) { return read_recorded(next_answer, video); };
    jobs.comments = [loaded](std::string) -> Result<CommentsPage> { return loaded; };
    jobs.related_page = [](std::string) -> Result<ItemPage> { return Error("not in this benchmark"); };
    jobs.votes = [](std::string) -> Result<DislikeVotes> { return Error("not in this benchmark"); };
    jobs.navigate = [](const Route&) {};
    jobs.signed_in = [] { return false; };

    QQuickWindow window;
    window.resize(1400, 900);
    window.show();
    watch::WatchPage page(route::Watch{"ud9d5cMDP_0", std::nullopt, std::nullopt}, nullptr, jobs);
    auto* view = qobject_cast<QQuickItem*>(
        component.createWithInitialProperties({{"page", QVariant::fromValue<QObject*>(&page)}}));
    if (!view) return false;
    view->setParentItem(window.contentItem());
    view->setSize(window.size());
    QQuickItem* list = find_item(view, QStringLiteral("watch-scroll"));
    auto settle = [&](const std::function<bool()>& done) {
      for (int i = 0; i < 100000 && !done(); ++i) {
        scheduler.run_pending();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
      }
      return done();
    };
    bool ready = list && settle([&] { return list->property("count").toInt() == int(n); });
    window.grabWindow();
    if (!ready) {
      delete view;
      return false;
    }
    const double origin = list->property("originY").toDouble();
    auto y = [&] { return list->property("contentY").toDouble() - origin; };
    auto max_y = [&] { return list->property("contentHeight").toDouble() - list->height(); };
    out = {};
    // Top to bottom in steps of half a screen, each drawn; the list's estimate of its height
    // grows as rows are laid out, so the end is where a step no longer moves it.
    for (int step = 0; step < 20000 && y() < max_y() - 1; ++step) {
      auto t0 = Clock::now();
      list->setProperty("contentY", origin + std::min(y() + 450, max_y()));
      window.grabWindow();
      out.seconds += seconds_since(t0);
      ++out.steps;
      out.most_alive = std::max(out.most_alive, comment_rows_alive(list));
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    delete view;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return true;
  };

  ScrollRun small, large;
  double best_small = 1e9, best_large = 1e9;
  for (auto _ : state) {
    if (!run(50, small) || !run(1000, large)) {
      state.SkipWithError("the comments did not load");
      return;
    }
    best_small = std::min(best_small, small.seconds / std::max(1, small.steps));
    best_large = std::min(best_large, large.seconds / std::max(1, large.steps));
  }
  state.counters["steps_1000"] = large.steps;
  state.counters["delegates_50"] = small.most_alive;
  state.counters["delegates_1000"] = large.most_alive;
  state.counters["delegates_ratio"] = double(large.most_alive) / std::max(1, small.most_alive);
  state.counters["step_ms_50"] = best_small * 1000;
  state.counters["step_ms_1000"] = best_large * 1000;
  state.counters["step_ratio"] = best_large / best_small;
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_CommentsScroll)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kelvarin::ui
