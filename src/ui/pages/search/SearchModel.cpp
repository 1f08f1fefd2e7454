/*
 * Runs the searches and next-page loads on a worker and folds their answers into one result list.
 * search() resets the results and takes a new generation from the paging state; each answer brings
 * its generation back to apply_first or apply_more, which ignore it when paging no longer accepts
 * that number. The continuation token moves from one applied page to the next load. Each applied
 * answer ends with the redraw callback.
 */
#include "ui/pages/search/SearchModel.h"

#include <unordered_set>
#include <utility>

namespace kelvarin::ui::search {

namespace {

// Filters is deduced as const for the getter and non-const for the setters, so one switch serves
// both. All returns must deduce the same pointer type, so a field of another type does not
// compile.
template <typename Filters>
auto* field_of(Filters& f, FilterField field) {
  switch (field) {
    case FilterField::Sort: return &f.sort;
    case FilterField::UploadDate: return &f.upload_date;
    case FilterField::Kind: return &f.kind;
    case FilterField::Duration: return &f.duration;
    case FilterField::Hd: return &f.hd;
    case FilterField::Subtitles: return &f.subtitles;
    case FilterField::CreativeCommons: return &f.creative_commons;
    case FilterField::Live: return &f.live;
    case FilterField::FourK: return &f.four_k;
    case FilterField::Hdr: return &f.hdr;
  }
  // Reached only by a value outside the enumerators; it keeps the result non-null for callers that
  // dereference it at once.
  return &f.sort;
}

}  // namespace

uint8_t filter_value(const SearchFilters& filters, FilterField field) { return *field_of(filters, field); }

void set_filter_value(SearchFilters& filters, FilterField field, uint8_t value) { *field_of(filters, field) = value; }

void toggle_filter_flag(SearchFilters& filters, FilterField field) {
  uint8_t* flag = field_of(filters, field);
  *flag = *flag ? 0 : 1;
}

SearchModel::SearchModel(std::string query, SearchJobs jobs, std::function<void()> redraw, ShownCount shown)
    : m_query(std::move(query)), m_jobs(std::move(jobs)), m_redraw(std::move(redraw)), m_shown(std::move(shown)) {
  // This calls redraw before the constructor returns, when the owner has not yet stored its
  // pointer to the model.
  search();
}

size_t SearchModel::shown_count() const {
  if (m_results.kind != SearchResults::Kind::Loaded) return 0;
  return m_shown ? m_shown(m_results.items) : m_results.items.size();
}

void SearchModel::search() {
  m_results = SearchResults{};
  const uint64_t generation = m_paging.restart();
  run_on_worker(
      *m_jobs.worker, *m_jobs.executor, m_life.weak(),
      [job = m_jobs.search, query = m_query, filters = m_filters] { return job(query, filters); },
      [this, generation](Result<ItemPage> answer) { apply_first(std::move(answer), generation); });
  if (m_redraw) m_redraw();
}

void SearchModel::apply_first(Result<ItemPage> answer, uint64_t generation) {
  if (!m_paging.is_current(generation)) return;
  if (!answer) {
    m_results = SearchResults{SearchResults::Kind::Error, {}, answer.error().to_string()};
  } else {
    ItemPage page = std::move(answer).value();
    m_results = SearchResults{SearchResults::Kind::Loaded, std::move(page.items), {}};
    m_paging.set_continuation(std::move(page.continuation));
  }
  if (m_redraw) m_redraw();
}

void SearchModel::load_more() {
  const std::optional<std::string> token = m_paging.next_token();
  if (!token) return;
  // The generation is reused, not advanced: a further page continues the same list, and a new
  // number would make the page clear its rows and scroll to the top.
  run_on_worker(
      *m_jobs.worker, *m_jobs.executor, m_life.weak(), [job = m_jobs.next_page, token = *token] { return job(token); },
      [this, generation = m_paging.generation()](Result<ItemPage> answer) {
        apply_more(std::move(answer), generation);
      });
}

void SearchModel::check_load_more(double content_height, double viewport_height, double scroll_y) {
  if (!m_paging.near_end(content_height, viewport_height, scroll_y)) return;
  if (m_redraw) m_redraw();  // the loading row shows at once
  // The task may run after the model is gone, so the weak token is tested before anything touches
  // this.
  m_jobs.executor->post([weak = m_life.weak(), this] {
    if (!weak.expired()) load_more();
  });
}

void SearchModel::apply_more(Result<ItemPage> answer, uint64_t generation) {
  if (!m_paging.finish_more(generation)) return;
  if (!answer) {
    m_paging.set_continuation(std::nullopt);
  } else {
    ItemPage page = std::move(answer).value();
    const size_t shown_before = shown_count();
    if (m_results.kind == SearchResults::Kind::Loaded) {
      // Holds copies of the ids, since the push_back below can reallocate the items they come
      // from.
      std::unordered_set<std::string> listed;
      for (const Item& item : m_results.items)
        if (const VideoItem* v = as_video(item)) listed.insert(v->id);
      for (Item& item : page.items) {
        const VideoItem* v = as_video(item);
        if (v && listed.contains(v->id)) continue;
        m_results.items.push_back(std::move(item));
      }
    }
    // Progress is measured in shown entries, not received items: going from 40 to 45 reports 5,
    // while a page whose items are all filtered out reports 0. The comparison keeps the unsigned
    // subtraction from wrapping.
    const size_t shown_after = shown_count();
    m_paging.next_page(std::move(page.continuation), shown_after > shown_before ? shown_after - shown_before : 0);
  }
  if (m_redraw) m_redraw();
}

void SearchModel::choose(FilterField field, uint8_t value) {
  set_filter_value(m_filters, field, value);
  search();
}

void SearchModel::toggle(FilterField field) {
  toggle_filter_flag(m_filters, field);
  search();
}

}  // namespace kelvarin::ui::search
