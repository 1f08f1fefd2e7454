// The watch history and resume positions.
#include "store/History.h"

#include "core/Text.h"
#include "model/ItemsJson.h"
#include "store/HistoryList.h"
#include "store/Reorder.h"
#include "store/Store.h"

#include <unicode/casemap.h>

#include <algorithm>
#include <limits>
#include <optional>

namespace kelvarin {

namespace {

bool is_ascii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

std::string lower_case_full(std::string_view text) {
  // Most titles are ASCII, where full lower-casing is the A-Z mapping alone.
  if (is_ascii(text)) return ascii_lower(text);
  std::string out;
  out.resize(text.size() + text.size() / 2 + 8);
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t n = icu::CaseMap::utf8ToLower("", 0, text.data(), static_cast<int32_t>(text.size()), out.data(),
                                          static_cast<int32_t>(out.size()), nullptr, status);
    if (U_SUCCESS(status)) {
      out.resize(static_cast<size_t>(n));
      return out;
    }
    if (status != U_BUFFER_OVERFLOW_ERROR) break;
    out.resize(static_cast<size_t>(n));
  }
  return std::string(text);  // not expected; the text then matches only as it is
}

// ---------------------------------------------------------------------------------------------
// Statements under the lock

namespace {

constexpr std::string_view kRecordSql =
    "INSERT INTO history(video_id, json, watched_at) VALUES (?1, ?2, ?3)\n"
    "             ON CONFLICT(video_id) DO UPDATE SET json=excluded.json, watched_at=excluded.watched_at";

constexpr std::string_view kMergeSql =
    "INSERT INTO history(video_id, json, watched_at, progress, duration) VALUES (?1, ?2, ?3, ?4, ?5)\n"
    "         ON CONFLICT(video_id) DO UPDATE SET\n"
    "           progress = CASE WHEN excluded.progress > history.progress THEN excluded.progress ELSE "
    "history.progress END,\n"
    "           duration = CASE WHEN history.duration > 0 THEN history.duration ELSE excluded.duration END";

Status record_json(sqlite::Connection& db, const Clock& clock, std::string_view id, std::string_view json) {
  return db.run(kRecordSql, id, json, clock.unix_seconds()).context("record history");
}

Result<bool> merge_json(sqlite::Connection& db, std::string_view id, std::string_view json, double progress,
                        double duration, int64_t watched_at) {
  bool existed = false;
  {
    KEL_TRY(auto st, db.prepare("SELECT 1 FROM history WHERE video_id=?1").context("merge history"));
    KEL_TRY_STATUS(st.bind(1, id).context("merge history"));
    KEL_TRY(existed, st.step().context("merge history"));
  }
  KEL_TRY_STATUS(db.run(kMergeSql, id, json, watched_at, progress, duration).context("merge history"));
  return !existed;
}

}  // namespace

namespace {

// Up to this many entries without a query are found through the row times alone, reading and
// parsing only the rows returned; larger lists and searches read the table once.
constexpr uint64_t kFewEntries = 1000;

// What a whole list reserves for each entry's texts at first: a little more than a video with a
// title, channel, avatar and thumbnail takes.
constexpr size_t kTextBytesPerEntry = 320;

struct TimedRow {
  int64_t watched_at;
  int64_t rowid;
};

bool newer_first(const TimedRow& a, const TimedRow& b) {
  return a.watched_at != b.watched_at ? a.watched_at > b.watched_at : a.rowid < b.rowid;
}

// The newest entries through the time index, which hands the rows over in the list's order, so
// reading stops at the last entry kept. None when the file has no such index.
std::optional<Result<std::vector<HistoryEntry>>> indexed_recent_history(sqlite::Connection& db, uint64_t limit) {
  auto st = db.prepare(
      "SELECT json, watched_at, progress, duration FROM history INDEXED BY history_watched_at "
      "ORDER BY watched_at DESC, rowid");
  if (!st) return std::nullopt;
  std::vector<HistoryEntry> out;
  while (out.size() < limit) {
    auto row = st->step();
    if (!row) return std::nullopt;  // the index went away since the statement was made
    if (!*row) break;
    std::string_view json;
    HistoryEntry& e = out.emplace_back();
    if (!st->read_row(json, e.watched_at, e.progress, e.duration) || !parse_video_item_json_into(json, e.video))
      out.pop_back();
  }
  return out;
}

// The newest entries. Without the time index the times are read and ordered here and only the rows
// that make the list are read whole.
Result<std::vector<HistoryEntry>> recent_history(sqlite::Connection& db, uint64_t limit) {
  if (auto indexed = indexed_recent_history(db, limit)) return std::move(*indexed);
  std::vector<TimedRow> order;
  {
    KEL_TRY(auto st, db.prepare("SELECT rowid, watched_at FROM history").context("list history"));
    for (;;) {
      auto row = st.step();
      if (!row || !*row) break;
      TimedRow r{};
      if (st.read_row(r.rowid, r.watched_at)) order.push_back(r);
    }
  }
  KEL_TRY(
      auto get,
      db.prepare("SELECT json, watched_at, progress, duration FROM history WHERE rowid=?1").context("list history"));
  std::vector<HistoryEntry> out;
  size_t sorted = 0;
  for (size_t i = 0; i < order.size() && out.size() < limit; ++i) {
    if (i == sorted) {
      // Sorted in slices: rows that do not read may ask for more than `limit`.
      size_t upto = std::min(order.size(), i + static_cast<size_t>(limit - out.size()) + 16);
      std::partial_sort(order.begin() + static_cast<ptrdiff_t>(i), order.begin() + static_cast<ptrdiff_t>(upto),
                        order.end(), newer_first);
      sorted = upto;
    }
    get.reset();
    if (!get.bind(1, order[i].rowid)) continue;
    auto row = get.step();
    if (!row || !*row) continue;
    std::string_view json;
    HistoryEntry e;
    if (!get.read_row(json, e.watched_at, e.progress, e.duration)) continue;
    auto video = parse_video_item_json(json);
    if (!video) continue;
    e.video = std::move(video).value();
    out.push_back(std::move(e));
  }
  return out;
}

// Whether a video's title or channel name has the lowered query; any video when there is none.
template <typename Video>
bool matches(const Video& video, const std::string& lowered_query) {
  return lowered_query.empty() || lower_case_full(video.title).find(lowered_query) != std::string::npos ||
         lower_case_full(video.channel_name).find(lowered_query) != std::string::npos;
}

// Whether the row with the largest id was watched after the one with the smallest: true for a
// history that grew watch by watch, false for an imported one, whose rows share one time.
bool newest_rows_last(sqlite::Connection& db) {
  auto st = db.prepare(
      "SELECT (SELECT watched_at FROM history ORDER BY rowid DESC LIMIT 1) > "
      "(SELECT watched_at FROM history ORDER BY rowid LIMIT 1)");
  if (!st) return false;
  auto row = st->step();
  int64_t later = 0;
  return row && *row && st->read(0, later) && later != 0;
}

// Hands every history row to `take(json, watched_at, progress, duration)`, which keeps the ones that
// read (and match the query), after `take.start(rows)` with the rows counted (0 when unknown or
// searching). Rows come in row-id order, or its reverse when the newest rows were written last,
// which leaves the fewest entries to move into order; returns whether they were reversed.
template <typename Take>
Result<bool> scan_history_rows(sqlite::Connection& db, const std::string& q, Take take) {
  size_t expected = 0;
  if (auto count = db.prepare("SELECT COUNT(*) FROM history")) {
    int64_t n = 0;
    auto row = count->step();
    if (row && *row && count->read(0, n) && n > 0 && q.empty()) expected = static_cast<size_t>(n);
  }
  take.start(expected);
  const bool reversed = newest_rows_last(db);
  KEL_TRY(auto st, db.prepare(reversed ? "SELECT json, watched_at, progress, duration FROM history ORDER BY rowid DESC"
                                       : "SELECT json, watched_at, progress, duration FROM history ORDER BY rowid")
                       .context("list history"));
  for (;;) {
    auto row = st.step();
    if (!row || !*row) break;
    std::string_view json;
    int64_t watched_at = 0;
    double progress = 0, duration = 0;
    if (st.read_row(json, watched_at, progress, duration)) take(json, watched_at, progress, duration);
  }
  return reversed;
}

// The order that puts `n` entries read by scan_history_rows() newest first, equal times in row-id
// order: position k holds the entry that goes k-th, at most `limit` of them. Empty when they already
// are in that order.
template <typename WatchedAt>
std::vector<uint32_t> newest_first_order(size_t n, bool reversed, uint64_t limit, WatchedAt watched_at) {
  // Entry a, read just before b, stays before it when newer, or as new and read in row-id order.
  bool in_order = true;
  for (size_t i = 1; i < n && in_order; ++i)
    in_order = reversed ? watched_at(i - 1) > watched_at(i) : watched_at(i - 1) >= watched_at(i);
  if (in_order) return {};
  std::vector<uint32_t> order(n);
  for (size_t i = 0; i < n; ++i) order[i] = static_cast<uint32_t>(reversed ? n - 1 - i : i);  // row-id order
  std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return watched_at(a) > watched_at(b); });
  if (order.size() > limit) order.resize(static_cast<size_t>(limit));
  return order;
}

// Every entry that reads (and matches the lowered query, when there is one), newest first, at most
// `limit`. Equal times keep row-id order, as in recent_history().
Result<HistoryList> scan_history(sqlite::Connection& db, const std::string& q, uint64_t limit) {
  struct Take {
    HistoryList& out;
    const std::string& q;
    // A stored text's fields are copied once, from the row into the list; a text in another form
    // is read whole into `video`. Both keep their capacity from row to row.
    VideoItemView view;
    std::string scratch;
    VideoItem video;
    void start(size_t expected) { out.reserve(expected, expected * kTextBytesPerEntry); }
    void operator()(std::string_view json, int64_t at, double progress, double duration) {
      if (read_stored_video_view(json, view, scratch)) {
        if (matches(view, q)) out.push_back(view, at, progress, duration);
      } else if (parse_video_item_json_into(json, video) && matches(video, q)) {
        out.push_back(video, at, progress, duration);
      }
    }
  };
  HistoryList out;
  KEL_TRY(bool reversed, scan_history_rows(db, q, Take{out, q, {}, {}, {}}));
  // Only the small row records move; the texts stay where they were read.
  auto order = newest_first_order(out.size(), reversed, limit, [&](size_t i) { return out.watched_at(i); });
  if (!order.empty()) out.reorder(order);
  out.truncate(limit > out.size() ? out.size() : static_cast<size_t>(limit));
  return out;
}

// The same as separate entries.
Result<std::vector<HistoryEntry>> scan_history_entries(sqlite::Connection& db, const std::string& q, uint64_t limit) {
  struct Take {
    std::vector<HistoryEntry>& out;
    const std::string& q;
    VideoItem video;  // each row is read into it, its strings keeping their capacity from row to row
    void start(size_t expected) { out.reserve(expected); }
    void operator()(std::string_view json, int64_t at, double progress, double duration) {
      if (parse_video_item_json_into(json, video) && matches(video, q))
        out.push_back(HistoryEntry{video, at, progress, duration});
    }
  };
  std::vector<HistoryEntry> out;
  KEL_TRY(bool reversed, scan_history_rows(db, q, Take{out, q, {}}));
  std::vector<uint32_t> order =
      newest_first_order(out.size(), reversed, kNoLimit, [&](size_t i) { return out[i].watched_at; });
  if (!order.empty()) reorder_in_place(out, std::move(order));
  if (out.size() > limit) out.resize(static_cast<size_t>(limit));
  return out;
}

// Reads rows of one statement (rowid, json, watched_at, progress, duration) into the page until it
// holds `limit` entries; true when the statement ran out first.
bool read_page_rows(sqlite::Statement& st, const std::string& q, uint64_t limit, HistoryPage& page,
                    int64_t& last_rowid) {
  HistoryEntry e;  // each row is read into it, its strings keeping their capacity from row to row
  while (page.entries.size() < limit) {
    auto row = st.step();
    if (!row || !*row) return true;
    int64_t rowid = 0;
    std::string_view json;
    if (!st.read_row(rowid, json, e.watched_at, e.progress, e.duration)) continue;
    if (!parse_video_item_json_into(json, e.video) || !matches(e.video, q)) continue;
    last_rowid = rowid;
    page.entries.push_back(e);
  }
  return false;
}

// A page through the time index: first the rows as old as the cursor and written after it, then the
// older ones, each in the index's order. Without the index the same statements sort on their own.
Result<HistoryPage> history_page_rows(sqlite::Connection& db, const std::string& q,
                                      const std::optional<HistoryCursor>& after, uint64_t limit) {
  constexpr std::string_view kColumns = "SELECT rowid, json, watched_at, progress, duration FROM history ";
  bool indexed = false;
  if (auto st = db.prepare("SELECT 1 FROM sqlite_master WHERE type='index' AND name='history_watched_at'")) {
    auto row = st->step();
    indexed = row && *row;
  }
  auto prepare = [&](std::string_view where) -> Result<sqlite::Statement> {
    const std::string order = std::string(where) + " ORDER BY watched_at DESC, rowid";
    return db.prepare(std::string(kColumns) + (indexed ? "INDEXED BY history_watched_at " : "") + order)
        .context("history page");
  };
  HistoryPage page;
  int64_t last_rowid = after ? after->rowid : 0;
  int64_t last_time = after ? after->watched_at : 0;
  bool ran_out = true;
  if (after) {
    KEL_TRY(auto same, prepare("WHERE watched_at = ?1 AND rowid > ?2"));
    KEL_TRY_STATUS(same.bind_all(after->watched_at, after->rowid).context("history page"));
    ran_out = read_page_rows(same, q, limit, page, last_rowid);
  }
  if (ran_out && page.entries.size() < limit) {
    KEL_TRY(auto older, prepare(after ? "WHERE watched_at < ?1" : ""));
    if (after) KEL_TRY_STATUS(older.bind(1, after->watched_at).context("history page"));
    ran_out = read_page_rows(older, q, limit, page, last_rowid);
  }
  if (!page.entries.empty()) last_time = page.entries.back().watched_at;
  if (!ran_out) page.next = HistoryCursor{last_time, last_rowid};
  return page;
}

}  // namespace

Result<std::vector<HistoryEntry>> StoreBatch::list_history(std::string_view query, uint64_t limit) {
  if (limit == 0) return std::vector<HistoryEntry>{};
  const std::string q = lower_case_full(query);
  if (q.empty() && limit <= kFewEntries) return recent_history(m_db, limit);
  return scan_history_entries(m_db, q, limit);
}

Status StoreBatch::record_history(const VideoItem& video) {
  if (!m_flags.history_enabled) return ok_status();
  return record_json(m_db, m_clock, video.id, write_video_item_json(video));
}

Status StoreBatch::record_history(const VideoItem& video, std::string_view json) {
  if (!m_flags.history_enabled) return ok_status();
  return record_json(m_db, m_clock, video.id, json);
}

Status StoreBatch::remove_history_entry(std::string_view video_id) {
  return m_db.run("DELETE FROM history WHERE video_id=?1", video_id).context("remove history entry");
}

Status StoreBatch::clear_history() { return m_db.run("DELETE FROM history WHERE true").context("clear history"); }

Result<ProgressMap> StoreBatch::load_progress_map() {
  ProgressMap map;
  if (auto count = m_db.prepare("SELECT COUNT(*) FROM history")) {
    int64_t n = 0;
    auto row = count->step();
    if (row && *row && count->read(0, n) && n > 0) map.reserve(static_cast<size_t>(n));
  }
  KEL_TRY(auto st, m_db.prepare("SELECT video_id, progress, duration FROM history").context("load progress map"));
  for (;;) {
    auto row = st.step();
    if (!row || !*row) break;
    std::string_view id;
    WatchProgress p;
    if (st.read_row(id, p.progress, p.duration)) map.insert_or_assign(std::string(id), p);
  }
  return map;
}

Status StoreBatch::update_history_progress(std::string_view video_id, double progress, double duration) {
  if (!m_flags.history_enabled) return ok_status();
  return m_db.run("UPDATE history SET progress=?2, duration=?3 WHERE video_id=?1", video_id, progress, duration)
      .context("save progress");
}

Result<bool> StoreBatch::merge_history_entry(const VideoItem& video, double progress, double duration,
                                             int64_t watched_at) {
  if (!m_flags.history_enabled) return false;
  return merge_json(m_db, video.id, write_video_item_json(video), progress, duration, watched_at);
}

// ---------------------------------------------------------------------------------------------
// Store operations: the switch is read and the JSON written before the lock is taken.

Result<std::vector<HistoryEntry>> Store::list_history(std::string_view query, uint64_t limit) {
  if (limit == 0) return std::vector<HistoryEntry>{};
  const std::string q = lower_case_full(query);
  if (q.empty() && limit <= kFewEntries)
    return locked([&](StoreBatch& b) { return recent_history(b.connection(), limit); });
  return locked([&](StoreBatch& b) { return scan_history_entries(b.connection(), q, limit); });
}

Result<HistoryList> Store::history_list(std::string_view query, uint64_t limit) {
  if (limit == 0) return HistoryList{};
  const std::string q = lower_case_full(query);
  return locked([&](StoreBatch& b) { return scan_history(b.connection(), q, limit); });
}

Result<HistoryPage> Store::history_page(std::string_view query, const std::optional<HistoryCursor>& after,
                                        uint64_t limit) {
  if (limit == 0) return HistoryPage{{}, after};
  const std::string q = lower_case_full(query);
  return locked([&](StoreBatch& b) { return history_page_rows(b.connection(), q, after, limit); });
}

Status Store::record_history(const VideoItem& video) {
  if (!read_flags().history_enabled) return ok_status();
  const std::string json = write_video_item_json(video);
  return locked([&](StoreBatch& b) { return record_json(b.connection(), b.clock(), video.id, json); });
}

std::optional<WatchProgress> Store::history_progress(std::string_view video_id) {
  return locked([&](StoreBatch& b) -> std::optional<WatchProgress> {
    auto st = b.connection().prepare("SELECT progress, duration FROM history WHERE video_id=?1");
    if (!st || !st->bind_all(video_id)) return std::nullopt;
    auto row = st->step();
    if (!row || !*row) return std::nullopt;
    WatchProgress p;
    if (!st->read_row(p.progress, p.duration)) return std::nullopt;
    return p;
  });
}

Status Store::update_history_progress(std::string_view video_id, double progress, double duration) {
  RecordingFlags flags = read_flags();
  if (!flags.history_enabled) return ok_status();
  return locked([&](StoreBatch& b) { return b.update_history_progress(video_id, progress, duration); }, flags);
}

Result<bool> Store::merge_history_entry(const VideoItem& video, double progress, double duration, int64_t watched_at) {
  if (!read_flags().history_enabled) return false;
  const std::string json = write_video_item_json(video);
  return locked(
      [&](StoreBatch& b) { return merge_json(b.connection(), video.id, json, progress, duration, watched_at); });
}

}  // namespace kelvarin
