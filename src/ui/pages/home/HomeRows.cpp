/*
 * Turns the feed's items into list rows that hold indices into the item list, so the rows make
 * sense only against the list they were built from. One pass sorts the entries that survive the
 * filters into regular ones and Shorts, then both are cut into rows with their gaps, and the
 * result can be compared with the previous rows to find where they start to differ. Nothing is
 * kept between calls.
 */
#include "ui/pages/home/HomeRows.h"

#include "model/Ids.h"
#include "ui/kit/ContentFilter.h"

#include <algorithm>
#include <cmath>

namespace kelvarin::ui::home {

namespace {

void add_grid_rows(std::vector<HomeFeedRow>& rows, const std::vector<size_t>& entries, size_t columns, float spacing) {
  for (size_t start = 0; start < entries.size(); start += columns) {
    HomeFeedRow row;
    row.kind = RowKind::Grid;
    row.gap = spacing;
    const size_t end = std::min(start + columns, entries.size());
    row.entries.assign(entries.begin() + static_cast<std::ptrdiff_t>(start),
                       entries.begin() + static_cast<std::ptrdiff_t>(end));
    rows.push_back(std::move(row));
  }
}

}  // namespace

size_t shelf_capacity(float width, float rem) {
  // n cards of 200 px with a rem between them need n * (200 + rem) - rem px, hence the rem added
  // to the width: 1000 px at a rem of 16 gives 1016 / 216 = 4.7, so 4 cards.
  const double fits = std::floor((static_cast<double>(width) + rem) / (200.0 + rem));
  // Negated so that NaN ends here too and never reaches the cast.
  if (!(fits >= 1)) return 1;
  return static_cast<size_t>(std::min(fits, 8.0));
}

bool has_layout_width(float content_width) { return content_width > 100; }
float layout_width(float content_width) { return has_layout_width(content_width) ? content_width : 1000; }

std::vector<HomeFeedRow> build_home_rows(const std::vector<Item>& items, const FilterRules& rules,
                                         const WatchedTest& watched, const RowLayout& layout) {
  std::vector<size_t> regular;
  std::vector<size_t> shelf;
  const size_t shelf_limit = std::max<size_t>(layout.shelf_capacity, 1);
  const VideoFilter filter(rules);
  for (size_t i = 0; i < items.size(); ++i) {
    const VideoItem* v = as_video(items[i]);
    if (!v) {
      regular.push_back(i);
      continue;
    }
    if (!is_valid_video_id(v->id)) continue;
    if (filter.blocks(*v)) continue;
    if (rules.hide_watched_in_feed && watched && watched(v->id)) continue;
    if (v->is_short) {
      if (rules.hide_shorts) continue;
      // Shorts past the limit are dropped, not moved to the grid.
      if (shelf.size() < shelf_limit) shelf.push_back(i);
      continue;
    }
    regular.push_back(i);
  }

  const size_t columns = std::max<size_t>(layout.columns, 1);
  const float two_rem = 2 * layout.rem;
  // The groups are cut separately: with 5 columns the first twelve give rows of 5, 5 and 2, and
  // the rest starts a new row.
  const size_t first_count = std::min(regular.size(), kFirstGroupEntries);
  const std::vector<size_t> first(regular.begin(), regular.begin() + static_cast<std::ptrdiff_t>(first_count));
  const std::vector<size_t> rest(regular.begin() + static_cast<std::ptrdiff_t>(first_count), regular.end());

  std::vector<HomeFeedRow> rows;
  add_grid_rows(rows, first, columns, layout.row_spacing);
  if (!rows.empty()) rows.back().gap = (!rest.empty() || !shelf.empty()) ? two_rem : 0;
  if (!shelf.empty()) rows.push_back(HomeFeedRow{RowKind::Shelf, rest.empty() ? 0 : two_rem, shelf});
  const size_t rest_start = rows.size();
  add_grid_rows(rows, rest, columns, layout.row_spacing);
  if (rows.size() > rest_start) rows.back().gap = 0;

  // The last row's gap is 0 at this point, so the list ends with 6 rem (96 px at 16) below it, or
  // below the loading row. An empty list gets a loading row only if a continuation exists.
  if (!rows.empty() || layout.has_continuation) {
    if (layout.loading_more) rows.push_back(HomeFeedRow{RowKind::Loading, 6 * layout.rem, {}});
    else if (!rows.empty()) rows.back().gap += 6 * layout.rem;
  }
  return rows;
}

size_t first_changed_row(const std::vector<HomeFeedRow>& before, const std::vector<HomeFeedRow>& after) {
  const size_t common = std::min(before.size(), after.size());
  for (size_t i = 0; i < common; ++i)
    if (!(before[i] == after[i])) return i;
  return common;
}

}  // namespace kelvarin::ui::home
