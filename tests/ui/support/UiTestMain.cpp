// main() of every interface test program: one offscreen QGuiApplication with the software renderer
// (so grabs work without a GPU), the interface's fonts, then the tests.
#include "ui/kit/UiApp.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <cstdlib>

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
  QGuiApplication app(argc, argv);
  kelvarin::ui::install_interface_font();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
