// The program's window while a YouTube subscription list of 500,000 channels is imported through
// the Settings page, as a user picks the file: the real interface (its shell with the sidebar, its
// cards' shared state, the Settings page) over the program's services in a fresh data folder, every
// remote host a fake one on 127.0.0.1 that answers nothing.
//
// An input probe moves the pointer between two sidebar rows and asks for a frame, then takes the time
// until the window has drawn one; it probes again 20 ms after each frame. It runs for 3 s before the
// import (the reference: the same window idle) and from the pick until 3 s after the import's toast
// (the import's batches and the reloads it ends with).
//
// Target: "max_during_ms", the longest input-to-frame time at any moment of the import, at most
// 100 ms. Also reported: the 99th percentile during the import and idle ("p99_during_ms",
// "p99_idle_ms") and their ratio ("p99_ratio"), the probes taken during the import ("probes") and the
// import's time ("import_s").

#include "BenchLibrary.h"
#include "BenchQuick.h"
#include "BenchUi.h"
#include "FakeServer.h"

#include "app/AppServices.h"
#include "core/Endpoints.h"
#include "ui/app/Navigation.h"
#include "ui/kit/Toasts.h"
#include "ui/kit/UiApp.h"
#include "ui/kit/UiContext.h"
#include "ui/kit/UiKit.h"
#include "ui/pages/settings/SettingsPage.h"
#include "ui/shell/AppShell.h"
#include "ui/startup/Startup.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kelvarin {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

ui::UiApp* g_ui = nullptr;

// The shown item of that name in the visual tree under `root`.
QQuickItem* find_item(QQuickItem* root, const QString& name) {
  if (!root->isVisible()) return nullptr;
  if (root->objectName() == name) return root;
  for (QQuickItem* child : root->childItems())
    if (QQuickItem* found = find_item(child, name)) return found;
  return nullptr;
}

void run_events_until(const std::function<bool()>& done, std::chrono::seconds limit) {
  const auto t0 = Clock::now();
  while (!done() && Clock::now() - t0 < limit) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Input-to-frame times of the window, in milliseconds, while `go_on` holds. `at_a` says where the
// pointer is, kept from one run to the next: each move goes to the other row, so each one changes
// what the window shows (a move to where the pointer already is would draw nothing).
std::vector<double> probe(QQuickWindow& window, QPointF a, QPointF b, bool& at_a, const std::function<bool()>& go_on) {
  std::vector<double> out;
  std::optional<Clock::time_point> sent;
  Clock::time_point next = Clock::now();
  auto connection = QObject::connect(&window, &QQuickWindow::frameSwapped, [&] {
    if (!sent) return;
    out.push_back(std::chrono::duration<double, std::milli>(Clock::now() - *sent).count());
    sent.reset();
    next = Clock::now() + std::chrono::milliseconds(20);
  });
  while (go_on() || sent) {
    if (!sent && Clock::now() >= next) {
      at_a = !at_a;
      const QPointF at = at_a ? a : b;
      sent = Clock::now();
      QCoreApplication::postEvent(&window, new QMouseEvent(QEvent::MouseMove, at, window.mapToGlobal(at), Qt::NoButton,
                                                           Qt::NoButton, Qt::NoModifier));
      window.requestUpdate();
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
  }
  QObject::disconnect(connection);
  return out;
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * double(v.size())))];
}

void BM_WindowAnswersDuringABigImport(benchmark::State& state) {
  // A quick run: a hundredth of the channels, spans of a second.
  const int channels = static_cast<int>(state.range(0)) / (bench::quick_run() ? 100 : 1);
  const auto span = std::chrono::seconds(bench::quick_run() ? 1 : 3);
  test::FakeServer host;
  host.fallback([](const test::FakeRequest&) { return test::FakeResponse{404, "{}"}; });
  const fs::path dir = bench::make_temp_dir();
  const fs::path list = dir / "subscriptions.csv";
  {
    std::ofstream out(list);
    out << "Channel Id,Channel Url,Channel Title\n";
    for (int i = 0; i < channels; ++i)
      out << fmt::format("UC{:022},http://www.youtube.com/channel/UC{:022},Channel number {}\n", i, i, i);
  }

  app::AppOptions options;
  options.data_dir = dir / "data";
  options.endpoints = endpoints_at(host.origin());
  fs::create_directories(*options.data_dir);
  auto services = app::AppServices::start(std::move(options));
  if (!services) {
    state.SkipWithError(services.error().to_string().c_str());
    return;
  }
  g_ui->start_kit((*services)->settings());
  auto session = ui::InterfaceSession::start(g_ui->engine(), g_ui->kit(), **services, {}, nullptr);
  if (!session) {
    state.SkipWithError(session.error().to_string().c_str());
    return;
  }
  QQuickWindow& window = *(*session)->window();
  window.resize(1400, 900);
  run_events_until([&] { return window.isExposed(); }, std::chrono::seconds(30));
  ui::Navigation& nav = (*session)->context().part<ui::AppShell>().navigation();
  nav.navigate(ui::route::Settings{});
  auto settings_page = [&] { return qobject_cast<ui::prefs::SettingsPage*>(dynamic_cast<QObject*>(nav.page().get())); };
  QQuickItem *home = nullptr, *history = nullptr;
  run_events_until(
      [&] {
        home = find_item(window.contentItem(), QStringLiteral("s-home"));
        history = find_item(window.contentItem(), QStringLiteral("s-hist"));
        return settings_page() && home && history;
      },
      std::chrono::seconds(30));
  if (!settings_page() || !home || !history) {
    state.SkipWithError("the window did not come up");
    return;
  }
  const QPointF a = home->mapToScene({home->width() / 2, home->height() / 2});
  const QPointF b = history->mapToScene({history->width() / 2, history->height() / 2});
  auto toasts = [&] { return g_ui->kit().toasts()->list().list().size(); };

  std::vector<double> idle, during;
  bool at_a = false;
  double import_s = 0;
  for (auto _ : state) {
    const auto idle_until = Clock::now() + span;
    idle = probe(window, a, b, at_a, [&] { return Clock::now() < idle_until; });
    const size_t toasts_before = toasts();
    const auto t0 = Clock::now();
    std::optional<Clock::time_point> imported;
    settings_page()->importChosen({QUrl::fromLocalFile(QString::fromStdString(list.string()))});
    during = probe(window, a, b, at_a, [&] {
      if (!imported && toasts() > toasts_before) imported = Clock::now();
      return !imported || Clock::now() < *imported + span;
    });
    import_s = std::chrono::duration<double>(*imported - t0).count();
  }
  state.counters["max_during_ms"] = during.empty() ? 0 : *std::max_element(during.begin(), during.end());
  state.counters["p99_during_ms"] = percentile(during, 0.99);
  state.counters["p99_idle_ms"] = percentile(idle, 0.99);
  state.counters["p99_ratio"] = percentile(during, 0.99) / std::max(percentile(idle, 0.99), 0.001);
  state.counters["probes"] = static_cast<double>(during.size());
  state.counters["import_s"] = import_s;
  if ((*services)->store().count_subscriptions().value_or(0) != static_cast<uint64_t>(channels))
    state.SkipWithError("the import did not write every channel");
  session->reset();
  services->reset();
  std::error_code ec;
  fs::remove_all(dir, ec);
}
BENCHMARK(BM_WindowAnswersDuringABigImport)->Arg(500'000)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
}  // namespace kelvarin

int main(int argc, char** argv) {
  kelvarin::platform::set_up_allocator();  // as the program's start does
  kelvarin::bench::use_offscreen_software_rendering();
  kelvarin::ui::UiApp ui(argc, argv);
  kelvarin::g_ui = &ui;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
