// The Search and Channel pages' costs, each against a reference measured in the same run.
//
// Targets:
// - a search answer's way from its text to the result rows (parse, apply, rows built, the row model
//   filled) at most 3 times the parse of the same recorded answer alone (counter "ratio"); the same
//   way until the rows are made and drawn in a window (a whole software-rendered frame) is reported
//   beside it ("screen_ratio"). Both in the UI thread's processor time, so other work on the machine
//   does not count.
// - the first frame of the Search page holding 200 results at most 2 times that of a list of plain
//   rectangles with the same texts (its tabs' texts above it) (counter "first_frame_ratio").
// - the first frame of the Channel page on a tab of 300 videos at most 2 times that of the same grid
//   of plain rectangles with the same texts (the header's texts above it) (counter
//   "first_frame_ratio").
// Offscreen windows drawn by Qt Quick's software renderer, 1280 × 800; images are left out (the
// image cache has its own benchmark). Frame counters are the best of the timed runs. Measure with a
// release build: the sanitizers slow the interface down more than the parse.

#include "BenchContext.h"
#include "BenchFixtures.h"
#include "BenchQuick.h"
#include "BenchUi.h"

#include "TempDir.h"
#include "api/innertube/Browse.h"
#include "core/Clock.h"
#include "model/JsonView.h"
#include "settings/SettingsHolder.h"
#include "store/Store.h"
#include "ui/cards/CardContext.h"
#include "ui/kit/Scheduler.h"
#include "ui/kit/UiApp.h"
#include "ui/pages/channel/ChannelPage.h"
#include "ui/pages/search/SearchPage.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <fmt/format.h>

#include <chrono>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kelvarin::ui {
namespace {

// The calling thread's processor time in seconds: what the UI thread spends, whatever else the
// machine runs meanwhile (the answer's way and its parse both run on this thread).
double thread_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// A worker that runs its job at once, on the caller's thread.
class InlineWorker final : public Worker {
 public:
  void run(std::function<void()> job) override { job(); }
};

// The recorded videos of an answer, repeated with ids of their own until there are `count`, without
// images.
std::vector<Item> recorded_videos(const char* fixture, size_t count) {
  auto doc = JsonDocument::parse(bench::read_fixture(fixture));
  std::vector<VideoItem> recorded;
  if (doc)
    for (const Item& item : read_item_page(doc->root()).items)
      if (const auto* v = std::get_if<VideoItem>(&item); v && !v->is_short) recorded.push_back(*v);
  std::vector<Item> out;
  for (size_t i = 0; !recorded.empty() && out.size() < count; ++i) {
    VideoItem v = recorded[i % recorded.size()];
    v.id = std::to_string(10000000000 + i).substr(0, 11);
    v.thumbnail.clear();
    v.channel_avatar.reset();
    out.emplace_back(std::move(v));
  }
  return out;
}

QVariantList plain_entries(const std::vector<Item>& items) {
  QVariantList out;
  for (const Item& item : items) {
    const VideoItem& v = std::get<VideoItem>(item);
    out.push_back(
        QVariantMap{{"title", QString::fromStdString(v.title)},
                    {"channel", QString::fromStdString(v.channel_name)},
                    {"meta", QString::fromStdString(v.views_text.value_or("") + ", " + v.published_text.value_or(""))},
                    {"snippet", QString::fromStdString(v.description_snippet.value_or(""))},
                    {"duration", QString::fromStdString(v.duration_text.value_or(""))}});
  }
  return out;
}

// The pages' views fill the window; `page` is set before they are built.
const char* kSearchView = R"(
import QtQuick
import Kelvarin
Item { anchors.fill: parent; Loader { anchors.fill: parent; Component.onCompleted: setSource("SearchPage.qml", {page: benchPage}) } }
)";
const char* kChannelView = R"(
import QtQuick
import Kelvarin
Item { anchors.fill: parent; Loader { anchors.fill: parent; Component.onCompleted: setSource("ChannelPage.qml", {page: benchPage}) } }
)";

// The same rows as the Search page's (a 360 × 202 thumbnail and the row's four texts) of plain
// rectangles and texts, in a list of the same column, under a row of the tabs' and the Filters
// button's texts.
const char* kPlainRows = R"(
import QtQuick
import Kelvarin
ListView {
    id: view
    anchors.fill: parent
    readonly property var entries: plainEntries
    readonly property real columnWidth: Math.min(1280, width - 3 * Ui.rem)
    topMargin: Ui.rem
    spacing: Ui.rem
    header: Row {
        x: (view.width - view.columnWidth) / 2
        height: 3 * Ui.rem
        spacing: 0.5 * Ui.rem
        Repeater {
            model: ["All", "Videos", "Channels", "Playlists", "Movies", "Filters"]
            delegate: Rectangle {
                required property string modelData
                width: label.implicitWidth + 1.5 * Ui.rem; height: 2 * Ui.rem; radius: 8; color: Pal.chip_bg
                Text { id: label; anchors.centerIn: parent; text: parent.modelData; color: Pal.text }
            }
        }
    }
    model: entries.length
    delegate: Row {
        required property int index
        readonly property var card: view.entries[index]
        x: (view.width - view.columnWidth) / 2
        width: view.columnWidth
        spacing: Ui.rem
        Rectangle { width: 360; height: 202; radius: 12; color: Pal.surface
            Text { anchors.right: parent.right; anchors.bottom: parent.bottom; text: card.duration; color: "white" } }
        Column {
            width: parent.width - 360 - parent.spacing
            spacing: 0.25 * Ui.rem
            Text { width: parent.width; text: card.title; color: Pal.text; font.pixelSize: 1.125 * Ui.rem
                   wrapMode: Text.Wrap; maximumLineCount: 2; elide: Text.ElideRight }
            Text { text: card.meta; color: Pal.text_secondary; font.pixelSize: 0.75 * Ui.rem }
            Text { text: card.channel; color: Pal.text_secondary; font.pixelSize: 0.75 * Ui.rem }
            Text { width: parent.width; text: card.snippet; color: Pal.text_secondary; font.pixelSize: 0.75 * Ui.rem
                   wrapMode: Text.Wrap; maximumLineCount: 2; elide: Text.ElideRight }
        }
    }
}
)";

// The Channel page's grid (its columns, card widths and row spacing) of plain rectangles with the
// cards' texts, under the header's texts (name, meta line, about text, buttons, tabs) beside a
// circle in place of the avatar.
const char* kPlainGrid = R"(
import QtQuick
import Kelvarin
ListView {
    id: view
    anchors.fill: parent
    readonly property real columnWidth: Math.min(1284, width - 3 * Ui.rem)
    readonly property var layout: Cards.gridLayout(columnWidth, 280, Ui.rem, 0)
    readonly property var entries: plainEntries
    spacing: Cards.densitySpacing("")
    header: Column {
        x: (view.width - view.columnWidth) / 2
        width: view.columnWidth
        spacing: Ui.rem
        bottomPadding: Ui.rem
        Row {
            spacing: 1.5 * Ui.rem
            Rectangle { width: 160; height: 160; radius: 80; color: Pal.hover }
            Column {
                spacing: 0.5 * Ui.rem
                Text { text: "A channel"; color: Pal.text; font.pixelSize: 1.875 * Ui.rem; font.weight: Font.Bold }
                Text { text: "@achannel • 1.2m subscribers"; color: Pal.text_secondary }
                Row {
                    spacing: 0.5 * Ui.rem
                    Rectangle { width: 6 * Ui.rem; height: 2.25 * Ui.rem; radius: height / 2; color: Pal.chip_active_bg
                        Text { anchors.centerIn: parent; text: "Subscribe"; color: Pal.chip_active_text } }
                    Rectangle { width: 2.25 * Ui.rem; height: 2.25 * Ui.rem; radius: height / 2; color: Pal.chip_bg }
                }
            }
        }
        Row {
            spacing: 1.5 * Ui.rem
            Repeater {
                model: ["Home", "Videos", "Shorts", "Playlists", "Search channel"]
                delegate: Text { required property string modelData; text: modelData; color: Pal.text_secondary
                                 font.pixelSize: Ui.rem }
            }
        }
    }
    model: Math.ceil(entries.length / layout.columns)
    delegate: Row {
        required property int index
        x: (view.width - view.columnWidth) / 2
        spacing: Ui.rem
        Repeater {
            model: Math.min(view.layout.columns, view.entries.length - index * view.layout.columns)
            delegate: Column {
                required property int index
                readonly property var card: view.entries[parent.index * view.layout.columns + index]
                width: view.layout.cardWidth
                spacing: 0.75 * Ui.rem
                Rectangle { width: parent.width; height: parent.width * 0.5625; radius: 12; color: Pal.surface
                    Text { anchors.right: parent.right; anchors.bottom: parent.bottom; text: card.duration; color: "white" } }
                Text { width: parent.width; text: card.title; color: Pal.text; wrapMode: Text.Wrap; maximumLineCount: 2
                       elide: Text.ElideRight; font.pixelSize: Ui.rem; font.weight: Font.DemiBold }
                Text { text: card.meta; color: Pal.text_secondary; font.pixelSize: 0.875 * Ui.rem }
            }
        }
    }
}
)";

// Seconds from creating the view in a fresh 1280 × 800 window to its first drawn frame.
double first_frame(QQmlEngine& engine, const char* qml) {
  QQuickWindow window;
  bench::show_window(window);
  const auto drawn = bench::draw_first_frame(engine, qml, window);
  bench::drop_view(drawn.root);
  return drawn.seconds;
}

// The kit, an engine with its context and a store, as the pages are built in the program.
struct Interface {
  QGuiApplication& app = bench::ui_app("bench_ui_browse");
  ManualClock clock;
  ManualScheduler scheduler{clock};
  UiKit kit{&scheduler};
  QQmlEngine engine;
  std::unique_ptr<bench::BenchContext> context;
  test::TempDir dir;
  std::unique_ptr<Store> store = std::move(Store::open(dir / "kelvarin.db", clock).value());
  // The cards still read the followed channels through the process's store.
  SettingsHolder settings;

  Interface() {
    kit.apply_settings(default_settings_snapshot());
    prepare_engine(engine);
    context = std::make_unique<bench::BenchContext>(kit, engine, store.get(), &settings);
  }
  // Runs the kit's tasks (job results) and Qt's events (the pages' draws) until `done`.
  void settle(const std::function<bool()>& done) {
    for (int i = 0; i < 20 && !done(); ++i) {
      scheduler.run_pending();
      QCoreApplication::processEvents();
    }
  }
};

// The page's view against the plain reference, both over the page's entries: a first run of each
// compiles and caches its components, then the best timed run of each counts.
void compare_first_frames(benchmark::State& state, Interface& ui, QObject* page, const std::vector<Item>& entries,
                          const char* view, const char* reference) {
  ui.engine.rootContext()->setContextProperty("benchPage", page);
  ui.engine.rootContext()->setContextProperty("plainEntries", plain_entries(entries));
  first_frame(ui.engine, view);
  first_frame(ui.engine, reference);
  double ours = 1e9, plain = 1e9;
  for (auto _ : state) {
    ours = std::min(ours, first_frame(ui.engine, view));
    plain = std::min(plain, first_frame(ui.engine, reference));
  }
  state.counters["first_frame_ms"] = 1000 * ours;
  state.counters["first_frame_ratio"] = ours / plain;
}

void BM_SearchAnswerToRowsAgainstParse(benchmark::State& state) {
  const std::string answer = bench::read_fixture("innertube/search/search-all-test-2026-01.json");
  if (answer.empty()) {
    state.SkipWithError("fixture missing");
    return;
  }
  Interface ui;
  InlineWorker worker;
  search::SearchJobs jobs;
  jobs.worker = &worker;
  jobs.executor = &ui.kit.executor();
  jobs.search = [](std::string, SearchFilters) { return Result<ItemPage>(Error("waiting")); };
  jobs.next_page = [](std::string) { return Result<ItemPage>(Error("no page")); };
  // One page alone (its rows), one shown in a window (its rows on screen).
  SearchPage alone(route::Search{"test"}, ui.context->ui.part<CardServices>(), jobs);
  SearchPage page(route::Search{"test"}, ui.context->ui.part<CardServices>(), jobs);
  ui.engine.rootContext()->setContextProperty("benchPage", &page);
  QQuickWindow window;
  window.resize(1280, 800);
  window.show();
  QQmlComponent component(&ui.engine);
  component.setData(kSearchView, QUrl(QStringLiteral("qrc:/qt/qml/Kelvarin/bench_inline.qml")));
  auto* view = qobject_cast<QQuickItem*>(component.create());
  if (!view) {
    state.SkipWithError(component.errorString().toStdString().c_str());
    return;
  }
  view->setParentItem(window.contentItem());
  view->setSize(window.size());
  QCoreApplication::processEvents();
  // The answer's way: parsed, applied, drawn by the page (rows built, the row model filled).
  auto arrive = [&](SearchPage& p) {
    auto doc = JsonDocument::parse(answer);
    p.model().apply_first(read_item_page(doc->root()), p.model().generation());
    QCoreApplication::processEvents();
    for (int r = 0; r < p.rows()->rowCount(); ++r)
      benchmark::DoNotOptimize(p.rows()->data(p.rows()->index(r), RowMapsModel::RowDataRole));
  };
  double parse = 0, rows = 0, screen = 0;
  for (auto _ : state) {
    alone.model().search();  // a new search waits for its answer
    QCoreApplication::processEvents();
    double t0 = thread_seconds();
    {
      auto doc = JsonDocument::parse(answer);
      ItemPage parsed = read_item_page(doc->root());
      parse += thread_seconds() - t0;  // what is freed afterwards is not the parse's
      benchmark::DoNotOptimize(parsed);
    }
    t0 = thread_seconds();
    arrive(alone);
    rows += thread_seconds() - t0;

    page.model().search();
    QCoreApplication::processEvents();
    benchmark::DoNotOptimize(window.grabWindow());
    t0 = thread_seconds();
    arrive(page);
    benchmark::DoNotOptimize(window.grabWindow());  // the rows made and drawn
    screen += thread_seconds() - t0;
  }
  state.counters["parse_ms"] = 1000 * parse / static_cast<double>(state.iterations());
  state.counters["rows"] = alone.rows()->rowCount();
  state.counters["ratio"] = rows / parse;
  state.counters["screen_ratio"] = screen / parse;
  delete view;
}
BENCHMARK(BM_SearchAnswerToRowsAgainstParse)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(bench::iterations(20));

void BM_SearchFirstFrameOf200Results(benchmark::State& state) {
  const std::vector<Item> results = recorded_videos("innertube/search/search-all-test-2026-01.json", 200);
  if (results.size() < 200) {
    state.SkipWithError("the recorded search answer gave no videos");
    return;
  }
  Interface ui;
  InlineWorker worker;
  search::SearchJobs jobs;
  jobs.worker = &worker;
  jobs.executor = &ui.kit.executor();
  jobs.search = [&](std::string, SearchFilters) { return Result<ItemPage>(ItemPage{results, std::nullopt}); };
  jobs.next_page = [](std::string) { return Result<ItemPage>(Error("no page")); };
  SearchPage page(route::Search{"test"}, ui.context->ui.part<CardServices>(), jobs);
  ui.settle([&] { return page.rows()->rowCount() > 0; });  // the answer applied, then drawn into rows
  compare_first_frames(state, ui, &page, results, kSearchView, kPlainRows);
  state.counters["rows"] = page.rows()->rowCount();
}
BENCHMARK(BM_SearchFirstFrameOf200Results)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(bench::iterations(5));

void BM_ChannelFirstFrameOf300VideoTab(benchmark::State& state) {
  const std::vector<Item> videos = recorded_videos("innertube/browse/channel-home-kurzgesagt-2026-01.json", 300);
  if (videos.size() < 300) {
    state.SkipWithError("the recorded channel answer gave no videos");
    return;
  }
  Interface ui;
  InlineWorker worker;
  channel::ChannelJobs jobs;
  jobs.worker = &worker;
  jobs.executor = &ui.kit.executor();
  jobs.first_page = [&](std::string id) {
    ChannelInfo info;
    info.channel.id = id;
    info.channel.name = "A channel";
    info.channel.handle = "@achannel";
    info.channel.subscribers_text = "1.2m subscribers";
    info.tabs = {ChannelTab{"Home", "featured", "F", false}, ChannelTab{"Videos", "videos", "V", true},
                 ChannelTab{"Shorts", "shorts", "S", false}, ChannelTab{"Playlists", "playlists", "P", false}};
    info.page.items = videos;
    return Result<ChannelInfo>(std::move(info));
  };
  jobs.is_subscribed = [](const std::string&) { return false; };
  jobs.update_subscription = [](const ChannelItem&) {};
  jobs.settings = [] { return default_settings_snapshot(); };
  ChannelPage page(route::Channel{"UCbenchchannel0000000000"}, card_context(ui.context->ui), jobs);
  ui.settle([&] { return page.items()->count() > 0; });  // the first load applied, then drawn into the grid
  compare_first_frames(state, ui, &page, videos, kChannelView, kPlainGrid);
  state.counters["entries"] = page.items()->count();
}
BENCHMARK(BM_ChannelFirstFrameOf300VideoTab)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(bench::iterations(5));

}  // namespace
}  // namespace kelvarin::ui

int main(int argc, char** argv) { return kelvarin::bench::run_window_benchmarks(argc, argv); }
