// The searches the user ran.
#include "store/SearchHistory.h"

#include "core/Text.h"
#include "store/Store.h"

namespace kelvarin {

Result<std::vector<std::string>> StoreBatch::match_search_history(std::string_view prefix, int64_t limit) {
  KEL_TRY(auto st, m_db.prepare("SELECT query FROM search_history WHERE query LIKE ?1 ORDER BY at DESC LIMIT ?2")
                       .context("match search history"));
  std::string pattern;
  pattern.reserve(prefix.size() + 1);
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

void StoreBatch::add_search_history(std::string_view query) {
  if (!m_flags.search_history_enabled) return;
  std::string_view trimmed = trim_unicode(query);
  if (trimmed.empty()) return;
  const int64_t now = m_clock.unix_seconds();
  auto st = m_db.prepare("INSERT INTO search_history VALUES (?1, ?2) ON CONFLICT(query) DO UPDATE SET at=excluded.at");
  if (st && st->bind_all(trimmed, now)) (void)st->run();
}

bool StoreBatch::add_search_history_if_absent(std::string_view query, int64_t at) {
  if (!m_flags.search_history_enabled) return false;
  std::string_view trimmed = trim_unicode(query);
  if (trimmed.empty()) return false;
  auto st = m_db.prepare("INSERT OR IGNORE INTO search_history VALUES (?1, ?2)");
  if (!st || !st->bind_all(trimmed, at) || !st->run()) return false;
  return m_db.changes() > 0;
}

void StoreBatch::remove_search_history(std::string_view query) {
  auto st = m_db.prepare("DELETE FROM search_history WHERE query=?1");
  if (st && st->bind(1, query)) (void)st->run();
}

void StoreBatch::clear_search_history() {
  if (auto st = m_db.prepare("DELETE FROM search_history")) (void)st->run();
}

Result<std::vector<std::string>> Store::match_search_history(std::string_view prefix, int64_t limit) {
  return locked([&](StoreBatch& b) { return b.match_search_history(prefix, limit); });
}

void Store::add_search_history(std::string_view query) {
  RecordingFlags flags = read_flags();
  if (!flags.search_history_enabled) return;
  locked([&](StoreBatch& b) { b.add_search_history(query); }, flags);
}

bool Store::add_search_history_if_absent(std::string_view query, int64_t at) {
  RecordingFlags flags = read_flags();
  if (!flags.search_history_enabled) return false;
  return locked([&](StoreBatch& b) { return b.add_search_history_if_absent(query, at); }, flags);
}

void Store::remove_search_history(std::string_view query) {
  locked([&](StoreBatch& b) { b.remove_search_history(query); });
}

void Store::clear_search_history() {
  locked([](StoreBatch& b) { b.clear_search_history(); });
}

std::vector<std::string> match_search_history(std::string_view prefix, int64_t limit) {
  return list_or_report("match_search_history", store().match_search_history(prefix, limit));
}
void add_search_history(std::string_view query) { store().add_search_history(query); }
bool add_search_history_if_absent(std::string_view query, int64_t at) {
  return store().add_search_history_if_absent(query, at);
}
void remove_search_history(std::string_view query) { store().remove_search_history(query); }
void clear_search_history() { store().clear_search_history(); }

}  // namespace kelvarin
