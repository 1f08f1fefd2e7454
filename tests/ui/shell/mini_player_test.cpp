/*
 * Checks the mini player's geometry and its handling of a press, both without a window. A geometry
 * is the distance from the right and bottom edges plus a width; it is clamped to a window, and
 * written to and read from a short text. The press tests drive the state in the order the view
 * needs: press, drag with the button held, release, and then take_click to ask whether it was a
 * click. The end of a press hands the geometry's text to the save callback.
 */
#include "ui/shell/MiniGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace kelvarin::shell {
namespace {

TEST(MiniGeometry, FitsTheWindow) {
  struct Case {
    const char* what;
    MiniGeom in;
    float ww, wh;
    MiniGeom out;
  };
  const float nan = std::nanf("");
  // The width is limited first, to 260 to 960 and the window less 16, then the position to what is
  // left. At 400 wide the height is 225 + 52 = 277, so in 1280 by 720 the distances end at 872 and
  // 435. In a 200 px window the minimum width wins over fitting.
  const Case cases[] = {
      {"inside stays", {16, 16, 400}, 1280, 720, {16, 16, 400}},
      {"too wide for the limits", {16, 16, 1000}, 1280, 720, {16, 16, 960}},
      {"too narrow", {16, 16, 100}, 1280, 720, {16, 16, 260}},
      {"960 in a 1000 px window: x at most 32", {500, 16, 1000}, 1000, 720, {32, 16, 960}},
      {"wider than the window less 16", {16, 16, 900}, 800, 720, {8, 16, 784}},
      {"a 200 px window keeps 260 at 8", {50, 50, 400}, 200, 150, {8, 8, 260}},
      {"against the edges", {0, -40, 400}, 1280, 720, {8, 8, 400}},
      {"pushed back when the window shrank", {1200, 700, 400}, 1280, 720, {872, 435, 400}},
      {"numbers that are not finite take the defaults",
       {nan, std::numeric_limits<float>::infinity(), nan},
       1280,
       720,
       {16, 16, 400}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(clamp_mini_geometry(c.in, c.ww, c.wh), c.out);
  }
}

TEST(MiniGeometry, StoredTextReadsBackOnlyAsThreeFiniteNumbers) {
  struct Case {
    std::optional<std::string> stored;
    MiniGeom geom;
  };
  const MiniGeom def{16, 16, 400};
  // No window is known while reading, so only the fixed limits apply: at least 8 for the distances
  // and 260 to 960 for the width. Text that does not leave three finite numbers gives the whole
  // default, not a mixture; 1e999 is too large for a float and counts as not finite.
  const Case cases[] = {
      {std::nullopt, def},
      {"24.5,16,512.75", {24.5f, 16, 512.75f}},
      {"0,0,100", {8, 8, 260}},
      {"30,40,2000", {30, 40, 960}},
      {"10,10", def},
      {"1,2,3,4", def},  // four numbers are not three
      {"a,b,c", def},
      {"", def},
      {"10, 10, 500", def},            // pieces with blanks do not parse: one number left
      {"10,x,10,500", {10, 10, 500}},  // the piece that does not parse is dropped
      {"nan,10,500", def},             // regression: a NaN poisoned every later clamp
      {"inf,10,500", def},
      {"10,10,1e999", def},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored.value_or("(none)"));
    // The view points into the string held by the table, which outlives the call.
    EXPECT_EQ(parse_mini_geom(c.stored ? std::optional<std::string_view>(*c.stored) : std::nullopt), c.geom);
  }
}

TEST(MiniGeometry, WritesTheShortestTextThatReadsBack) {
  EXPECT_EQ(format_mini_geom({16, 16, 400}), "16,16,400");
  EXPECT_EQ(format_mini_geom({24.5f, 16, 512.75f}), "24.5,16,512.75");
  const MiniGeom odd{8.1f, 123.456f, 333.333f};
  // These values have no exact binary form, so an exact match shows that enough digits are written
  // to get the same floats back.
  EXPECT_EQ(parse_mini_geom(format_mini_geom(odd)), odd);
  EXPECT_EQ(format_mini_geom({std::nanf(""), 16, 400}), "16,16,400");  // never a "nan" in the store
}

// A 1280 by 720 window with the frame at its default place.
struct Frame {
  std::vector<std::string> saved;
  // The callback captures this and writes to saved, which is declared first so that it exists
  // before the state and outlives it. A Frame must not be copied or moved.
  MiniPlayerState s{MiniGeom{16, 16, 400}, [this](const std::string& t) { saved.push_back(t); }};
  void drag_to(float x, float y) { s.drag({x, y}, true, 1280, 720); }
};

TEST(MiniPlayerPress, AClickWithoutMovementOpensTheVideo) {
  Frame f;
  f.s.press({1000, 600}, false);
  EXPECT_EQ(f.s.drag_state(), MiniDragState::Pressed);
  f.s.release();
  EXPECT_EQ(f.s.drag_state(), MiniDragState::Idle);
  EXPECT_EQ(f.saved, std::vector<std::string>{"16,16,400"});  // saved at the end of every press
  EXPECT_TRUE(f.s.take_click());
}

TEST(MiniPlayerPress, MovingMoreThanFourPixelsDragsAndSwallowsTheClick) {
  Frame f;
  f.s.press({1000, 600}, false);
  f.drag_to(900, 550);
  EXPECT_EQ(f.s.drag_state(), MiniDragState::Moved);
  // 100 px left and 50 px up are added to the starting 16, 16.
  EXPECT_EQ(f.s.geom(), (MiniGeom{116, 66, 400}));  // right and bottom distances grow
  f.drag_to(1000, 600);                             // back to the origin: still a drag
  EXPECT_EQ(f.s.drag_state(), MiniDragState::Moved);
  f.s.release();
  EXPECT_FALSE(f.s.take_click());
  EXPECT_TRUE(f.s.take_click());  // the mark is used up by the one click
}

TEST(MiniPlayerPress, FourPixelsInAllFollowThePointerButStayAClick) {
  Frame f;
  f.s.press({1000, 600}, false);
  // 3 across and 1 down make 4, and only more than 4 counts as a drag. The frame still moves: 16 -
  // 3 = 13 and 16 - 1 = 15.
  f.drag_to(1003, 601);
  EXPECT_EQ(f.s.drag_state(), MiniDragState::Pressed);
  EXPECT_EQ(f.s.geom(), (MiniGeom{13, 15, 400}));
  f.s.release();
  EXPECT_TRUE(f.s.take_click());
}

TEST(MiniPlayerPress, DraggingAgainstAnEdgeStopsEightPixelsFromIt) {
  Frame f;
  f.s.press({1000, 600}, false);
  f.drag_to(1400, 900);
  EXPECT_EQ(f.s.geom(), (MiniGeom{8, 8, 400}));
  f.drag_to(-500, -500);
  // The far limits depend on the frame's size: 1280 - 400 - 8 = 872 across and, with a height of
  // 277, 435 up.
  EXPECT_EQ(f.s.geom().x, 1280 - 400 - 8);
  EXPECT_EQ(f.s.geom().y, 720 - (400 * 9 / 16 + 52) - 8);
}

TEST(MiniPlayerPress, ResizeHandlesGrowTheFrameAroundItsLowerRightCorner) {
  struct Case {
    const char* what;
    MiniPoint to;  // from a press at (900, 400)
    float w;
  };
  // Vertical movement counts as 16 / 9 of its length, so 90 px up asks for 160 px more. At (880,
  // 310) that beats the 20 px sideways. The larger is judged by size and not by sign, or 100 px to
  // the right would lose to no vertical movement and nothing would shrink.
  const Case cases[] = {
      {"left edge 100 px left", {800, 400}, 500},
      {"top edge 90 px up: 160 px wider", {900, 310}, 560},
      {"the larger movement decides", {880, 310}, 560},
      {"right and down shrink", {1000, 400}, 300},
      {"never below 260", {1200, 400}, 260},
      {"never above 960", {-400, 400}, 960},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new frame for each case, so every width starts from 400.
    Frame f;
    f.s.press({900, 400}, true);
    f.drag_to(c.to.x, c.to.y);
    EXPECT_EQ(f.s.geom().w, c.w);
    EXPECT_EQ(f.s.geom().x, 16);
    EXPECT_EQ(f.s.geom().y, 16);
  }
}

TEST(MiniPlayerPress, ResizeIsLimitedByTheRoomLeftOfTheFrame) {
  std::vector<std::string> saved;
  MiniPlayerState s(MiniGeom{300, 16, 400}, [&](const std::string& t) { saved.push_back(t); });
  // The drag asks for 800 px more, 1200 in all; the room to the left stops it before the general
  // limit of 960 does.
  s.press({800, 300}, true);
  s.drag({0, 300}, true, 1000, 720);  // room: 1000 - 300 - 8 = 692
  EXPECT_EQ(s.geom().w, 692);
}

TEST(MiniPlayerPress, AMoveWithoutTheButtonEndsThePressAndSaves) {
  Frame f;
  f.s.press({1000, 600}, false);
  f.drag_to(950, 600);
  // The position that comes with the lost button is not applied: the text saved next has 16 + 50 =
  // 66, not the 76 that x 940 would give. It returns true because the press ended here.
  EXPECT_TRUE(f.s.drag({940, 600}, false, 1280, 720));  // released outside the window
  EXPECT_EQ(f.s.drag_state(), MiniDragState::Idle);
  EXPECT_EQ(f.saved, std::vector<std::string>{"66,16,400"});
  // The press had moved 50 px before it ended this way, so it still swallows the click.
  EXPECT_FALSE(f.s.take_click());
  EXPECT_FALSE(f.s.drag({0, 0}, true, 1280, 720));  // idle: moves do nothing
  f.s.release();                                    // and a release saves nothing more
  EXPECT_EQ(f.saved.size(), 1u);
}

TEST(MiniPlayerPress, FitKeepsTheFrameInsideAShrunkWindow) {
  Frame f;
  f.s.press({1000, 600}, false);
  f.drag_to(500, 600);  // x 516
  f.s.release();
  // 516 was fine at 1280 wide, but 700 - 400 - 8 allows only 292. The bottom distance of 16 still
  // fits and is left alone.
  f.s.fit(700, 500);
  EXPECT_EQ(f.s.geom(), (MiniGeom{292, 16, 400}));
}

}  // namespace
}  // namespace kelvarin::shell
