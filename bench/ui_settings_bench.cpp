// The settings page's costs, each against a reference measured in the same run.
//
// Targets:
// - typing into the settings search: each keystroke's query filters the rows of every section and
//   the window draws them within one 60 Hz frame (counters "of_frame", the mean keystroke, and
//   "worst_of_frame", the slowest, both below 1), typed a letter at a time as a user does;
// - opening the page (made, its view built, the first frame drawn) at most 2 times a page of plain
//   rows with the same texts (the navigation's and the General section's) (counter
//   "first_frame_ratio").
// Offscreen windows drawn by Qt Quick's software renderer, 1280 × 800. Frame counters are the best
// of the timed runs. Measure with a release build.

#include "BenchContext.h"
#include "BenchQuick.h"
#include "BenchUi.h"

#include "core/Worker.h"
#include "settings/Settings.h"
#include "settings/SettingsHolder.h"
#include "ui/kit/Scheduler.h"
#include "ui/kit/UiApp.h"
#include "ui/pages/settings/SettingsPage.h"
#include "ui/pages/settings/SettingsSections.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace kelvarin::ui {
namespace {

using Clock = bench::BenchClock;
using bench::seconds_since;
constexpr double kFrame = 1.0 / 60;

// A worker that runs its job at once, on the caller's thread.
class InlineWorker final : public Worker {
 public:
  void run(std::function<void()> job) override { job(); }
};

const char* kSettingsView = R"(
import QtQuick
import Kelvarin
Item { anchors.fill: parent; Loader { anchors.fill: parent; Component.onCompleted: setSource("SettingsPage.qml", {page: benchPage}) } }
)";

// The page's layout (the navigation column beside a column of rows on a card) of plain rectangles
// and texts: the navigation's labels and the General section's rows' texts, a rectangle where each
// control is.
const char* kPlainRows = R"(
import QtQuick
import Kelvarin
Flickable {
    anchors.fill: parent
    contentHeight: content.height
    Row {
        id: content
        x: 1.5 * Ui.rem
        topPadding: 1.5 * Ui.rem
        spacing: 2 * Ui.rem
        Column {
            width: 240
            spacing: 0.25 * Ui.rem
            Rectangle { width: 240; height: 2.25 * Ui.rem; radius: height / 2; color: Pal.bg; border.color: Pal.border }
            Repeater {
                model: plainNav
                delegate: Rectangle {
                    required property string modelData
                    width: 240; height: 2.5 * Ui.rem; radius: 0.5 * Ui.rem; color: "transparent"
                    Text { x: 2.75 * Ui.rem; anchors.verticalCenter: parent.verticalCenter; text: parent.modelData
                           color: Pal.text; font.pixelSize: 0.875 * Ui.rem }
                }
            }
        }
        Rectangle {
            width: 860
            height: rows.height + Ui.rem
            radius: 0.75 * Ui.rem
            color: Pal.surface
            Column {
                id: rows
                x: 1.25 * Ui.rem
                y: 0.5 * Ui.rem
                width: parent.width - 2.5 * Ui.rem
                Repeater {
                    model: plainRows
                    delegate: Item {
                        required property var modelData
                        width: rows.width
                        height: texts.height + 1.5 * Ui.rem
                        Column {
                            id: texts
                            y: 0.75 * Ui.rem
                            width: parent.width - 220
                            Text { width: parent.width; text: modelData.label; color: Pal.text; wrapMode: Text.Wrap
                                   font.pixelSize: 0.875 * Ui.rem; font.weight: Font.Medium }
                            Text { width: parent.width; text: modelData.description; color: Pal.text_secondary
                                   wrapMode: Text.Wrap; font.pixelSize: 0.75 * Ui.rem }
                        }
                        Rectangle { anchors.right: parent.right; anchors.verticalCenter: parent.verticalCenter
                                    width: 200; height: 2.25 * Ui.rem; radius: 0.5 * Ui.rem; color: Pal.bg
                                    border.color: Pal.border }
                        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Pal.border }
                    }
                }
            }
        }
    }
}
)";

// The kit and an engine with its context, as the page is built in the program.
struct Interface {
  ManualClock clock;
  ManualScheduler scheduler{clock};
  UiKit kit{&scheduler};
  QQmlEngine engine;
  std::unique_ptr<bench::BenchContext> context;
  SettingsHolder settings{default_settings()};
  ScopedSettingsHolder settings_scope{settings};
  InlineWorker worker;

  Interface() {
    kit.apply_settings(std::make_shared<const Settings>(default_settings()));
    prepare_engine(engine);
    context = std::make_unique<bench::BenchContext>(kit, engine, nullptr, &settings);
  }
  prefs::SettingsJobs jobs() {
    prefs::SettingsJobs j;
    j.worker = &worker;
    j.detect_tools = [] { return ToolReport{}; };
    return j;
  }
};

// Seconds from `make` (the page, when there is one) through creating the view in a fresh
// 1280 × 800 window to its first drawn frame.
double first_frame(Interface& ui, const char* qml, const std::function<std::unique_ptr<QObject>()>& make) {
  QQuickWindow window;
  bench::show_window(window);
  const auto t0 = Clock::now();
  std::unique_ptr<QObject> page = make ? make() : nullptr;
  ui.engine.rootContext()->setContextProperty("benchPage", page.get());
  const auto drawn = bench::draw_first_frame(ui.engine, qml, window, t0);
  bench::drop_view(drawn.root);
  return drawn.seconds;
}

void BM_SettingsPageOpeningAgainstPlainRows(benchmark::State& state) {
  Interface ui;
  QStringList nav;
  for (const auto& s : prefs::kSections) nav.push_back(QString::fromUtf8(s.label.data(), s.label.size()));
  QVariantList rows;
  const Settings snapshot = default_settings();
  for (const prefs::Row& r : prefs::general_rows({snapshot, ""}))
    rows.push_back(QVariantMap{{"label", QString::fromStdString(r.label)},
                               {"description", QString::fromStdString(r.description)}});
  ui.engine.rootContext()->setContextProperty("plainNav", nav);
  ui.engine.rootContext()->setContextProperty("plainRows", rows);
  const auto make_page = [&ui]() -> std::unique_ptr<QObject> {
    return std::make_unique<prefs::SettingsPage>(settings_parts(ui.context->ui), ui.jobs());
  };
  // A first run of each compiles and caches its components; then the best timed run counts.
  first_frame(ui, kSettingsView, make_page);
  first_frame(ui, kPlainRows, {});
  double ours = 1e9, plain = 1e9;
  for (auto _ : state) {
    ours = std::min(ours, first_frame(ui, kSettingsView, make_page));
    plain = std::min(plain, first_frame(ui, kPlainRows, {}));
  }
  state.counters["first_frame_ms"] = 1000 * ours;
  state.counters["reference_ms"] = 1000 * plain;
  state.counters["first_frame_ratio"] = ours / plain;
}
BENCHMARK(BM_SettingsPageOpeningAgainstPlainRows)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench::iterations(5))
    ->UseRealTime();

void BM_SettingsSearchTypedAgainstTheFrame(benchmark::State& state) {
  Interface ui;
  prefs::SettingsPage page(settings_parts(ui.context->ui), ui.jobs());
  ui.engine.rootContext()->setContextProperty("benchPage", &page);
  QQuickWindow window;
  window.resize(1280, 800);
  window.show();
  QQmlComponent component(&ui.engine);
  component.setData(kSettingsView, QUrl(QStringLiteral("qrc:/qt/qml/Kelvarin/bench_inline.qml")));
  auto* view = qobject_cast<QQuickItem*>(component.create());
  if (!view) {
    state.SkipWithError(component.errorString().toStdString().c_str());
    return;
  }
  view->setParentItem(window.contentItem());
  view->setSize(window.size());
  window.grabWindow();
  // Words that match rows in several sections, typed a letter at a time, then erased.
  const std::string words[] = {"caption", "hide", "shorts", "download", "theme"};
  double total = 0, worst = 0;
  int strokes = 0;
  for (auto _ : state) {
    for (const std::string& word : words) {
      for (size_t n = 1; n <= word.size(); ++n) {
        const auto t0 = Clock::now();
        page.setQuery(QString::fromStdString(word.substr(0, n)));
        benchmark::DoNotOptimize(window.grabWindow());
        const double took = seconds_since(t0);
        total += took;
        worst = std::max(worst, took);
        ++strokes;
      }
      page.setQuery({});
      window.grabWindow();
    }
  }
  state.counters["keystrokes"] = strokes;
  state.counters["of_frame"] = total / std::max(1, strokes) / kFrame;
  state.counters["worst_of_frame"] = worst / kFrame;
  delete view;
}
BENCHMARK(BM_SettingsSearchTypedAgainstTheFrame)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench::iterations(3))
    ->UseRealTime();

}  // namespace
}  // namespace kelvarin::ui

int main(int argc, char** argv) { return kelvarin::bench::run_window_benchmarks(argc, argv); }
