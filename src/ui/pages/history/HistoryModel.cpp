/*
 * Holds the device's watch history, the account's history and the past searches, and turns the one
 * in view into rows and a status. Store reads and account requests run through the services, tied
 * to m_life; store answers also carry a request number, so a superseded one is dropped. The device
 * list is read one page ahead: list_moved appends the waiting page, or marks it as wanted so that
 * it shows on arrival. The account list grows by continuation tokens instead. m_changed tells the
 * owner that what it shows may differ.
 */
#include "ui/pages/history/HistoryModel.h"

#include "i18n/I18n.h"
#include "model/Unicode.h"
#include "ui/kit/ListHelpers.h"

namespace kelvarin::ui::history {

using library::LibraryRow;

HistoryModel::HistoryModel(library::LibraryServices services, std::function<void()> changed)
    : m_s(std::move(services)), m_changed(std::move(changed)) {
  // Watching starts before the first read below, so a change of the store during that read leads
  // to one more read instead of being missed.
  m_store_changes = m_s.watch_store({StoreList::History}, m_life, [this] { read_local_from_top(false); });
  // The past searches are read when their view is first shown, then after each change of them.
  m_search_changes = m_s.watch_store({StoreList::SearchHistory}, m_life, [this] {
    if (m_searches_asked) read_searches();
  });
  m_settings_changes = m_s.watch_settings({"history_enabled"}, m_life, [this] { m_changed(); });
  read_local_from_top(true);
  // Without a sign-in m_account stays unset, which status() answers with the request to sign in.
  if (m_s.signed_in && m_s.signed_in()) {
    if (m_s.reload_watch_progress) m_s.reload_watch_progress();
    m_view = HistoryView::YouTube;
    m_account = AccountHistory{};
    load_account_first();
  }
}

HistoryModel::~HistoryModel() = default;

std::vector<ViewChip> HistoryModel::chips() const { return view_chips(m_s.signed_in && m_s.signed_in()); }

bool HistoryModel::history_enabled() const { return m_s.current_settings().history_enabled; }

std::string HistoryModel::lowered_query() const { return unicode_lower(m_query); }

// Account and search rows are filtered from m_query whenever rows() runs, so they follow the new
// text at once. Device rows are filtered by the store and change only when the new read answers.
// That read restarts, because one already on its way carries the old text.
void HistoryModel::set_query(std::string text) {
  if (text == m_query) return;
  m_query = std::move(text);
  read_local_from_top(true);
  m_changed();
}

void HistoryModel::set_view(HistoryView view) {
  m_view = view;
  // Showing the view again does not read again; after the first time the store watch keeps the
  // searches current.
  if (view == HistoryView::Searches && !m_searches_asked) read_searches();
  m_changed();
}

// ---- the local history ----

void HistoryModel::read_local_from_top(bool restart) {
  // With restart false the query is the same and only the store's content changed, so a top read
  // on its way may finish and a single further read follows, however many changes came in.
  // Superseding it each time could keep the list from ever arriving during a run of changes.
  if (m_top_reading && !restart) {
    m_read_again = true;  // one more read follows the one on its way
    return;
  }
  const uint64_t request = m_local_reads.start();  // a page read ahead on its way is dropped
  m_local_reading = true;
  m_top_reading = true;
  m_read_again = false;
  // The waiting page continued the list that is about to be replaced; added to the new one it
  // could repeat or skip entries.
  m_ahead.reset();
  m_ahead_wanted = false;
  // Reads as many entries as have been paged in so far, not just one page, so a change in the
  // store does not shorten a list the user has scrolled down.
  m_s.run(
      m_life,
      [store = m_s.store, query = m_query, limit = m_local_limit] {
        return store->history_page(query, std::nullopt, limit);
      },
      [this, request](Result<HistoryPage> page) {
        if (!m_local_reads.is_current(request)) return;
        m_local_reading = false;
        m_top_reading = false;
        m_local_ready = true;
        // A failed read leaves the previous entries, rows and cursor in place, yet the list still
        // counts as ready, so the view does not stay on loading.
        if (page) {
          m_local = std::move(page->entries);
          m_local_next = page->next;
          ++m_local_generation;
          m_local_rows.clear();
          // Forgetting the last day gives the first entry its heading again; otherwise a list
          // starting with that same day would have none.
          m_last_day.clear();
          build_local_rows(0);
        }
        // No page is read ahead when another top read is due, since that read would discard it.
        if (m_read_again) {
          read_local_from_top(false);
        } else if (m_local_next) {
          read_local_ahead();
        }
        m_changed();
      });
}

// Needs m_local_next to be set, as both callers check: without a cursor the store would be asked
// for the top again. It draws its request number from the same counter as the top read, so
// whichever starts later supersedes the other.
void HistoryModel::read_local_ahead() {
  const uint64_t request = m_local_reads.start();
  m_local_reading = true;
  m_s.run(
      m_life,
      [store = m_s.store, query = m_query, after = m_local_next] {
        return store->history_page(query, after, kHistoryPage);
      },
      [this, request](Result<HistoryPage> page) {
        if (!m_local_reads.is_current(request)) return;
        m_local_reading = false;
        if (!page) {
          m_local_next.reset();  // a failed read ends the list here
          m_changed();
          return;
        }
        m_ahead = std::move(page).value();
        // Set when the user reached the end before this page came. Otherwise the page waits in
        // m_ahead and nothing is redrawn.
        if (m_ahead_wanted) {
          show_ahead();
          m_changed();
        }
      });
}

void HistoryModel::show_ahead() {
  m_ahead_wanted = false;
  if (!m_ahead) return;
  HistoryPage page = std::move(*m_ahead);
  m_ahead.reset();
  // Worked out before the page is appended: if kHistoryPage were 50 and 50 entries were held, the
  // next top read would ask for 100.
  m_local_limit = m_local.size() + kHistoryPage;
  const size_t first = m_local.size();
  for (auto& e : page.entries) m_local.push_back(std::move(e));
  m_local_next = page.next;
  build_local_rows(first);
  // Starts only after the waiting page was taken out of m_ahead, which the answer to this read
  // fills again.
  if (m_local_next) read_local_ahead();
}

// Adds rows for the entries from first on, with a heading wherever the day label changes. Labels
// Today, Today, Yesterday give five rows: heading, video, video, heading, video. Row and entry
// indexes therefore differ. m_last_day carries over between calls, so a page that goes on within
// the same day gets no second heading.
void HistoryModel::build_local_rows(size_t first) {
  for (size_t i = first; i < m_local.size(); ++i) {
    const HistoryEntry& e = m_local[i];
    std::string label = day_label(e.watched_at);
    if (label != m_last_day) {
      m_local_rows.push_back(LibraryRow{kDayRow, {}, label, {}, 0, false});
      m_last_day = std::move(label);
    }
    m_local_rows.push_back(LibraryRow{kVideoRow, e.video.id, {}, {Item(history_entry_video(e))}, 0, false});
  }
}

void HistoryModel::read_searches() {
  m_searches_asked = true;
  const uint64_t request = m_search_reads.start();
  m_s.run(
      m_life, [store = m_s.store] { return store->match_search_history("", kSearchesShown); },
      [this, request](Result<std::vector<std::string>> searches) {
        if (!m_search_reads.is_current(request)) return;
        m_searches_ready = true;
        // A failed read keeps the searches already held but still counts as ready, which ends the
        // loading state.
        if (searches) m_searches = std::move(searches).value();
        m_changed();
      });
}

// ---- the account's history ----

void HistoryModel::load_account_first() {
  // Both callbacks lead to apply_account_page, so a fault of the job also ends the loading state,
  // as a failed first page.
  m_s.run(
      m_life, [job = m_s.account_history] { return job(); },
      [this](Result<auth::VideoPage> page) { apply_account_page(std::move(page), true); },
      [this](const Error& fault) { apply_account_page(fault, true); });
}

void HistoryModel::load_account_more() {
  std::optional<std::string> token = m_paging.next_token();
  if (!token) {
    m_changed();
    return;
  }
  m_s.run(
      m_life, [job = m_s.account_history_more, token = std::move(*token)] { return job(token); },
      [this](Result<auth::VideoPage> page) { apply_account_page(std::move(page), false); },
      [this](const Error& fault) { apply_account_page(fault, false); });
}

// A failed first page replaces the account's list with the error. A later failure keeps the videos
// already loaded and only ends the paging.
void HistoryModel::apply_account_page(Result<auth::VideoPage> answer, bool first) {
  if (first) {
    if (!answer) {
      m_account = AccountHistory{AccountHistory::Kind::Failed, {}, answer.error().to_string()};
    } else {
      m_paging.set_continuation(answer->continuation);
      m_account = AccountHistory{AccountHistory::Kind::Loaded, std::move(answer->videos), {}};
    }
  } else {
    m_paging.set_loading_more(false);
    if (!answer) {
      m_paging.set_continuation(std::nullopt);  // a failed page ends the list
    } else {
      size_t added = 0;
      // The list is checked again because only a loaded one can take more videos; otherwise added
      // stays 0. Only videos that were new are counted, so a page of repeats also gives 0.
      if (m_account && m_account->kind == AccountHistory::Kind::Loaded)
        added = append_new_videos(m_account->videos, std::move(answer->videos));
      m_paging.next_page(std::move(answer->continuation), added);
    }
  }
  m_changed();
}

// ---- paging ----

bool HistoryModel::list_moved(const ListGeometry& geometry) {
  // The result is true only when rows were added during this call and the caller has to draw them.
  // Pages that arrive later are announced through m_changed.
  if (!m_paging.shown() || !near_end(geometry, kNearEndDistance)) return false;
  PagingState state;
  state.view = m_view;
  state.local_has_more = m_local_ready && m_local_next.has_value();
  // Only a top read counts as reading here. A page being read ahead must not, or reaching the end
  // during that read would not mark the page as wanted.
  state.local_reading = m_top_reading;
  state.account_has_more = m_paging.continuation().has_value();
  state.account_loading = m_paging.loading_more();
  switch (paging_step(state)) {
    case PagingStep::LocalPage:
      // The page read ahead is the caller's to draw; one still on its way shows as it comes.
      if (m_ahead) {
        show_ahead();
        return true;
      }
      m_ahead_wanted = true;
      break;
    case PagingStep::AccountPage:
      // Set before the request is posted, so the next scroll event already sees account_loading
      // and does not have to wait for the task to run.
      m_paging.set_loading_more(true);
      // After this update, as a scroll event may be what asked.
      m_s.ui->post([this, owner = m_life.weak()] {
        // The model may be destroyed before the posted task runs; the weak owner is tested before
        // this is used.
        if (!owner.expired()) load_account_more();
      });
      break;
    case PagingStep::None: break;
  }
  return false;
}

// ---- actions ----

void HistoryModel::remove_local(const std::string& video_id) {
  // The list is not edited here: the store watch set up in the constructor reads it again after a
  // change. The job is detached, so the removal does not depend on the model living on.
  m_s.run_detached([store = m_s.store, video_id] { return store->remove_history_entry(video_id); },
                   [](Status) {});  // the store logs a failure; the list shows what it holds
  if (m_s.forget_progress) m_s.forget_progress(video_id);
}

void HistoryModel::remove_account(const std::string& video_id) {
  if (!m_account || m_account->kind != AccountHistory::Kind::Loaded) return;
  // The video leaves the list before the account is asked, so the view reacts at once. What was
  // taken out is kept for put_back, should the request fail.
  std::optional<RemovedVideo> removed = take_video(m_account->videos, video_id);
  if (!removed) return;
  remove_local(video_id);
  m_changed();
  m_s.run(
      m_life, [job = m_s.remove_from_account_history, video_id] { return job(video_id); },
      [this, removed = std::move(*removed)](Status status) mutable {
        if (status) {
          m_s.toast(std::string(kelvarin::tr("Removed from watch history")));
          return;
        }
        // The account's list may have been replaced while the request ran, so its kind is checked
        // again before the video goes back.
        if (m_account && m_account->kind == AccountHistory::Kind::Loaded)
          put_back(m_account->videos, std::move(removed));
        m_s.toast(
            kelvarin::tr_fmt("Couldn't remove it from YouTube: {0}", m_s.friendly_error(status.error().to_string())));
        m_changed();
      });
}

void HistoryModel::remove_search(const std::string& text) {
  m_s.run_detached([store = m_s.store, text] { return store->remove_search_history(text); }, [](Status) {});
}

void HistoryModel::open_search(const std::string& text) { m_s.navigate(route::Search{text}); }

void HistoryModel::ask_clear_history() {
  // The dialog and its job may outlast this model, so they hold a copy of the services and never
  // touch this.
  library::LibraryServices s = m_s;
  m_s.open_dialog(make_confirm("Clear watch history?",
                               "All watch history on this device and resume positions will be deleted.", "Clear", [s] {
                                 s.run_detached([store = s.store] { return store->clear_history(); },
                                                [s](Status status) {
                                                  // A failed clear keeps the resume positions: the history is still
                                                  // there.
                                                  if (!status) {
                                                    s.toast(s.friendly_error(status.error().to_string()));
                                                    return;
                                                  }
                                                  if (s.forget_all_progress) s.forget_all_progress();
                                                });
                               }));
}

void HistoryModel::toggle_history_enabled() {
  m_s.run_detached([settings = m_s.settings] { return library::toggle_history_enabled(*settings); },
                   [](Status) {});  // a copy that could not be saved still takes effect
}

void HistoryModel::clear_search_history() {
  library::LibraryServices s = m_s;
  m_s.run_detached([store = m_s.store] { return store->clear_search_history(); },
                   [s](Status) { s.toast(std::string(kelvarin::tr("Search history cleared"))); });
}

// ---- what the view shows ----

std::vector<LibraryRow> HistoryModel::rows() const {
  std::vector<LibraryRow> rows;
  const std::string q = lowered_query();
  switch (m_view) {
    // These rows were built from entries the store had already filtered by the query; the other
    // two views are filtered here with the lowered query.
    case HistoryView::Device: return m_local_rows;
    case HistoryView::YouTube:
      if (m_account && m_account->kind == AccountHistory::Kind::Loaded)
        for (const VideoItem& v : m_account->videos)
          if (history_entry_matches(q, v)) rows.push_back(LibraryRow{kVideoRow, v.id, {}, {Item(v)}, 0, true});
      break;
    case HistoryView::Searches: {
      int64_t position = 0;
      // Positions count the matches, not the stored searches: if the second and fourth of four
      // match, they get 0 and 1.
      for (std::string& text : filter_history_by_query(m_searches, q))
        rows.push_back(LibraryRow{kSearchRow, {}, std::move(text), {}, position++, false});
      break;
    }
  }
  return rows;
}

HistoryStatus HistoryModel::status() const {
  const bool searching = !m_query.empty();
  auto block = [](std::string icon, std::string title, std::string detail = {}) {
    return HistoryStatus{HistoryStatus::Kind::Block, std::move(icon), std::move(title), std::move(detail), false};
  };
  switch (m_view) {
    case HistoryView::Device:
      // Checked before the empty case, so a first read still on its way is not shown as an empty
      // history.
      if (!m_local_ready) return {HistoryStatus::Kind::Loading};
      if (m_local.empty()) return block("history", searching ? "No matches" : "Your watch history is empty");
      return {};
    case HistoryView::Searches:
      if (!m_searches_ready) return {HistoryStatus::Kind::Loading};
      // Counts the rows left after filtering, so searches that exist but do not match also lead to
      // the block.
      if (rows().empty())
        return block("search", searching ? "No matches" : "No searches yet",
                     std::string(kelvarin::tr("Searches made in this app show here")));
      return {};
    case HistoryView::YouTube: {
      if (!m_account) return block("history", "Sign in to see your YouTube watch history");
      switch (m_account->kind) {
        case AccountHistory::Kind::Loading: return {HistoryStatus::Kind::Loading};
        case AccountHistory::Kind::Failed:
          return block("cloud-off", "Could not load your YouTube history", m_account->error);
        case AccountHistory::Kind::Loaded: break;
      }
      HistoryStatus s;
      // The block replaces the whole status, so the two trailing flags have to be set after it or
      // they would be lost.
      if (rows().empty()) s = block("history", searching ? "No matches" : "Your YouTube watch history is empty");
      // True as soon as a further page exists, even before it has been asked for.
      s.trailing_loading = m_paging.continuation().has_value() || m_paging.loading_more();
      s.trailing_end = m_paging.ended();
      return s;
    }
  }
  return {};
}

}  // namespace kelvarin::ui::history
