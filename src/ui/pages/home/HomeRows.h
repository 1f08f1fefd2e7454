#pragma once
// The Home list's rows, decided in plain C++: which entries the page shows (the content filters,
// watched videos, Shorts going to one shelf of limited size), how they are cut into grid rows with
// one Shorts shelf after the first twelve entries and a loading row while the next page loads, from
// which row a new list differs from the old one (when the list asks for its next page is the paging's
// rule, ui/cards/ListPaging.h).
//
// Thread safety: pure functions.

#include "model/Items.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace kelvarin::ui {
struct FilterRules;
}  // namespace kelvarin::ui

namespace kelvarin::ui::home {

enum class RowKind { Grid, Shelf, Loading };

struct HomeFeedRow {
  RowKind kind = RowKind::Grid;
  float gap = 0;                // px below the row
  std::vector<size_t> entries;  // indices into the page's item list
  bool operator==(const HomeFeedRow&) const = default;
};

inline constexpr size_t kFirstGroupEntries = 12;
inline constexpr float kMinCardWidth = 300;
inline constexpr float kShortCardWidth = 200;

// How many Shorts the shelf holds at a width: floor((width + rem) / (200 + rem)), 1 to 8.
size_t shelf_capacity(float width, float rem);
// The width the layout uses: the content width, or 1000 while it is not above 100.
float layout_width(float content_width);
// Whether the content width is known (above 100), so the layout does not use the stand-in.
bool has_layout_width(float content_width);

struct RowLayout {
  size_t columns = 1;
  size_t shelf_capacity = 1;
  float rem = 16;
  float row_spacing = 36;
  bool loading_more = false;
  bool has_continuation = false;
};

// Whether a video id is one the user has watched (hide_watched_in_feed).
using WatchedTest = std::function<bool(std::string_view video_id)>;

// The rows of the items, in order. Videos whose id is not a video id are never shown.
std::vector<HomeFeedRow> build_home_rows(const std::vector<Item>& items, const FilterRules& rules,
                                         const WatchedTest& watched, const RowLayout& layout);

// The index of the first row that differs between the lists (the shorter list's size when one is
// the other's beginning).
size_t first_changed_row(const std::vector<HomeFeedRow>& before, const std::vector<HomeFeedRow>& after);

}  // namespace kelvarin::ui::home
