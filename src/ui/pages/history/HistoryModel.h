#pragma once
// The History page's state and work in plain C++: the account's watch history (read page by page
// when the device account was signed in as the page opened), the watch history kept here (read in
// pages of 100 from the store as the list nears its end), the past searches, the search box that
// filters whichever view is shown, and the page's actions: removing entries and searches, clearing
// both histories (the watch history after a confirmation), pausing the watch history, opening a past
// search.
//
// The page after the shown ones is read ahead and kept aside, so the list's end shows it in the
// next draw and only the read of the one after it waits for the worker. The local view's rows are
// built as its pages come, each page's after the ones before; `local_generation` changes when the
// list is read anew instead, so the page object appends a page's rows without comparing the others.
//
// Every store read and write runs on the worker. The model hears the store's and the settings'
// changes and reads again, so a video watched elsewhere, a search made or a history cleared shows on
// the open page; the local list is read again as far as it had been read.
//
// Threads: the interface thread only; jobs run on the services' worker and their answers come back
// through its executor, dropped when the model is gone.

#include "store/Records.h"
#include "ui/cards/ListPaging.h"
#include "ui/pages/history/HistoryRules.h"
#include "ui/pages/library/LibraryRows.h"
#include "ui/pages/library/LibraryServices.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kelvarin::ui::history {

// The account's watch history as far as it was read.
struct AccountHistory {
  enum class Kind { Loading, Loaded, Failed };
  Kind kind = Kind::Loading;
  std::vector<VideoItem> videos;  // Loaded: in the account's order, pages appended
  std::string error;              // Failed: the error as it prints itself
};

// The rows of the list: a day heading (text), a history video (key: the video id, item), a past
// search (text, number: its place in the shown list).
enum RowKind { kDayRow = 0, kVideoRow = 1, kSearchRow = 2 };

// What the list area shows besides its rows: a loading placeholder, or a status block (icon, English
// title, detail shown as it is); and whether a loading placeholder follows the rows.
struct HistoryStatus {
  enum class Kind { Rows, Loading, Block };
  Kind kind = Kind::Rows;
  std::string icon;
  std::string title;
  std::string detail;
  bool trailing_loading = false;
  // The account history stopped asking for more on pages that added nothing: "No more results".
  bool trailing_end = false;

  bool operator==(const HistoryStatus&) const = default;
};

class HistoryModel {
 public:
  // `changed`: what the view shows changed. Starts the first reads; when the device account is
  // signed in, the account's history is read too and shown first.
  HistoryModel(library::LibraryServices services, std::function<void()> changed);
  ~HistoryModel();
  HistoryModel(const HistoryModel&) = delete;
  HistoryModel& operator=(const HistoryModel&) = delete;

  HistoryView view() const { return m_view; }
  // The chips for the sign-in state now (the views themselves keep the state the page opened with).
  std::vector<ViewChip> chips() const;
  const std::string& query() const { return m_query; }
  const std::optional<AccountHistory>& account() const { return m_account; }
  bool history_enabled() const;

  // The search box's text, as typed (a query is matched without its case, not trimmed).
  void set_query(std::string text);
  void set_view(HistoryView view);
  // The list moved or changed size: near its end, the shown view asks for more (never while the
  // page is put away). True when the local list took the page read ahead, which the caller draws at
  // once (`changed` is not called for it); a page still on its way shows as it comes, through
  // `changed`.
  bool list_moved(const ListGeometry& geometry);
  void set_shown(bool shown) { m_paging.set_shown(shown); }

  void remove_local(const std::string& video_id);
  void remove_account(const std::string& video_id);
  void remove_search(const std::string& text);
  void open_search(const std::string& text);
  // Asks "Clear watch history?"; confirmed, the local history and every resume position go.
  void ask_clear_history();
  void toggle_history_enabled();
  void clear_search_history();

  std::vector<library::LibraryRow> rows() const;
  // The local view's rows as far as it was read, and the count of its reads from the top: within one
  // count the rows only grow at their end.
  const std::vector<library::LibraryRow>& local_rows() const { return m_local_rows; }
  uint64_t local_generation() const { return m_local_generation; }
  HistoryStatus status() const;

  // The local entries read so far, and whether the store holds more after them.
  const std::vector<HistoryEntry>& local_entries() const { return m_local; }
  bool local_has_more() const { return m_local_next.has_value(); }
  bool local_reading() const { return m_local_reading; }
  const std::optional<std::string>& continuation() const { return m_paging.continuation(); }
  bool loading_more() const { return m_paging.loading_more(); }

 private:
  // A read of the list as far as it was read; `restart` drops one on its way (a new query), else a
  // read on its way is followed by one more.
  void read_local_from_top(bool restart);
  // Reads the page after the shown ones into `m_ahead`.
  void read_local_ahead();
  // Shows the page read ahead and reads the one after it.
  void show_ahead();
  // The rows of the local entries from `first` on, after the rows of those before.
  void build_local_rows(size_t first);
  void read_searches();
  void load_account_first();
  void load_account_more();
  void apply_account_page(Result<auth::VideoPage> answer, bool first);
  std::string lowered_query() const;

  library::LibraryServices m_s;
  std::function<void()> m_changed;
  HistoryView m_view = HistoryView::Device;
  std::string m_query;

  std::optional<AccountHistory> m_account;
  ListPaging m_paging;  // the account history's further pages

  std::vector<HistoryEntry> m_local;
  std::optional<HistoryCursor> m_local_next;
  uint64_t m_local_limit = kHistoryPage;  // how far the list has been read
  bool m_local_ready = false;
  bool m_local_reading = false;
  bool m_top_reading = false;
  bool m_read_again = false;  // a change came while a read from the top was on its way
  // The page after the shown ones, once read; `m_ahead_wanted`: the list reached its end while it
  // was on its way.
  std::optional<HistoryPage> m_ahead;
  bool m_ahead_wanted = false;
  std::vector<library::LibraryRow> m_local_rows;
  std::string m_last_day;  // the day heading of the last local row
  uint64_t m_local_generation = 0;
  RequestCounter m_local_reads;

  std::vector<std::string> m_searches;
  bool m_searches_asked = false;
  bool m_searches_ready = false;
  RequestCounter m_search_reads;

  Lifetime m_life;
  Observers<StoreChange>::Subscription m_store_changes;
  Observers<StoreChange>::Subscription m_search_changes;
  Observers<SettingsChange>::Subscription m_settings_changes;
};

}  // namespace kelvarin::ui::history
