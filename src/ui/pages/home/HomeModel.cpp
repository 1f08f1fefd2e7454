/*
 * Runs feed jobs on a worker, stores their answers as the current items and turns those into rows
 * at draw time. load takes a new generation number that travels with the job; apply_feed, and
 * apply_more for a next page, drop an answer whose number is out of date. Both change the feed and
 * the paging state and then ask for a redraw, and the rows follow only when the page calls
 * update_rows. check_load_more closes the circle by queuing load_more.
 */
#include "ui/pages/home/HomeModel.h"

#include "ui/pages/home/HomeFeed.h"

#include <utility>

namespace kelvarin::ui::home {

namespace {

// A user who has scrolled further than this keeps the cached screen under the fresh answer.
constexpr double kKeepCachedScroll = 40;

}  // namespace

HomeModel::HomeModel(int64_t category, HomeServices services, std::function<void()> redraw,
                     std::function<void()> reset_list, std::function<double()> scroll_y)
    : m_category(category),
      m_services(std::move(services)),
      m_redraw(std::move(redraw)),
      m_reset_list(std::move(reset_list)),
      m_scroll_y(std::move(scroll_y)) {
  // Calls reset_list and redraw before the constructor returns, so neither callback may rely on
  // its owner already holding this model.
  load();
}

void HomeModel::load() {
  m_feed = HomeFeedState{};
  // From here on, answers to earlier loads carry an old number and are ignored, even if they
  // arrive after this load's own answer.
  const uint64_t generation = m_paging.restart();
  if (m_reset_list) m_reset_list();
  m_rows = std::make_shared<const std::vector<HomeFeedRow>>();
  bool from_cache = false;
  if (m_category == kHomeCategory) {
    if (std::optional<std::vector<Item>> cached = read_home_cache(m_services.cache)) {
      m_feed.kind = HomeFeedState::Kind::Items;
      m_feed.items = std::make_shared<std::vector<Item>>(std::move(*cached));
      from_cache = true;
    }
  }
  start_feed_job(m_category, generation, from_cache);
  if (m_redraw) m_redraw();
}

void HomeModel::start_feed_job(int64_t category, uint64_t generation, bool from_cache) {
  // The worker gets its own copy of build_feed and the category, so the job itself never touches
  // the model; only the answer callback uses this.
  run_on_worker(
      *m_services.worker, *m_services.executor, m_life.weak(),
      [build = m_services.build_feed, category] { return build(category); },
      [this, generation, category, from_cache](Result<ItemPage> answer) {
        apply_feed(std::move(answer), generation, category, from_cache);
      });
}

void HomeModel::load_more() {
  const std::optional<std::string> token = m_paging.next_token();
  if (!token) return;
  run_on_worker(
      *m_services.worker, *m_services.executor, m_life.weak(),
      [next = m_services.next_page, token = *token] { return next(token); },
      [this, generation = m_paging.generation()](Result<ItemPage> answer) {
        apply_more(std::move(answer), generation);
      });
}

void HomeModel::select_category(int64_t category) {
  // Set before load, which reads it to decide on the cached screen and to start the job.
  m_category = category;
  load();
}

void HomeModel::apply_feed(Result<ItemPage> answer, uint64_t generation, int64_t category, bool from_cache) {
  if (!m_paging.is_current(generation)) return;
  if (m_services.mark) m_services.mark("home feed fetched");
  if (!answer) {
    if (!from_cache) {
      m_feed = HomeFeedState{HomeFeedState::Kind::Error, nullptr, answer.error().to_string()};
    }
  } else {
    ItemPage page = std::move(answer).value();
    // Written before the items are moved out below, and even when the cached screen stays up. An
    // empty page does not overwrite the cache.
    if (category == kHomeCategory && !page.items.empty()) write_home_cache(m_services.cache, page.items);
    const bool scrolled = m_scroll_y && m_scroll_y() > kKeepCachedScroll;
    // Under a cached screen, a scroll of 40 still takes the new items, while 41 keeps the old
    // ones.
    if (!(from_cache && scrolled)) {
      m_feed.kind = HomeFeedState::Kind::Items;
      m_feed.items = std::make_shared<std::vector<Item>>(std::move(page.items));
      m_feed.error.clear();
    }
    m_paging.set_continuation(std::move(page.continuation));
  }
  if (m_redraw) m_redraw();
}

// Needs a non-null item list, which apply_more checks first: with null, the count is 0 and the
// copy path would dereference it.
void HomeModel::append(std::vector<Item> more) {
  if (m_feed.items.use_count() == 1) {
    // Made here as a mutable list and held by no one else: grow it in place.
    auto& list = const_cast<std::vector<Item>&>(*m_feed.items);
    list.insert(list.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    return;
  }
  auto copy = std::make_shared<std::vector<Item>>();
  copy->reserve(m_feed.items->size() + more.size());
  *copy = *m_feed.items;
  copy->insert(copy->end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
  m_feed.items = std::move(copy);
}

void HomeModel::apply_more(Result<ItemPage> answer, uint64_t generation) {
  if (!m_paging.finish_more(generation)) return;
  if (!answer) {
    // Without a token paging stops, while the items already loaded stay on screen.
    m_paging.set_continuation(std::nullopt);
  } else {
    ItemPage page = std::move(answer).value();
    if (m_feed.kind == HomeFeedState::Kind::Items && m_feed.items) append(std::move(page.items));
    // Home keeps asking while the feed hands a token: its next pages replace the token as they come.
    m_paging.set_continuation(std::move(page.continuation));
  }
  if (m_redraw) m_redraw();
}

RowsChange HomeModel::update_rows(const FilterRules& rules, const WatchedTest& watched, const RowLayout& layout,
                                  float card_width) {
  RowLayout l = layout;
  l.loading_more = m_paging.loading_more();
  l.has_continuation = m_paging.continuation().has_value();
  static const std::vector<Item> kNone;
  const std::vector<Item>& items = m_feed.kind == HomeFeedState::Kind::Items && m_feed.items ? *m_feed.items : kNone;
  std::vector<HomeFeedRow> rows = build_home_rows(items, rules, watched, l);
  RowsChange change;
  change.old_count = m_rows->size();
  change.new_count = rows.size();
  // Compared exactly, since any change of card width or rem can alter row heights even when the
  // rows themselves are equal.
  const bool same_geometry = card_width == m_rows_card_width && layout.rem == m_rows_rem;
  if (same_geometry && rows == *m_rows) return change;
  change.changed = true;
  change.remeasure_all = !same_geometry;
  // Must run before the new rows are moved into m_rows. If the first 9 of 12 old rows still match,
  // first is 9 and the page keeps those nine row keys.
  change.first = same_geometry ? first_changed_row(*m_rows, rows) : 0;
  m_rows = std::make_shared<const std::vector<HomeFeedRow>>(std::move(rows));
  m_rows_card_width = card_width;
  m_rows_rem = layout.rem;
  return change;
}

void HomeModel::check_load_more(double content_height, double viewport_height, double scroll_y) {
  if (!m_paging.near_end(content_height, viewport_height, scroll_y)) return;
  // The redraw lets update_rows pick up the loading state that near_end has just set.
  if (m_redraw) m_redraw();
  m_services.executor->post([weak = m_life.weak(), this] {
    // The model may be destroyed before the posted task runs, so this is not used until the weak
    // handle has been tested.
    if (weak.expired()) return;
    load_more();
  });
}

}  // namespace kelvarin::ui::home
