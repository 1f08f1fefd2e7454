/*
 * Checks three sets of layout arithmetic with numbers alone, no window or QML item being created:
 * the rem size for an interface scale, the sharing out of the top bar's width, and the position of
 * a menu. Most cases sit in tables whose rows probe a limit, the step just past it, and input such
 * as NaN or a size larger than the window.
 */
#include "ui/kit/RemScale.h"
#include "ui/shell/MenuPlacement.h"
#include "ui/shell/TopBarFit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

namespace kelvarin::shell {
namespace {

TEST(RemScale, SixteenPixelsTimesTheScaleKeptInRange) {
  struct Case {
    float scale;
    std::optional<float> rem;
  };
  const float inf = std::numeric_limits<float>::infinity();
  const Case cases[] = {
      {1.0f, 16.0f}, {1.5f, 24.0f},  {2.0f, 24.0f},
      {0.5f, 12.0f}, {0.75f, 12.0f}, {1.25f, 20.0f},
      {inf, 24.0f},  {-inf, 12.0f},  {std::nanf(""), std::nullopt},  // leaves the rem as it is
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scale);
    EXPECT_EQ(ui::rem_for_scale(c.scale), c.rem);
  }
}

TEST(RemScale, OnlyAChangeAboveOneHundredthRestyles) {
  EXPECT_FALSE(ui::rem_needs_update(16.0f, 16.0f));
  EXPECT_FALSE(ui::rem_needs_update(16.0f, 16.005f));
  EXPECT_TRUE(ui::rem_needs_update(16.0f, 16.02f));
  EXPECT_TRUE(ui::rem_needs_update(24.0f, 16.0f));
  // Any comparison with NaN is false, so a bare "difference above 0.01" test would answer no here;
  // NaN has to count as a change.
  EXPECT_TRUE(ui::rem_needs_update(std::nanf(""), 16.0f));
}

TEST(TopBarFit, DragAreasThenTheSearchBoxThenTheLeastMissedControlsGive) {
  // The bar at 1x, signed out: left 282 px with everything (the name 84, refresh 48, logo 44),
  // right 354 px ("Sign in" label 61).
  const auto parts = [](float bar, float sign_in_label = 61) {
    // The right side stays 354 even when the label is 0, so the signed-in row differs from the
    // signed-out one in the label alone.
    return TopBarParts{bar, 282, 354, 84, sign_in_label, 48, 44};
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    TopBarParts parts;
    // Four flags in the order things are shed (name, label, refresh, logo), then the width of the
    // search box and of each of the two drag areas.
    TopBarFit fit;
  };
  // At 1600 the middle has 1600 - 282 - 354 = 964 px; less 640 for the box, each drag area gets
  // 162. At 903 the box would get 219, below its minimum of 220, so the name goes and its 84 px
  // make 303. At 800 the name alone gives 200, so the label's 61 follow: 261. Once all four are
  // gone the box may drop below 220, but not below 0.
  const Case cases[] = {
      {"wide: the search box at 640, the drag areas share the rest", parts(1600), {true, true, true, true, 640, 162}},
      {"the drag areas give first, down to 24", parts(1324), {true, true, true, true, 640, 24}},
      {"then the search box shrinks", parts(1000), {true, true, true, true, 316, 24}},
      {"the search box at its smallest", parts(904), {true, true, true, true, 220, 24}},
      {"one pixel less: the name goes, the box grows again", parts(903), {false, true, true, true, 303, 24}},
      {"the label goes next", parts(800), {false, false, true, true, 261, 24}},
      {"signed in there is no label: refresh goes instead", parts(800, 0), {false, true, false, true, 248, 24}},
      {"the minimum window", parts(720), {false, false, false, true, 229, 24}},
      {"narrower still: the logo, then the box gives", parts(600), {false, false, false, false, 153, 24}},
      {"no room at all", parts(100), {false, false, false, false, 0, 24}},
      {"a width that is no number sheds nothing", parts(nan), {true, true, true, true, 0, 24}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const TopBarFit got = fit_top_bar(c.parts);
    EXPECT_EQ(got, c.fit) << got.title << got.sign_in_label << got.refresh << got.logo << " " << got.search << " "
                          << got.drag;
  }
}

// The far limit is window less menu less 8, here 1000 - 240 - 8 = 752 across and 700 - 300 - 8 =
// 392 down. The near margin must win when both cannot hold: a menu 900 high has a far limit of
// -208 and is placed at 8, which keeps its top in view.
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
    EXPECT_EQ(place_menu(c.anchor, c.w, c.h, 1000, 700), c.placed);
  }
}

}  // namespace
}  // namespace kelvarin::shell
