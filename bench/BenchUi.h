#pragma once
// The interface benchmarks' application object, made on first use: the offscreen platform unless
// QT_QPA_PLATFORM names another, drawn by Qt Quick's software renderer.

#include "platform/Platform.h"

#include <QFont>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <benchmark/benchmark.h>

#include <string>

namespace kelvarin::bench {

// Before the application object is made: the offscreen platform unless QT_QPA_PLATFORM names another,
// and the software renderer unless Qt's own QSG_RHI_BACKEND or QT_QUICK_BACKEND names another.
inline void use_offscreen_software_rendering() {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (qEnvironmentVariableIsEmpty("QSG_RHI_BACKEND") && qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

inline QGuiApplication& ui_app(const char* program_name) {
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
  platform::return_large_blocks_to_system();  // as the program's start does
  use_offscreen_software_rendering();
  QGuiApplication app(argc, argv);
  QGuiApplication::setFont(QFont(QStringLiteral("Noto Sans")));
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace kelvarin::bench
