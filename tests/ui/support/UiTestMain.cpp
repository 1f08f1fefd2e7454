// main() of every interface test program: one offscreen QGuiApplication with Qt Quick's software
// scene graph (so grabs work without a GPU), the interface's fonts, then the tests. Where the
// environment names Qt's own choice of renderer (QSG_RHI_BACKEND=opengl, QT_QUICK_BACKEND), that
// renderer draws instead: the screenshot tests' second run draws every view through OpenGL. Without a
// session bus address, they get one that refuses at once (NoSessionBus.h).
#include "NoSessionBus.h"
#include "ui/kit/UiApp.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <cstdlib>

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  if (!std::getenv("QSG_RHI_BACKEND") && !std::getenv("QT_QUICK_BACKEND"))
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
  kelvarin::test::refuse_session_bus_when_unset();
  QGuiApplication app(argc, argv);
  kelvarin::ui::install_interface_font();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
