// The watch page against references measured in the same run:
//
// - Opening: from the navigation to a Watch route to the first frame of the page with its details,
//   as the shell does it: the page factory makes the page, the page host makes its view, the
//   details come from the recorded watch-next answer (read on the worker). The reference is reading
//   the same answer plus one frame of the same window with nothing in it. Target: counter
//   "open_ratio" at most 3 (best of ten).
// - The timed comments' tick, on a page with 400 loaded comments in timed mode and its view drawn:
//   counter "tick_ms", a tick that reaches no new comment (the common case; best of 50), target
//   under 1 ms; "reach_ms", the mean of ticks that reach the next timestamp and so redraw the
//   comments (from one reached comment to all of them); its reference "copy_ms" is one copy of the
//   same comments.
// - Scrolling the comments: a page with 1,000 comments loaded (the recorded comments answer,
//   repeated and renumbered) scrolled from top to bottom in steps of half a screen, each step drawn,
//   against the same scroll with 50 comments. Targets: "delegates_ratio" (the most comment rows
//   alive at once, 1,000 against 50) about 1, and "step_ratio" (time per step) at most 1.5.
// - The glow round the player, which takes the colour of the picture: drawing it in a new colour
//   (the shadow keeps its coverage and recolours it) against making a new glow of that colour (its
//   blurred coverage worked out), for a 1280x720 player, each first in turn. Counter "of_build" (the
//   sums' ratio, with its rounds' spread "of_build_min" and "of_build_max"): a small part of one.
//
// Offscreen, with Qt Quick's software renderer. The opening's and the tick's Player has no engine
// (no video plays) and the scroll has no Player, so only the page's own work is counted; in the
// tick the Player moves by seeking.

#include "BenchContext.h"
#include "BenchFixtures.h"
#include "BenchQuick.h"
#include "BenchShell.h"
#include "BenchUi.h"
#include "StubPages.h"

#include "api/innertube/Comments.h"
#include "api/innertube/WatchNext.h"
#include "model/JsonView.h"
#include "settings/SettingsHolder.h"
#include "store/Store.h"
#include "ui/app/Navigation.h"
#include "ui/app/PageObject.h"
#include "ui/app/ScreenLayout.h"
#include "ui/app/WatchSession.h"
#include "ui/kit/BoxShadow.h"
#include "ui/kit/Scheduler.h"
#include "ui/kit/UiApp.h"
#include "ui/kit/UiContext.h"
#include "ui/kit/UiKit.h"
#include "ui/pages/watch/CommentRules.h"
#include "ui/pages/watch/WatchPage.h"
#include "ui/player/PlayerEntity.h"

#include "../tests/support/QuietServices.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QPainter>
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

namespace kelvarin::ui {
namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

Result<WatchNext> read_recorded(const std::string& text, const std::string& id) {
  auto doc = JsonDocument::parse(text);
  if (!doc) return doc.error();
  return read_watch_next(id, doc->root());
}

// A store in a fresh folder, removed at the end.
struct BenchStore {
  explicit BenchStore(const kelvarin::Clock& clock)
      : dir(std::filesystem::temp_directory_path() / ("kelvarin-watch-bench-" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(dir);
    if (auto opened = Store::open(dir / "kelvarin.db", clock)) store = std::move(opened).value();
  }
  ~BenchStore() {
    store.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  std::filesystem::path dir;
  std::unique_ptr<Store> store;
};

// What every benchmark here stands on: the application, the kit on a manual clock with the default
// settings, and a store in a fresh folder.
struct BenchKit {
  BenchKit() { kit.apply_settings(default_settings_snapshot()); }
  // The engine's views read this kit's context.
  UiContext& attach(QQmlEngine& engine) {
    prepare_engine(engine);
    context.emplace(kit, engine, store.store.get(), &settings.holder());
    return context->ui;
  }
  QGuiApplication& app = bench::ui_app("bench_ui_watch");
  ManualClock clock;
  ManualScheduler scheduler{clock};
  UiKit kit{&scheduler};
  BenchStore store{clock};
  ScopedSettings settings;
  std::optional<bench::BenchContext> context;
};

// The shell's navigation making the pages as the program does.
struct QuietShell final : bench::QuietNavigationHost {
  explicit QuietShell(const PageFactory& pages) : pages(pages) {}
  PageRef make_page(const Route& r) override { return pages.make(r); }
  const PageFactory& pages;
};

// The one Player, without an engine: it opens videos, fails to start playing them and moves by
// seeking.
struct QuietPlayer {
  QuietPlayer(UiKit& kit, SettingsHolder& settings) : entity(services(kit, worker, settings)) {}
  static player::PlayerServices services(UiKit& kit, Worker& worker, SettingsHolder& settings) {
    player::PlayerServices s = test::quiet_player_services(kit.executor(), worker, settings);
    s.engine_factory = [](const player::EngineOptions&,
                          std::shared_ptr<player::EngineEventChannel>) -> Result<std::shared_ptr<player::Engine>> {
      return Error("no engine in this benchmark");
    };
    return s;
  }
  test::JoinedWorker worker;
  PlayerEntity entity;
};

watch::WatchJobs quiet_jobs() {
  watch::WatchJobs jobs;
  jobs.comments = [](std::string) -> Result<CommentsPage> { return Error("not in this benchmark"); };
  jobs.votes = [](std::string) -> Result<DislikeVotes> { return Error("not in this benchmark"); };
  jobs.related_page = [](std::string) -> Result<ItemPage> { return Error("not in this benchmark"); };
  jobs.live_chat = [](std::string) -> Result<LiveChatBatch> { return Error("not in this benchmark"); };
  jobs.record_history = [](const VideoItem&) {};
  jobs.navigate = [](const Route&) {};
  jobs.signed_in = [] { return false; };
  return jobs;
}

void BM_WatchPageOpen(benchmark::State& state) {
  BenchKit base;
  if (!base.store.store) {
    state.SkipWithError("no store");
    return;
  }
  ManualScheduler& scheduler = base.scheduler;
  QuietPlayer player(base.kit, base.settings.holder());
  QQmlEngine engine;
  UiContext& ui = base.attach(engine);
  ui.set_part<PlayerEntity>(&player.entity);
  const std::string answer = bench::read_fixture("innertube/next/next-video-chapters-2024-11.json");
  const std::string id = "ud9d5cMDP_0";

  // The page factory's Watch pages, their details read from the recorded answer; the other kinds'
  // pages (Home, where the navigation starts) are stubs, never shown.
  watch::WatchJobs jobs = quiet_jobs();
  jobs.watch_next = [&](std::string video, std::optional<std::string>) { return read_recorded(answer, video); };
  PageFactory pages = test::stub_pages();
  pages.add(RouteKind::Watch, [&](const Route& r) -> std::unique_ptr<PageObject> {
    return std::make_unique<watch::WatchPage>(std::get<route::Watch>(r), watch_parts(ui), jobs);
  });

  // The shell's page place.
  QQmlComponent host_component(&engine);
  host_component.setData("import Kelvarin\nPageHost {}\n", QUrl());
  if (host_component.isError()) {
    state.SkipWithError(qPrintable(host_component.errorString()));
    return;
  }
  double best_open = 1e9, best_reference = 1e9;
  for (auto _ : state) {
    QQuickWindow window;
    window.resize(1400, 900);
    window.show();
    std::unique_ptr<QQuickItem> host(qobject_cast<QQuickItem*>(host_component.create()));
    if (!host) {
      state.SkipWithError(qPrintable(host_component.errorString()));
      return;
    }
    host->setParentItem(window.contentItem());
    host->setSize(window.size());
    QuietShell shell(pages);
    ScreenLayout layout(shell, [] {});
    auto nav = std::make_unique<Navigation>(shell, layout, route::Home{});
    QCoreApplication::processEvents();

    // The reference: the answer read, and one frame of the window.
    auto r0 = Clock::now();
    benchmark::DoNotOptimize(read_recorded(answer, id));
    benchmark::DoNotOptimize(window.grabWindow());
    best_reference = std::min(best_reference, seconds_since(r0));

    auto t0 = Clock::now();
    nav->navigate(route::Watch{id, std::nullopt, std::nullopt});
    auto* page = qobject_cast<watch::WatchPage*>(page_object(nav->page()));
    if (!page) {
      state.SkipWithError("the page factory made no watch page");
      return;
    }
    // As the shell's page place follows the navigation: the page, then its kind.
    host->setProperty("page", QVariant::fromValue<QObject*>(page));
    host->setProperty("kind", page->kindName());
    while (page->details_status() == watch::DetailsStatus::Loading) {
      scheduler.run_pending();
      QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    benchmark::DoNotOptimize(window.grabWindow());
    best_open = std::min(best_open, seconds_since(t0));
    if (page->details_status() != watch::DetailsStatus::Loaded) {
      state.SkipWithError("the recorded details did not load");
      return;
    }
    host->setProperty("page", QVariant());
    nav.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  state.counters["open_ms"] = best_open * 1000;
  state.counters["reference_ms"] = best_reference * 1000;
  state.counters["open_ratio"] = best_open / best_reference;
}
BENCHMARK(BM_WatchPageOpen)->Iterations(bench::iterations(10))->Unit(benchmark::kMillisecond);

std::vector<Comment> bench_comments(size_t n) {
  std::vector<Comment> comments;
  for (size_t i = 0; i < n; ++i) {
    Comment c;
    c.id = "c" + std::to_string(i);
    c.author = "Someone " + std::to_string(i);
    c.text = i % 3 == 0 ? "The part at " + std::to_string(i % 60) + ":" + std::to_string(10 + i % 50) +
                              " is the best thing in this whole video, watch it twice"
                        : "A long comment without any time in it, about the video and the channel, number " +
                              std::to_string(i);
    c.published_text = "2 days ago";
    c.like_count_text = "12";
    comments.push_back(std::move(c));
  }
  return comments;
}

void BM_TimedCommentsTick(benchmark::State& state) {
  BenchKit base;
  if (!base.store.store) {
    state.SkipWithError("no store");
    return;
  }
  ManualScheduler& scheduler = base.scheduler;
  QuietPlayer quiet(base.kit, base.settings.holder());
  PlayerEntity& player = quiet.entity;
  QQmlEngine engine;
  UiContext& ui = base.attach(engine);
  ui.set_part<PlayerEntity>(&player);

  const std::vector<Comment> comments = bench_comments(400);
  watch::WatchJobs jobs = quiet_jobs();
  jobs.watch_next = [](std::string video, std::optional<std::string>) -> Result<WatchNext> {
    WatchNext w;
    w.id = std::move(video);
    w.title = "A video with timed comments";
    w.comments_continuation = "first";
    return w;
  };
  jobs.comments = [&](std::string) -> Result<CommentsPage> {
    CommentsPage page;
    page.comments = comments;
    return page;
  };
  watch::WatchPage page(route::Watch{"benchAAAAAA", std::nullopt, std::nullopt}, watch_parts(ui), jobs);
  QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Kelvarin/WatchPage.qml")));
  std::unique_ptr<QQuickItem> view(qobject_cast<QQuickItem*>(
      component.createWithInitialProperties({{"page", QVariant::fromValue<QObject*>(&page)}})));
  if (!view) {
    state.SkipWithError(qPrintable(component.errorString()));
    return;
  }
  QQuickWindow window;
  window.resize(1400, 900);
  view->setParentItem(window.contentItem());
  view->setSize(window.size());
  window.show();
  for (int i = 0; i < 1000 && page.comments().page().comments.size() < comments.size(); ++i) {
    scheduler.run_pending();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  if (page.comments().page().comments.size() != comments.size()) {
    state.SkipWithError("the comments did not load");
    return;
  }
  page.comments().toggleTimed();
  // The distinct times of the timed comments: seeking to the next one reaches more comments.
  auto timed = watch::collect_timed_comments(comments);
  std::vector<double> times;
  for (const auto& t : timed)
    if (times.empty() || times.back() != t.seconds) times.push_back(t.seconds);
  size_t step = 0;
  player.player().seek(0);
  page.comments().timed_tick();
  (void)window.grabWindow();

  double best_tick = 1e9, reach_total = 0, best_copy = 1e9;
  int reaches = 0;
  for (auto _ : state) {
    // The common tick: playback reached nothing new since the last one.
    auto t0 = Clock::now();
    page.comments().timed_tick();
    best_tick = std::min(best_tick, seconds_since(t0));

    // A tick that reaches one more comment, with the redraw of the comments it asks for.
    step = (step + 1) % times.size();
    if (step == 0) {
      player.player().seek(0);
      page.comments().timed_tick();
      step = 1;
    }
    player.player().seek(times[step]);
    QCoreApplication::processEvents();
    auto r0 = Clock::now();
    page.comments().timed_tick();
    QCoreApplication::sendPostedEvents();
    reach_total += seconds_since(r0);
    ++reaches;

    auto c0 = Clock::now();
    std::vector<Comment> copy = comments;
    benchmark::DoNotOptimize(copy);
    best_copy = std::min(best_copy, seconds_since(c0));
  }
  state.counters["tick_ms"] = best_tick * 1000;
  state.counters["reach_ms"] = reaches > 0 ? reach_total / reaches * 1000 : 0;
  state.counters["copy_ms"] = best_copy * 1000;
  state.counters["timed"] = double(timed.size());
  view.reset();
}
BENCHMARK(BM_TimedCommentsTick)->Iterations(bench::iterations(50))->Unit(benchmark::kMicrosecond);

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
  BenchKit base;
  if (!base.store.store) {
    state.SkipWithError("no store");
    return;
  }
  ManualScheduler& scheduler = base.scheduler;
  QuietPlayer player(base.kit, base.settings.holder());
  QQmlEngine engine;
  UiContext& ui = base.attach(engine);
  ui.set_part<PlayerEntity>(&player.entity);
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
    watch::WatchPage page(route::Watch{"ud9d5cMDP_0", std::nullopt, std::nullopt}, watch_parts(ui), jobs);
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
}
BENCHMARK(BM_CommentsScroll)->Iterations(bench::iterations(3))->Unit(benchmark::kMillisecond);

// What a shadow draws, on a clear picture of its size.
double paint_ms(BoxShadow& shadow, QImage& into) {
  into.fill(Qt::transparent);
  QPainter p(&into);
  const auto start = std::chrono::steady_clock::now();
  shadow.paint(&p);
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void BM_GlowNewColour(benchmark::State& state) {
  bench::ui_app("bench_ui_watch");
  const QSizeF size(1280 + 2 * 102, 720 + 2 * 102);
  auto glow_of = [&](BoxShadow& glow, const QColor& colour) {
    glow.setPreset(BoxShadow::Glow);
    glow.setRadius(12);
    glow.setSize(size);
    glow.setColor(colour);
  };
  BoxShadow kept;
  glow_of(kept, Qt::red);
  QImage picture(size.toSize(), QImage::Format_ARGB32_Premultiplied);
  paint_ms(kept, picture);
  double recolour = 0, build = 0, low = 1e9, high = 0;
  int round = 0;
  for (auto _ : state) {
    const QColor colour = QColor::fromHsv((round * 37) % 360, 200, 150, 140);
    double recolour_ms = 0, build_ms = 0;
    auto recoloured = [&] {
      kept.setColor(colour);
      recolour_ms = paint_ms(kept, picture);
    };
    auto made = [&] {
      BoxShadow fresh;
      glow_of(fresh, colour);
      build_ms = paint_ms(fresh, picture);
    };
    if (round++ % 2 == 0) {
      recoloured();
      made();
    } else {
      made();
      recoloured();
    }
    state.SetIterationTime(recolour_ms / 1000);
    recolour += recolour_ms;
    build += build_ms;
    low = std::min(low, recolour_ms / build_ms);
    high = std::max(high, recolour_ms / build_ms);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["recolour_ms"] = recolour / n;
  state.counters["build_ms"] = build / n;
  state.counters["of_build"] = recolour / build;
  state.counters["of_build_min"] = low;
  state.counters["of_build_max"] = high;
}
BENCHMARK(BM_GlowNewColour)->Iterations(bench::iterations(20))->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kelvarin::ui

int main(int argc, char** argv) { return kelvarin::bench::run_window_benchmarks(argc, argv); }
