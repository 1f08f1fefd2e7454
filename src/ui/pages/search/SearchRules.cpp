/*
 * Supplies the filter panel's options and element ids, the layout widths, and the step from
 * received items to list rows. Rows refer to items by index, so they hold only for the vector they
 * were built from. shown_results counts through build_search_rows, so paging and the drawn list
 * agree on what is visible.
 */
#include "ui/pages/search/SearchRules.h"

#include "model/Ids.h"
#include "ui/kit/ContentFilter.h"

#include <fmt/format.h>

#include <algorithm>

namespace kelvarin::ui::search {

const std::vector<FilterGroup>& filter_groups_before_features() {
  static const std::vector<FilterGroup> groups{
      {"Upload date",
       FilterField::UploadDate,
       {{"Last hour", 1}, {"Today", 2}, {"This week", 3}, {"This month", 4}, {"This year", 5}}},
      {"Type", FilterField::Kind, {{"Video", 1}, {"Channel", 2}, {"Playlist", 3}, {"Movie", 4}}},
      {"Duration", FilterField::Duration, {{"Under 4 minutes", 1}, {"4 - 20 minutes", 3}, {"Over 20 minutes", 2}}},
  };
  return groups;
}

const std::vector<FilterGroup>& filter_groups_after_features() {
  static const std::vector<FilterGroup> groups{
      {"Sort by", FilterField::Sort, {{"Relevance", 0}, {"Upload date", 2}, {"View count", 3}, {"Rating", 1}}},
  };
  return groups;
}

std::string tab_id(std::string_view label) { return fmt::format("t-{}", label); }

// The title is needed because values repeat between groups: "Upload date" and "Sort by" both have
// an option 2.
std::string filter_option_id(std::string_view group_title, uint8_t value) {
  return fmt::format("f-{}-{}", group_title, value);
}

std::string feature_id(std::string_view label) { return fmt::format("feat-{}", label); }

// 0 means no choice, so an option with that value, such as Relevance, is never marked.
bool option_chosen(uint8_t option, uint8_t current) { return option != 0 && option == current; }

// With 3 current, clicking 3 gives 0 and clicking 1 gives 1.
uint8_t option_click_value(uint8_t option, uint8_t current) { return option == current ? 0 : option; }

std::string_view filters_button_label(const SearchFilters& filters) {
  return filters.any() ? "Filters (active)" : "Filters";
}

float search_column_width(float content_width) {
  // A width of 100 or less, such as 0 before the first layout, counts as 1000.
  const float width = content_width > 100 ? content_width : 1000;
  return std::min(width, 1280.0f);
}

float row_thumbnail_width(float column_width) { return column_width < 900 ? 240 : 360; }

std::vector<SearchRow> build_search_rows(const std::vector<Item>& items, const FilterRules& rules, bool loading_more,
                                         bool ended) {
  std::vector<SearchRow> rows;
  std::vector<size_t> shorts;
  const VideoFilter filter(rules);
  for (size_t i = 0; i < items.size(); ++i) {
    if (const VideoItem* v = as_video(items[i])) {
      if (!is_valid_video_id(v->id) || filter.blocks(*v)) continue;
      if (v->is_short) {
        // Shorts beyond the shelf's limit are dropped, not listed as videos, so a page of nothing
        // but those adds nothing to the shown count.
        if (shorts.size() < kShelfShorts) shorts.push_back(i);
        continue;
      }
      rows.push_back({RowKind::Video, {i}});
    } else if (const auto* c = std::get_if<ChannelItem>(&items[i])) {
      if (is_id_text(c->id)) rows.push_back({RowKind::Channel, {i}});
    } else if (const auto* p = std::get_if<PlaylistItem>(&items[i])) {
      if (is_valid_playlist_id(p->id)) rows.push_back({RowKind::Playlist, {i}});
    }
  }
  // The shelf follows the other results, wherever its shorts stood among the items.
  if (!shorts.empty() && !rules.hide_shorts) rows.push_back({RowKind::Shelf, std::move(shorts)});
  // Tests the items, not the rows: results that were all filtered out get no Empty row.
  if (items.empty()) rows.push_back({RowKind::Empty, {}});
  if (loading_more) rows.push_back({RowKind::Loading, {}});
  else if (ended) rows.push_back({RowKind::End, {}});
  return rows;
}

size_t shown_results(const std::vector<Item>& items, const FilterRules& rules) {
  size_t shown = 0;
  // Counts entries, not rows: two videos and a shelf of three shorts make 5, and an Empty row adds
  // 0.
  for (const SearchRow& row : build_search_rows(items, rules, false)) shown += row.entries.size();
  return shown;
}

}  // namespace kelvarin::ui::search
