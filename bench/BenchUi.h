#pragma once
// The interface benchmarks' application object, made on first use: the offscreen platform unless
// QT_QPA_PLATFORM names another, drawn by Qt Quick's software renderer; and the first frame of a
// view, the figure most of them compare.

#include "../tests/support/NoSessionBus.h"
#include "platform/Platform.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFont>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QSize>
#include <QUrl>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace kelvarin::bench {

// Before the application object is made: the offscreen platform unless QT_QPA_PLATFORM names another,
// the software renderer unless Qt's own QSG_RHI_BACKEND or QT_QUICK_BACKEND names another, and a
// session bus address that refuses unless one is set.
inline void use_offscreen_software_rendering() {
  test::refuse_session_bus_when_unset();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (qEnvironmentVariableIsEmpty("QSG_RHI_BACKEND") && qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

// The application object: the one main() made (run_window_benchmarks), else one made here, once.
inline QGuiApplication& ui_app(const char* program_name) {
  if (auto* made = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return *made;
  static std::string name = program_name;
  static int argc = 1;
  static char* argv[] = {name.data(), nullptr};
  static QGuiApplication* instance = [] {
    use_offscreen_software_rendering();
    return new QGuiApplication(argc, argv);
  }();
  return *instance;
}

// The main() of a benchmark program whose benchmarks open windows: the allocator as the program
// sets it, the offscreen software renderer, the application object with the program's font, then
// the benchmarks.
inline int run_window_benchmarks(int argc, char** argv) {
  platform::set_up_allocator();  // as the program's start does
  use_offscreen_software_rendering();
  QGuiApplication app(argc, argv);
  QGuiApplication::setFont(QFont(QStringLiteral("Noto Sans")));
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

using BenchClock = std::chrono::steady_clock;

inline double seconds_since(BenchClock::time_point t0) {
  return std::chrono::duration<double>(BenchClock::now() - t0).count();
}

// Sizes the window (1280 x 800 unless told), shows it and lets it settle.
inline void show_window(QQuickWindow& window, QSize size = QSize(1280, 800)) {
  window.resize(size);
  window.show();
  QCoreApplication::processEvents();
}

struct FirstFrame {
  QQuickItem* root = nullptr;  // the view; null when its component did not load
  double seconds = 0;          // from the start instant to the drawn frame
};

// Creates `qml`, an inline component of the Kelvarin module, puts it into `window` at the window's
// size and draws one frame: the seconds since `t0` (by default, now) to that frame. The caller
// ends the view with drop_view(). A component that does not load prints its errors.
inline FirstFrame draw_first_frame(QQmlEngine& engine, const char* qml, QQuickWindow& window,
                                   BenchClock::time_point t0 = BenchClock::now()) {
  QQmlComponent component(&engine);
  component.setData(qml, QUrl(QStringLiteral("qrc:/qt/qml/Kelvarin/bench_inline.qml")));
  auto* root = qobject_cast<QQuickItem*>(component.create());
  if (!root) {
    fprintf(stderr, "%s\n", qPrintable(component.errorString()));
    return {};
  }
  root->setParentItem(window.contentItem());
  root->setSize(window.size());
  benchmark::DoNotOptimize(window.grabWindow());
  return {root, seconds_since(t0)};
}

// Deletes a view and what its deletion left for later.
inline void drop_view(QQuickItem* root) {
  delete root;
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace kelvarin::bench
