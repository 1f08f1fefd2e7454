#pragma once
// The Home page's state and loads, in plain C++: which feed it shows (its category), the items
// loaded so far, the next page's token, the last load's error, and the rows its list draws.
//
// Every load empties the page, numbers itself (only the answer of the latest load, and of the next
// page asked for since, is applied) and runs the feed job on a worker; the first Home load of the
// run first shows the cached first screen of the last run. A fresh answer then replaces that
// screen unless the user has already scrolled down more than 40 px, in which case only its token
// is taken, so the next page is appended below what the user is reading. A next-page failure just
// ends paging; a feed failure is shown, except under a cached screen, which then stays.
//
// The item list is shared with the view by reference count: appending changes it in place only
// while no one else holds it, so a holder never sees it change.
//
// Threads: UI thread only; jobs run on the given worker and their answers come back through the
// executor, dropped when the model is gone.

#include "core/Executor.h"
#include "core/Result.h"
#include "core/Worker.h"
#include "model/Items.h"
#include "ui/cards/ListPaging.h"
#include "ui/kit/Worker.h"
#include "ui/pages/home/HomeCache.h"
#include "ui/pages/home/HomeRows.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kelvarin::ui {
struct FilterRules;
}  // namespace kelvarin::ui

namespace kelvarin::ui::home {

using SharedItems = std::shared_ptr<const std::vector<Item>>;

struct HomeFeedState {
  enum class Kind { Loading, Items, Error };
  Kind kind = Kind::Loading;
  SharedItems items;  // with Items
  std::string error;  // with Error: the error's own message, without its causes
};

struct HomeServices {
  Worker* worker = nullptr;
  Executor* executor = nullptr;
  std::function<Result<ItemPage>(int64_t category)> build_feed;
  // The next page of a token (browse_feed_job's rules).
  std::function<Result<ItemPage>(std::string token)> next_page;
  HomeCacheStore cache;
  // A start-up timing mark.
  std::function<void(std::string_view label)> mark;
};

// What the rows of a draw changed: nothing; or rows from `first` on, of which those below
// min(old, new) are to be measured again (all of them when `remeasure_all`).
struct RowsChange {
  bool changed = false;
  size_t first = 0;
  size_t old_count = 0;
  size_t new_count = 0;
  bool remeasure_all = false;
};

class HomeModel {
 public:
  // `redraw`: the page asks to be drawn again; `reset_list`: the list goes back to no rows at its
  // top; `scroll_y`: how far the list is scrolled down (px). Starts the first load.
  HomeModel(int64_t category, HomeServices services, std::function<void()> redraw, std::function<void()> reset_list,
            std::function<double()> scroll_y);
  HomeModel(const HomeModel&) = delete;
  HomeModel& operator=(const HomeModel&) = delete;

  void load();
  void load_more();
  void select_category(int64_t category);
  void apply_feed(Result<ItemPage> answer, uint64_t generation, int64_t category, bool from_cache);
  void apply_more(Result<ItemPage> answer, uint64_t generation);

  // A draw: the rows for the current items and layout, compared with the last ones. When nothing
  // changed, the load-more test runs with the list's geometry.
  RowsChange update_rows(const FilterRules& rules, const WatchedTest& watched, const RowLayout& layout,
                         float card_width);
  // The load-more test of a draw that did not change the rows: near the end with a token and no
  // next-page load in flight, marks one in flight and calls load_more after this turn.
  void check_load_more(double content_height, double viewport_height, double scroll_y);

  int64_t category() const { return m_category; }
  const HomeFeedState& feed() const { return m_feed; }
  const std::optional<std::string>& continuation() const { return m_paging.continuation(); }
  uint64_t generation() const { return m_paging.generation(); }
  bool loading_more() const { return m_paging.loading_more(); }
  void set_loading_more(bool on) { m_paging.set_loading_more(on); }
  const std::shared_ptr<const std::vector<HomeFeedRow>>& rows() const { return m_rows; }
  float rows_card_width() const { return m_rows_card_width; }
  float rows_rem() const { return m_rows_rem; }

 private:
  void start_feed_job(int64_t category, uint64_t generation, bool from_cache);
  void append(std::vector<Item> more);

  int64_t m_category;
  HomeServices m_services;
  std::function<void()> m_redraw;
  std::function<void()> m_reset_list;
  std::function<double()> m_scroll_y;
  HomeFeedState m_feed;
  // The next page's token, the one next-page load in flight and the number of the current load.
  ListPaging m_paging;
  std::shared_ptr<const std::vector<HomeFeedRow>> m_rows = std::make_shared<const std::vector<HomeFeedRow>>();
  float m_rows_card_width = 0;
  float m_rows_rem = 0;
  Lifetime m_life;
};

}  // namespace kelvarin::ui::home
