// The soft shadows of the floating boxes: their shape, and in a window.
#include "UiHarness.h"

#include "ui/kit/BoxShadow.h"

#include <gtest/gtest.h>
#include <QPainter>

#include <vector>

namespace kelvarin::ui {
namespace {

// The ambient glow was a hard 24 px ring: it must fade smoothly from under the box to nothing about
// 100 px out, half strength at the 12 px spread.
TEST(BoxShadow, TheGlowIsOneSoftShadowOfNinetyPixelsBlurAndTwelveSpread) {
  const int extent = 102;  // blur and spread
  const QSize size(300 + 2 * extent, 200 + 2 * extent);
  const std::vector<float> cover = BoxShadow::coverage(BoxShadow::Glow, size, 12);
  ASSERT_EQ(cover.size(), size_t(size.width()) * size.height());
  const int mid = size.height() / 2;
  // d pixels out from the box's left edge, on its middle row
  const auto out = [&](int d) { return cover[size_t(mid) * size.width() + (extent - d)]; };
  EXPECT_GT(cover[size_t(mid) * size.width() + size.width() / 2], 0.95f);  // under the box
  EXPECT_NEAR(out(12), 0.5f, 0.06f);                                       // the spread's edge
  EXPECT_NEAR(out(12 + 45), 0.16f, 0.05f);                                 // a sigma further
  EXPECT_LT(out(extent), 0.04f);
  for (int d = 0; d < extent; ++d) {
    EXPECT_GE(out(d) + 1e-5f, out(d + 1)) << d;  // fades outwards
    EXPECT_LT(out(d) - out(d + 1), 0.02f) << d;  // with no edge anywhere
  }
}

// What a shadow draws at its size, on a clear picture.
QImage painted(BoxShadow& shadow) {
  QImage out(shadow.size().toSize(), QImage::Format_ARGB32_Premultiplied);
  out.fill(Qt::transparent);
  QPainter p(&out);
  shadow.paint(&p);
  return out;
}

// The watch page's glow takes the colour of the picture, and every new colour worked out its blurred
// coverage again, though that depends only on the size and the radius: a new colour recolours it, and
// draws what a shadow made in that colour draws.
TEST(BoxShadow, ANewColourRecoloursTheCoverageItHolds) {
  test::UiHarness h;
  BoxShadow glow;
  glow.setPreset(BoxShadow::Glow);
  glow.setRadius(12);
  glow.setSize(QSizeF(404, 304));
  painted(glow);
  ASSERT_EQ(glow.coverage_builds(), 1);
  const QColor colours[] = {QColor("red"),           QColor(0, 0, 255, 128),
                            QColor(Qt::transparent), QColor::fromHslF(0.6, 0.5, 0.4, 0.35),
                            QColor(Qt::white),       QColor(Qt::black)};
  for (const QColor& c : colours) {
    glow.setColor(c);
    BoxShadow fresh;
    fresh.setPreset(BoxShadow::Glow);
    fresh.setRadius(12);
    fresh.setSize(glow.size());
    fresh.setColor(c);
    EXPECT_EQ(painted(glow), painted(fresh)) << c.name(QColor::HexArgb).toStdString();
  }
  // As the glow follows a playing video's colours.
  for (int i = 0; i < 2000; ++i) {
    glow.setColor(QColor::fromHsv(i % 360, 200, 120 + i % 100, 140));
    painted(glow);
  }
  EXPECT_EQ(glow.coverage_builds(), 1);
  // A new radius or size is a new coverage.
  glow.setRadius(16);
  painted(glow);
  EXPECT_EQ(glow.coverage_builds(), 2);
  glow.setSize(QSizeF(300, 200));
  EXPECT_EQ(painted(glow).size(), QSize(300, 200));
  EXPECT_EQ(glow.coverage_builds(), 3);
}

// A hidden shadow kept the picture it had drawn: the glow round the player of every watch page kept
// for back held a picture of the player's size (a few MiB each).
TEST(BoxShadow, AHiddenShadowHoldsNoPictureAndDrawsItAgainAsItShows) {
  test::UiHarness h;
  QQuickItem* root = h.load_qml(QStringLiteral(R"(
import QtQuick
import Kelvarin
Item {
    width: 400; height: 300
    Item {
        objectName: "page"
        anchors.fill: parent
        BoxShadow { objectName: "glow"; preset: BoxShadow.Glow; color: "red"; x: 100; y: 80; width: 200; height: 120 }
    }
})"));
  ASSERT_TRUE(root);
  auto* page = qobject_cast<QQuickItem*>(h.get("page"));
  auto* glow = qobject_cast<BoxShadow*>(h.get("glow"));
  ASSERT_TRUE(page && glow);
  const QImage shown = h.grab();
  ASSERT_TRUE(glow->holds_picture());

  page->setVisible(false);  // as the page host hides a page it keeps
  EXPECT_FALSE(glow->holds_picture());

  page->setVisible(true);
  EXPECT_EQ(h.grab(), shown);
  EXPECT_TRUE(glow->holds_picture());
}

}  // namespace
}  // namespace kelvarin::ui
