#pragma once
// What the Search page shows, decided in plain C++: the result-type tabs, the filter panel's groups
// and features with their element names, which option is chosen and what a click on it stores, the
// Filters button's label, the column and thumbnail widths, and the rows of the result list (a row
// per video, channel or playlist, one Shorts shelf after them, the empty-result block and the
// loading row).
//
// Labels are the English interface texts; the page passes them through the text lookup.
//
// Thread safety: pure functions and constant tables.

#include "model/Items.h"
#include "ui/pages/search/SearchModel.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin::ui {
struct FilterRules;
}  // namespace kelvarin::ui

namespace kelvarin::ui::search {

struct TabRow {
  std::string_view label;
  uint8_t kind;  // the value stored in the `kind` filter
};
inline constexpr std::array<TabRow, 5> kTabs{
    {{"All", 0}, {"Videos", 1}, {"Channels", 2}, {"Playlists", 3}, {"Movies", 4}}};

struct FilterOption {
  std::string_view label;
  uint8_t value;
};
struct FilterGroup {
  std::string_view title;
  FilterField field;
  std::vector<FilterOption> options;
};
struct Feature {
  std::string_view label;
  FilterField field;
};

// The panel's groups in display order, with "Features" (the six flags, one option each) between
// "Duration" and "Sort by".
inline constexpr std::string_view kFeaturesTitle = "Features";
const std::vector<FilterGroup>& filter_groups_before_features();
const std::vector<FilterGroup>& filter_groups_after_features();
inline constexpr std::array<Feature, 6> kFeatures{{{"Live", FilterField::Live},
                                                   {"4K", FilterField::FourK},
                                                   {"HD", FilterField::Hd},
                                                   {"Subtitles/CC", FilterField::Subtitles},
                                                   {"Creative Commons", FilterField::CreativeCommons},
                                                   {"HDR", FilterField::Hdr}}};

// Element names: "t-All", "f-Upload date-1", "feat-Live".
std::string tab_id(std::string_view label);
std::string filter_option_id(std::string_view group_title, uint8_t value);
std::string feature_id(std::string_view label);

// An option looks chosen when its value is not 0 and equals the field's (so "Relevance" never does).
bool option_chosen(uint8_t option, uint8_t current);
// What a click on an option stores: 0 when it is the field's value (clicking the chosen option
// clears the filter), else the option's value.
uint8_t option_click_value(uint8_t option, uint8_t current);
// "Filters (active)" while any of the ten fields is set (a type tab and the sort order count), else
// "Filters".
std::string_view filters_button_label(const SearchFilters& filters);

// The column's width from the page's content width: 1000 while that is 100 or less (not measured
// yet), at most 1280.
float search_column_width(float content_width);
// Result rows' thumbnails: 240 px in a column narrower than 900 px, else 360 px.
float row_thumbnail_width(float column_width);

enum class RowKind { Video, Channel, Playlist, Shelf, Empty, Loading, End };

struct SearchRow {
  RowKind kind = RowKind::Video;
  std::vector<size_t> entries;  // indices into the results: one, the shelf's Shorts, or none
  bool operator==(const SearchRow&) const = default;
};

inline constexpr size_t kShelfShorts = 6;

// The rows of loaded results, in order: videos the content filters hide and entries whose id fails
// its check are left out; the Shorts go to one shelf after the other rows (the first six; none
// with hide_shorts on); "No results found" only when the answer itself held no items; the loading
// row last while a next page loads, or "No more results" once the paging stopped on pages that
// added nothing (`ended`).
std::vector<SearchRow> build_search_rows(const std::vector<Item>& items, const FilterRules& rules, bool loading_more,
                                         bool ended = false);
// How many results those rows show (a shelf counts its Shorts).
size_t shown_results(const std::vector<Item>& items, const FilterRules& rules);

}  // namespace kelvarin::ui::search
