// The main window's stored bounds: the acceptance rules over sets of displays, and the record
// through a real store file.
#include "app/WindowBounds.h"

#include "TempDir.h"
#include "core/Clock.h"
#include "store/Store.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace kelvarin::app {
namespace {

// Rectangles are x, y, width, height. kLeftOfIt spans x from -1920 to 0, so it only shares an edge
// with kFullHd, and a window at a negative x can lie on a display.
const Rect kFullHd{0, 0, 1920, 1080};
const Rect kLeftOfIt{-1920, 0, 1920, 1080};
const Rect k4k{0, 0, 3840, 2160};

// One row: the stored text, or nullopt when nothing was stored, with the displays the window may
// lie on and the primary one that sizes the default.
struct Case {
  const char* name;
  std::optional<std::string> record;
  std::vector<Rect> displays;
  std::optional<Rect> primary;
  WindowBounds expected;
};

TEST(WindowBounds, RecordsAreAcceptedOnlyWhenLargeEnoughAndOnADisplay) {
  // Worked from kFullHd: 1920 * 0.82 = 1574.4 and 1080 * 0.85 = 918, then (1920 - 1574.4) / 2 =
  // 172.8 and (1080 - 918) / 2 = 81. Every refused record must fall back to exactly this.
  const WindowBounds hd_default{{172.8f, 81.0f, 1574.4f, 918.0f}, false};
  // The rows pin each limit from both sides. Size is required, so a missing or null width refuses
  // the whole record, while an unusable x or y, even the string "5", just reads as 0. Overlap must
  // be more than a shared edge: x 1920 starts where the display ends and y -600 plus height 600
  // ends at 0, but x 1919 still shows one column.
  const std::vector<Case> cases = {
      {"no row: 0.82 by 0.85 of the primary, centred", std::nullopt, {kFullHd}, kFullHd, hd_default},
      {"no row on a large display: at most 1600 by 1000", std::nullopt, {k4k}, k4k, {{1120, 580, 1600, 1000}, false}},
      {"no display at all", std::nullopt, {}, std::nullopt, {{0, 0, 1312, 850}, false}},
      {"accepted",
       R"({"x":100,"y":50,"w":1280,"h":720,"maximized":false})",
       {kFullHd},
       kFullHd,
       {{100, 50, 1280, 720}, false}},
      {"maximized",
       R"({"x":10.5,"y":20,"w":800,"h":600,"maximized":true})",
       {kFullHd},
       kFullHd,
       {{10.5f, 20, 800, 600}, true}},
      {"maximized not a boolean",
       R"({"x":10,"y":20,"w":800,"h":600,"maximized":1})",
       {kFullHd},
       kFullHd,
       {{10, 20, 800, 600}, false}},
      {"smallest size", R"({"x":0,"y":0,"w":640,"h":400})", {kFullHd}, kFullHd, {{0, 0, 640, 400}, false}},
      {"width 639", R"({"x":0,"y":0,"w":639,"h":400})", {kFullHd}, kFullHd, hd_default},
      {"height 399", R"({"x":0,"y":0,"w":640,"h":399.9})", {kFullHd}, kFullHd, hd_default},
      {"size missing", R"({"x":0,"y":0})", {kFullHd}, kFullHd, hd_default},
      {"null width", R"({"x":0,"y":0,"w":null,"h":600})", {kFullHd}, kFullHd, hd_default},
      {"position missing: 0, 0", R"({"w":800,"h":600})", {kFullHd}, kFullHd, {{0, 0, 800, 600}, false}},
      {"null position: 0, 0", R"({"x":null,"y":"5","w":800,"h":600})", {kFullHd}, kFullHd, {{0, 0, 800, 600}, false}},
      {"on a display now gone", R"({"x":2000,"y":100,"w":800,"h":600})", {kFullHd}, kFullHd, hd_default},
      {"touching the right edge only", R"({"x":1920,"y":0,"w":800,"h":600})", {kFullHd}, kFullHd, hd_default},
      {"touching the top edge only", R"({"x":0,"y":-600,"w":800,"h":600})", {kFullHd}, kFullHd, hd_default},
      {"one pixel onto the display",
       R"({"x":1919,"y":0,"w":800,"h":600})",
       {kFullHd},
       kFullHd,
       {{1919, 0, 800, 600}, false}},
      {"on a second display to the left",
       R"({"x":-1500,"y":100,"w":800,"h":600})",
       {kFullHd, kLeftOfIt},
       kFullHd,
       {{-1500, 100, 800, 600}, false}},
      {"no display connected", R"({"x":0,"y":0,"w":800,"h":600})", {}, std::nullopt, {{0, 0, 1312, 850}, false}},
      {"not JSON", "{x:1}", {kFullHd}, kFullHd, hd_default},
      {"not an object", "[800,600]", {kFullHd}, kFullHd, hd_default},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = restore_window_geometry(c.record, c.displays, c.primary);
    EXPECT_EQ(got.maximized, c.expected.maximized);
    // The default comes from fractional factors, so the floats are compared within a few units of
    // rounding instead of exactly.
    EXPECT_FLOAT_EQ(got.rect.x, c.expected.rect.x);
    EXPECT_FLOAT_EQ(got.rect.y, c.expected.rect.y);
    EXPECT_FLOAT_EQ(got.rect.w, c.expected.rect.w);
    EXPECT_FLOAT_EQ(got.rect.h, c.expected.rect.h);
  }
}

TEST(WindowBounds, RecordSurvivesAStoreFileAndNonFiniteNumbersReadAsZero) {
  test::TempDir dir;
  ManualClock clock;
  const auto file = dir / "kelvarin.db";
  {
    // The inner scope destroys the first store before the file is opened again, so the record read
    // below must have come from the file.
    auto store = Store::open(file, clock);
    ASSERT_TRUE(store.ok());
    EXPECT_TRUE((*store)->kv_set("window", window_geometry_record({100.25f, -20, 1280.5f, 720}, true)));
  }
  auto store = Store::open(file, clock);
  ASSERT_TRUE(store.ok());
  auto record = (*store)->kv_get("window");
  ASSERT_TRUE(record);
  // The text is compared exactly: key order is fixed and whole numbers keep a ".0". The fractions
  // .25 and .5 are exact in binary, so no rounding digits appear.
  EXPECT_EQ(*record, R"({"x":100.25,"y":-20.0,"w":1280.5,"h":720.0,"maximized":true})");
  EXPECT_EQ(restore_window_geometry(record, std::vector{kFullHd}, kFullHd),
            (WindowBounds{{100.25f, -20, 1280.5f, 720}, true}));

  // JSON has no NaN or infinity, so both are written as null. On reading, a null position becomes
  // 0 and the record survives, whereas a null width refuses it and gives the default width 1574.4.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  auto odd = window_geometry_record({nan, std::numeric_limits<float>::infinity(), 800, 600}, false);
  EXPECT_EQ(odd, R"({"x":null,"y":null,"w":800.0,"h":600.0,"maximized":false})");
  EXPECT_EQ(restore_window_geometry(odd, std::vector{kFullHd}, kFullHd), (WindowBounds{{0, 0, 800, 600}, false}));
  EXPECT_EQ(
      restore_window_geometry(window_geometry_record({0, 0, nan, 600}, false), std::vector{kFullHd}, kFullHd).rect.w,
      1574.4f);
}

}  // namespace
}  // namespace kelvarin::app
