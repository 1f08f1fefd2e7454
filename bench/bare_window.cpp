// The reference of the start-up benchmark: a bare program that loads libmpv and opens an empty Qt
// Quick window of the main window's default size, printing the same timing marks as the program
// ("main" first, "first frame" once the window has shown its first frame). Its window draws with
// the scene renderer the program chooses on the same machine, chosen the same way (the software
// scene graph where OpenGL would be a software rasteriser), so both draw alike.
#include "core/Perf.h"
#include "platform/Platform.h"
#include "ui/startup/SceneRenderer.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

#include <atomic>
#include <cstdio>
#include <memory>

int main(int argc, char** argv) {
  kelvarin::perf_mark("main");
  auto mpv = kelvarin::platform::RuntimeLibrary::open("libmpv.so.2");
  if (!mpv) std::fprintf(stderr, "%s\n", mpv.error().to_string().c_str());
  QGuiApplication app(argc, argv);
  kelvarin::ui::apply_scene_renderer();
  QQmlApplicationEngine engine;
  engine.loadData("import QtQuick\nWindow { visible: true; width: 1312; height: 850; color: \"#0f0f0f\" }");
  if (engine.rootObjects().isEmpty()) return 1;
  auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
  if (!window) return 1;
  auto once = std::make_shared<std::atomic<bool>>(false);
  QObject::connect(
      window, &QQuickWindow::frameSwapped, window,
      [once] {
        if (!once->exchange(true)) kelvarin::perf_mark("first frame");
      },
      Qt::DirectConnection);
  return QGuiApplication::exec();
}
