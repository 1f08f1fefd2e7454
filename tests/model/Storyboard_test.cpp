/*
 * Checks which sheet and cell of a storyboard belong to a playback time. Each case builds a board,
 * asks storyboard_frame_at for a time and compares the sheet's address, column and row. Boards
 * without frames, columns or rows must give no frame.
 */
#include "model/Storyboard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kelvarin {
namespace {

Storyboard board(uint32_t frames, uint32_t columns, uint32_t rows, uint32_t interval_ms,
                 std::string url = "https://i.ytimg.com/sb/x/M$M.jpg?sigh=$M") {
  // The default address holds $M twice, so the test sees whether both places are filled.
  Storyboard b;
  b.url_template = std::move(url);
  b.frame_width = 160;
  b.frame_height = 90;
  b.frame_count = frames;
  b.columns = columns;
  b.rows = rows;
  b.interval_ms = interval_ms;
  return b;
}

TEST(StoryboardFrameAt, MapsTimesToSheetsAndCells) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    Storyboard b;
    double time, duration;
    const char* sheet;
    uint32_t column, row;
  };
  // At 65.5 s with 2 s per frame the frame is 32: sheet 0, row 3, column 2. At 250 s it is 125,
  // the 25th cell of sheet 1 counting from 0. In the last case columns times rows exceeds 32 bits;
  // wrapped, it would be 1 and give a wrong sheet.
  const Case cases[] = {
      {board(150, 10, 10, 2000), 65.5, 300, "0", 2, 3},
      {board(150, 10, 10, 2000), 250, 300, "1", 5, 2},
      {board(150, 10, 10, 2000), 400, 300, "1", 9, 4},  // past the end: the last frame
      {board(150, 10, 10, 0), 100, 300, "0", 0, 5},     // spread over the duration
      {board(150, 10, 10, 2000), -5, 300, "0", 0, 0},
      {board(150, 10, 10, 2000), nan, 300, "0", 0, 0},
      {board(150, 10, 10, 2000), inf, 300, "1", 9, 4},
      {board(150, 10, 10, 0), 100, 0, "0", 0, 0},
      {board(2000, 10, 10, 1000), 1050, 0, "10", 0, 5},
      {board(UINT32_MAX, UINT32_MAX, UINT32_MAX, 1), 1e30, 0, "0", 4294967294u, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.time << " of " << c.duration);
    auto f = storyboard_frame_at(c.b, c.time, c.duration);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->url, std::string("https://i.ytimg.com/sb/x/M") + c.sheet + ".jpg?sigh=" + c.sheet);
    EXPECT_EQ(f->column, c.column);
    EXPECT_EQ(f->row, c.row);
  }
}

TEST(StoryboardFrameAt, EmptyBoardsHaveNoFrame) {
  EXPECT_FALSE(storyboard_frame_at(board(0, 10, 10, 1000), 1, 10));
  EXPECT_FALSE(storyboard_frame_at(board(10, 0, 10, 1000), 1, 10));
  EXPECT_FALSE(storyboard_frame_at(board(10, 10, 0, 1000), 1, 10));
  // Frame 100 with four per sheet lies on sheet 25, but an address without $M stays unchanged.
  auto fixed = storyboard_frame_at(board(500, 2, 2, 1000, "https://same"), 100, 0);
  ASSERT_TRUE(fixed);
  EXPECT_EQ(fixed->url, "https://same");
}

}  // namespace
}  // namespace kelvarin
