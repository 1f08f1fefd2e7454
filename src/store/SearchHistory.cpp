// The searches the user ran.

#include "core/Text.h"
#include "store/Store.h"

namespace kelvarin {

// A negative limit sets no bound in SQLite, and an empty prefix makes the pattern "%", which
// matches every stored query.
Result<std::vector<std::string>> StoreBatch::match_search_history(std::string_view prefix, int64_t limit) {
  KEL_TRY(auto st, m_db.prepare("SELECT query FROM search_history WHERE query LIKE ?1 ORDER BY at DESC LIMIT ?2")
                       .context("match search history"));
  std::string pattern;
  pattern.reserve(prefix.size() + 1);
  // "50% off" becomes the pattern "50 off%".
  for (char c : prefix) {
    if (c != '%') pattern += c;
  }
  pattern += '%';
  KEL_TRY_STATUS(st.bind_all(pattern, limit).context("match search history"));
  std::vector<std::string> out;
  for (;;) {
    auto row = st.step();
    if (!row || !*row) break;
    std::string query;
    if (st.read(0, query)) out.push_back(std::move(query));
  }
  return out;
}

// Stores the trimmed text, so " cats " and "cats" share one row. Searching again only moves that
// row's time forward in the list; blank text is a successful no-op.
Status StoreBatch::add_search_history(std::string_view query) {
  if (!m_flags.search_history_enabled) return ok_status();
  std::string_view trimmed = trim_unicode(query);
  if (trimmed.empty()) return ok_status();
  return m_db
      .run("INSERT INTO search_history VALUES (?1, ?2) ON CONFLICT(query) DO UPDATE SET at=excluded.at", trimmed,
           m_clock.unix_seconds())
      .context("record search");
}

// Keeps the time of a row that is already there. False also stands for recording turned off and
// for blank text.
Result<bool> StoreBatch::add_search_history_if_absent(std::string_view query, int64_t at) {
  if (!m_flags.search_history_enabled) return false;
  std::string_view trimmed = trim_unicode(query);
  if (trimmed.empty()) return false;
  KEL_TRY_STATUS(
      m_db.run("INSERT OR IGNORE INTO search_history VALUES (?1, ?2)", trimmed, at).context("record search"));
  // Must directly follow the insert: an ignored duplicate leaves the count at 0, a new row makes
  // it 1.
  return m_db.changes() > 0;
}

// Compares the text as given, without trimming; success does not mean a row was there.
Status StoreBatch::remove_search_history(std::string_view query) {
  return m_db.run("DELETE FROM search_history WHERE query=?1", query).context("remove search");
}

// Ignores the recording flag, so old searches can be cleared while recording is off.
Status StoreBatch::clear_search_history() {
  return m_db.run("DELETE FROM search_history WHERE true").context("clear search history");
}

Status Store::add_search_history(std::string_view query) {
  // Read before locked() takes the store's lock, then handed to the batch, which checks the same
  // snapshot. With recording off the lock isn't taken at all.
  RecordingFlags flags = read_flags();
  if (!flags.search_history_enabled) return ok_status();
  return locked([&](StoreBatch& b) { return b.add_search_history(query); }, flags);
}

Result<bool> Store::add_search_history_if_absent(std::string_view query, int64_t at) {
  RecordingFlags flags = read_flags();
  if (!flags.search_history_enabled) return false;
  return locked([&](StoreBatch& b) { return b.add_search_history_if_absent(query, at); }, flags);
}

}  // namespace kelvarin
