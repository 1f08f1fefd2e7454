// The Home list's rows: filtering, the grid rows around the Shorts shelf, the loading row, the row
// diff and the load-more distance.

#include "HomeFakes.h"
#include "ui/kit/ContentFilter.h"
#include "ui/pages/home/HomeRows.h"

#include <gtest/gtest.h>

#include <set>

namespace kelvarin::ui::home {
namespace {

using test::video_item;

constexpr float kRem = 16;
constexpr float kSpacing = 36;

// A case that passes only columns gets room for five Shorts and neither a loading page nor a
// continuation token.
RowLayout layout(size_t columns, size_t shelf = 5, bool loading = false, bool token = false) {
  RowLayout l;
  l.columns = columns;
  l.shelf_capacity = shelf;
  l.rem = kRem;
  l.row_spacing = kSpacing;
  l.loading_more = loading;
  l.has_continuation = token;
  return l;
}

// "G5/36" for a grid row of 5 entries with a 36 px gap, "S3/32" for a shelf, "L/96" for loading.
std::vector<std::string> shape(const std::vector<HomeFeedRow>& rows) {
  std::vector<std::string> out;
  for (const auto& r : rows) {
    // A kind that is neither Grid nor Shelf prints as L. Entry indices are left out, so a wrong
    // order within a row has to be checked on the entries themselves.
    const char* k = r.kind == RowKind::Grid ? "G" : r.kind == RowKind::Shelf ? "S" : "L";
    out.push_back(r.kind == RowKind::Loading ? fmt::format("L/{}", r.gap)
                                             : fmt::format("{}{}/{}", k, r.entries.size(), r.gap));
  }
  return out;
}

// The regular videos take indices 0 to regular - 1 and the Shorts follow them. Shorts are numbered
// from 1000, so the two groups stay apart as long as regular is at most 1000.
std::vector<Item> feed(int regular, int shorts) {
  std::vector<Item> out;
  for (int i = 0; i < regular; ++i) out.push_back(video_item(i));
  for (int i = 0; i < shorts; ++i) out.push_back(video_item(1000 + i, true));
  return out;
}

TEST(HomeRows, GridRowsAroundOneShortsShelf) {
  struct Case {
    const char* name;
    std::vector<Item> items;
    RowLayout layout;
    std::vector<std::string> rows;
  };
  // The first 12 regular entries form a block of their own, even with no Shorts: 14 at 5 columns
  // split as 5, 5, 2, then the shelf, then the other 2. A block's last row has gap 32 when more
  // content follows. The list's final row has 96, but while loading the last grid row drops to 0
  // and the loading row carries the 96.
  const std::vector<Case> cases = {
      {"14 regular and 3 shorts at 5 columns", feed(14, 3), layout(5), {"G5/36", "G5/36", "G2/32", "S3/32", "G2/96"}},
      {"fewer than 12 and shorts", feed(7, 2), layout(3), {"G3/36", "G3/36", "G1/32", "S2/96"}},
      {"only shorts", feed(0, 4), layout(3), {"S4/96"}},
      {"12 exactly, no shorts", feed(12, 0), layout(6), {"G6/36", "G6/96"}},
      {"one column", feed(3, 0), layout(1), {"G1/36", "G1/36", "G1/96"}},
      {"shelf capacity", feed(2, 9), layout(3, 5), {"G2/32", "S5/96"}},
      {"loading the next page", feed(13, 0), layout(6, 5, true, true), {"G6/36", "G6/32", "G1/0", "L/96"}},
      {"nothing but a token", feed(0, 0), layout(6, 5, false, true), {}},
      {"nothing, loading", feed(0, 0), layout(6, 5, true, true), {"L/96"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(shape(build_home_rows(c.items, FilterRules{}, {}, c.layout)), c.rows);
  }
  // The entries are the items' indices, the shelf holding the first Shorts.
  auto rows = build_home_rows(feed(14, 3), FilterRules{}, {}, layout(5));
  // Row order differs from item order here: the shelf at row 3 holds items 14 to 16, ahead of
  // items 12 and 13 in row 4.
  EXPECT_EQ(rows[3].entries, (std::vector<size_t>{14, 15, 16}));
  EXPECT_EQ(rows[4].entries, (std::vector<size_t>{12, 13}));
}

TEST(HomeRows, FiltersDropWhatTheUserHidOrWatched) {
  std::vector<Item> items = feed(6, 2);
  std::get<VideoItem>(items[0]).title = "Spoiler: the END";
  std::get<VideoItem>(items[1]).channel_id = "UCblockedblockedblocked0";
  std::get<VideoItem>(items[2]).id = "bad id";  // never an address
  items.push_back(test::channel_item("UCxxxxxxxxxxxxxxxxxxxxxx"));

  FilterRules s;
  // The padded lower-case keyword still has to match "END" in the title of item 0.
  s.blocked_keywords = {"  end "};
  s.blocked_channels = {{"UCblockedblockedblocked0", "Blocked"}};
  const WatchedTest watched = [](std::string_view id) { return id == test::vid(3); };

  auto entries = [](const std::vector<HomeFeedRow>& rows) {
    std::vector<size_t> out;
    for (const auto& r : rows) out.insert(out.end(), r.entries.begin(), r.entries.end());
    return out;
  };
  // Item 3 stays although it is watched, because hiding watched videos is not switched on yet. The
  // channel, item 8, joins the grid row and so comes before the Shorts 6 and 7.
  EXPECT_EQ(entries(build_home_rows(items, s, watched, layout(8))), (std::vector<size_t>{3, 4, 5, 8, 6, 7}));
  s.hide_watched_in_feed = true;
  s.hide_shorts = true;
  EXPECT_EQ(entries(build_home_rows(items, s, watched, layout(8))), (std::vector<size_t>{4, 5, 8}));
}

TEST(HomeRows, ShelfCapacityAndLayoutWidth) {
  EXPECT_EQ(shelf_capacity(1200, 16), 5u);
  EXPECT_EQ(shelf_capacity(150, 16), 1u);
  EXPECT_EQ(shelf_capacity(5000, 16), 8u);
  // Widths up to 100 are replaced by 1000, and 101 is the first one used as given.
  EXPECT_EQ(layout_width(0), 1000);
  EXPECT_EQ(layout_width(100), 1000);
  EXPECT_EQ(layout_width(101), 101);
}

TEST(HomeRows, FirstChangedRow) {
  // At 4 columns the 20 entries make rows 0 to 2 from the first 12, rows 3 and 4 from the other 8,
  // and a loading row 5. Row 4 keeps its entries in the longer list, but its gap differs.
  const auto before = build_home_rows(feed(20, 0), FilterRules{}, {}, layout(4, 5, true, true));
  const auto after = build_home_rows(feed(40, 0), FilterRules{}, {}, layout(4, 5, false, true));
  // The first 12 entries' rows and the rest's first row stay; the old last row loses its end gap.
  EXPECT_EQ(first_changed_row(before, after), 4u);
  // With no difference the result is the row count, one past the last index.
  EXPECT_EQ(first_changed_row(before, before), before.size());
  EXPECT_EQ(first_changed_row({}, after), 0u);
}

}  // namespace
}  // namespace kelvarin::ui::home
