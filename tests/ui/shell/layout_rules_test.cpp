#include "ui/app/shell/MenuPlacement.h"
#include "ui/mod/RemScale.h"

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
  EXPECT_TRUE(ui::rem_needs_update(std::nanf(""), 16.0f));
}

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
