// The icon batch: the icons it draws in one node look exactly as they do drawn one by one, whatever
// they go through (moves of an item above them, another picture, hiding, fading), and drawing again
// only the part of the window that changed leaves the rest of an icon as it was.
#include "UiHarness.h"

#include "ui/kit/IconBatch.h"
#include "ui/kit/SvgIcon.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <functional>

namespace kelvarin::ui {
namespace {

// Icons at whole and half pixels, one faded, one over a ring, over a background with detail, and the
// batch over them.
constexpr const char* kScene = R"(
import QtQuick
import Kelvarin
Rectangle {
    width: 200; height: 80
    color: "#203040"
    Rectangle { objectName: "under"; x: 10; y: 10; width: 30; height: 60; color: "#c04020" }
    Item {
        objectName: "group"
        x: 4; y: 6; width: 120; height: 60
        SvgIcon { objectName: "a"; name: "skip-back"; color: "white"; x: 10; y: 4; width: 40; height: 40
                  batch: icons }
        SvgIcon { objectName: "b"; name: "play"; color: "white"; x: 60.5; y: 10.5; width: 24; height: 24
                  opacity: 0.5; batch: icons }
    }
    SvgIcon { objectName: "ring"; path: "shapes/disc.svg"; color: Qt.rgba(1, 1, 1, 0.4)
              x: 146; y: 26; width: 28; height: 28; batch: icons }
    SvgIcon { objectName: "c"; name: "x"; color: "#ffcc00"; x: 150; y: 30; width: 20; height: 20; batch: icons }
    IconBatch { id: icons; objectName: "batch"; anchors.fill: parent }
}
)";

constexpr const char* kIcons[] = {"a", "b", "c", "ring"};

// The window with each icon drawing itself. The icons join the batch again in another order than
// the scene draws them (the ring last).
QImage drawn_one_by_one(test::UiHarness& h, IconBatch* batch) {
  const auto& names = kIcons;
  for (const char* name : names) h.get(name)->setProperty("batch", QVariant::fromValue<IconBatch*>(nullptr));
  QImage shot = h.grab();
  for (const char* name : names) h.get(name)->setProperty("batch", QVariant::fromValue(batch));
  h.grab();  // drawn again as before, so that the next change has to ask for a frame itself
  return shot;
}

TEST(IconBatch, DrawsTheIconsAsTheyDrawThemselvesWhateverTheyGoThrough) {
  test::UiHarness h;
  h.load_qml(QString::fromUtf8(kScene));
  auto* batch = qobject_cast<IconBatch*>(h.get("batch"));
  ASSERT_NE(batch, nullptr);
  // Only Qt Quick's software renderer pays for each node; under a GPU renderer the icons draw
  // themselves.
  EXPECT_EQ(batch->drawing(), h.window().rendererInterface()->graphicsApi() == QSGRendererInterface::Software);
  const std::pair<const char*, std::function<void()>> steps[] = {
      {"as loaded", [] {}},
      {"the group moved", [&] { h.get("group")->setX(9.25); }},
      {"another picture", [&] { h.get("a")->setProperty("name", "skip-forward"); }},
      {"another colour and size",
       [&] {
         h.get("c")->setProperty("color", QColor("#80ff00"));
         h.get("c")->setSize(QSizeF(30, 30));
       }},
      {"the group faded", [&] { h.get("group")->setOpacity(0.6); }},
      {"one hidden", [&] { h.get("b")->setVisible(false); }},
      {"the group hidden", [&] { h.get("group")->setVisible(false); }},
  };
  for (const auto& [name, step] : steps) {
    SCOPED_TRACE(name);
    step();
    h.process();
    const QImage batched = h.grab();
    ASSERT_FALSE(batched.isNull());
    for (const char* name : kIcons) EXPECT_EQ(qobject_cast<SvgIcon*>(h.get(name))->batched(), batch->drawing()) << name;
    EXPECT_EQ(batched, drawn_one_by_one(h, batch));
  }
  h.screenshot("kit-icon-batch");
}

TEST(IconBatch, DrawingAgainWhatChangedUnderAnIconLeavesTheRestOfItAsItWas) {
  test::UiHarness h;
  h.load_qml(QString::fromUtf8(kScene));
  auto* batch = qobject_cast<IconBatch*>(h.get("batch"));
  ASSERT_NE(batch, nullptr);
  if (!batch->drawing()) GTEST_SKIP() << "the icons draw themselves under this renderer";
  QQuickWindow& window = h.window();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // What the window shows: the offscreen platform's screen hands back the window's backing store,
  // into which the software renderer draws only what changed.
  auto on_screen = [&] {
    h.process();
    return window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
  };
  QQuickItem* under = h.get("under");
  // Under the left part of the first icon only: each change draws that strip again.
  for (const char* colour : {"#10a040", "#f0f0f0", "#000000", "#c04020"}) {
    SCOPED_TRACE(colour);
    int frames = 0;
    auto counting = QObject::connect(&window, &QQuickWindow::frameSwapped, [&] { ++frames; });
    under->setProperty("color", QColor(colour));
    ASSERT_TRUE(h.run_until([&] { return frames > 0; }));
    QObject::disconnect(counting);
    const QImage shown = on_screen();
    EXPECT_EQ(shown, h.grab().convertToFormat(QImage::Format_RGB32));
  }
}

}  // namespace
}  // namespace kelvarin::ui
