// The interface's fonts as a title draws them.
#include "UiHarness.h"

#include <gtest/gtest.h>

#include <QImage>

namespace kelvarin::ui {
namespace {

// A title starting with an emoji drew a missing-glyph box: no font of the set had the emoji.
TEST(InterfaceFonts, AnEmojiInATitleDrawsInColour) {
  test::UiHarness h;
  ASSERT_NE(h.load_qml("import QtQuick\n"
                       "Rectangle { width: 200; height: 60; color: \"black\"\n"
                       "  Text { objectName: \"title\"; x: 10; y: 10; color: \"white\"; font.pixelSize: 32;\n"
                       "         textFormat: Text.PlainText; text: \"\\u{1F525}\\u{1F985} Fire\" } }"),
            nullptr);
  QImage shot = h.screenshot("kit-emoji-title");
  int coloured = 0;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < 90; ++x) {
      QColor c = shot.pixelColor(x, y);
      coloured += std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()}) > 80;
    }
  EXPECT_GT(coloured, 100);  // a white or grey box has none
}

}  // namespace
}  // namespace kelvarin::ui
