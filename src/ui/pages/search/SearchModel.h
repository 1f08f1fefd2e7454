#pragma once
// The Search page's state and loads, in plain C++: the query it was opened with (never changed), the
// filters, the results (loading, the items, or the error's message), the next page's token and the
// filter panel's flag.
//
// Every search (opening the page, a tab, a filter or a feature) shows the loading state, numbers
// itself and runs the search job on a worker; only the answer of the latest search is applied. Next
// pages are loaded one at a time when the list nears its end and carry the number of the search
// they continue: a page of an earlier search or filter set never lands in a newer list. A next page
// leaves out the videos already listed (channels and playlists are always appended); its failure
// just ends paging, and so do a few pages in a row that add nothing to the rows shown, or one that
// comes back with its own token (ListPaging). The page records nothing in the search history (the
// search box does).
//
// Threads: UI thread only; jobs run on the given worker with copies of the query, the filters or the
// token, and their answers come back through the executor, dropped when the model is gone.

#include "api/innertube/Browse.h"
#include "core/Executor.h"
#include "core/Result.h"
#include "core/Worker.h"
#include "model/Items.h"
#include "ui/cards/ListPaging.h"
#include "ui/kit/Worker.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kelvarin::ui::search {

struct SearchResults {
  enum class Kind { Loading, Loaded, Error };
  Kind kind = Kind::Loading;
  std::vector<Item> items;  // with Loaded, in the order received
  std::string error;        // with Error: the whole failure, causes and all
};

// The page's outside work (the program's: ui/startup/Wiring.h).
struct SearchJobs {
  Worker* worker = nullptr;
  Executor* executor = nullptr;
  std::function<Result<ItemPage>(std::string query, SearchFilters filters)> search;
  std::function<Result<ItemPage>(std::string token)> next_page;
};

// The ten filter fields, in the record's order.
enum class FilterField { Sort, UploadDate, Kind, Duration, Hd, Subtitles, CreativeCommons, Live, FourK, Hdr };

uint8_t filter_value(const SearchFilters& filters, FilterField field);
// Stores a value (the setter of the four value fields); toggles a flag between 0 and 1 (the six
// flags' setter).
void set_filter_value(SearchFilters& filters, FilterField field, uint8_t value);
void toggle_filter_flag(SearchFilters& filters, FilterField field);

class SearchModel {
 public:
  // How many rows the list shows for the results (the page's rules); without one, one per item.
  using ShownCount = std::function<size_t(const std::vector<Item>& items)>;

  // `redraw`: the page asks to be drawn again. Starts the first search.
  SearchModel(std::string query, SearchJobs jobs, std::function<void()> redraw, ShownCount shown = {});
  SearchModel(const SearchModel&) = delete;
  SearchModel& operator=(const SearchModel&) = delete;

  // A first-page load of the query with the current filters.
  void search();
  // The next page of the shown results (the deferred half of the scroll-end check).
  void load_more();
  // The scroll-end check of a drawing (ListPaging::near_end); when it fires, load_more runs after
  // this turn.
  void check_load_more(double content_height, double viewport_height, double scroll_y);

  void apply_first(Result<ItemPage> answer, uint64_t generation);
  void apply_more(Result<ItemPage> answer, uint64_t generation);

  // The filter clicks: store the choice, then search again.
  void choose(FilterField field, uint8_t value);
  void toggle(FilterField field);
  void toggle_filters_panel() { m_show_filters = !m_show_filters; }
  // The page was put away or shown again: a page not shown asks for no next page.
  void set_shown(bool shown) { m_paging.set_shown(shown); }

  const std::string& query() const { return m_query; }
  const SearchFilters& filters() const { return m_filters; }
  const SearchResults& results() const { return m_results; }
  bool show_filters() const { return m_show_filters; }
  const std::optional<std::string>& continuation() const { return m_paging.continuation(); }
  bool loading_more() const { return m_paging.loading_more(); }
  // Paging stopped on pages that added nothing: the list says "No more results".
  bool paging_ended() const { return m_paging.ended(); }
  uint64_t generation() const { return m_paging.generation(); }

 private:
  size_t shown_count() const;

  std::string m_query;
  SearchJobs m_jobs;
  std::function<void()> m_redraw;
  ShownCount m_shown;
  SearchResults m_results;
  SearchFilters m_filters;
  ListPaging m_paging;
  bool m_show_filters = false;
  Lifetime m_life;
};

}  // namespace kelvarin::ui::search
