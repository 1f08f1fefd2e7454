// The shell's shadows in a window.
#include "UiHarness.h"

#include "ui/shell/BoxShadow.h"

#include <gtest/gtest.h>

namespace kelvarin::shell {
namespace {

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
}  // namespace kelvarin::shell
