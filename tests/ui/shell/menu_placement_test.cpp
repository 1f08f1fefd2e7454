/*
 * Checks where a menu lands in a 1000 by 700 window, from a table of anchors and sizes with the
 * exact point expected for each.
 */
#include "ui/app/shell/MenuPlacement.h"

#include <gtest/gtest.h>


namespace kelvarin::shell {
namespace {

TEST(MenuPlacement, StaysEightPixelsInsideTheWindow) {
  struct Case {
    const char* what;
    MenuPoint anchor;
    float w, h;
    MenuPoint placed;
  };
  // A 1000 by 700 window.
  const Case cases[] = {
      {"fits at the anchor", {100, 100}, 240, 300, {100, 100}},
      {"near the right edge", {900, 100}, 240, 300, {752, 100}},
      {"near the bottom edge", {100, 600}, 240, 300, {100, 392}},
      {"ends exactly at the margin", {752, 392}, 240, 300, {752, 392}},
      {"in the corner", {999, 699}, 240, 300, {752, 392}},
      {"taller than the window", {100, 50}, 240, 900, {100, 8}},
      {"wider than the window", {500, 100}, 1200, 300, {8, 100}},
      {"anchor above and left of the margin", {2, 3}, 240, 300, {8, 8}},
      {"an empty menu is only its padding", {990, 690}, 240, 16, {752, 676}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A 240 by 300 menu can start no further than 752, 392, which leaves 8 px beyond it; when it
    // is too large, the 8 px at the top or left win.
    EXPECT_EQ(place_menu(c.anchor, c.w, c.h, 1000, 700), c.placed);
  }
}

}  // namespace
}  // namespace kelvarin::shell
