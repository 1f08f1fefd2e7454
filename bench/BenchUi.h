#pragma once
// The interface benchmarks' application object, made on first use: the offscreen platform unless
// QT_QPA_PLATFORM names another, drawn by Qt Quick's software renderer.

#include <QGuiApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <string>

namespace kelvarin::bench {

// Before the application object is made: the offscreen platform unless QT_QPA_PLATFORM names another,
// and the software renderer.
inline void use_offscreen_software_rendering() {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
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

}  // namespace kelvarin::bench
