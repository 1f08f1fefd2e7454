#include "store/Salvage.h"

#include "core/Text.h"
#include "platform/Platform.h"
#include "store/Schema.h"

#include <sqlite3.h>

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <ctime>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace kelvarin {

namespace fs = std::filesystem;
using sqlite::Connection;
using sqlite::Statement;

namespace {

constexpr int kMaxPasses = 64;
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

int64_t saturating_add(int64_t a, int64_t b) {  // b >= 0
  return a > kMax - b ? kMax : a + b;
}

int64_t saturating_times4(int64_t a) {  // a >= 1
  return a > kMax / 4 ? kMax : a * 4;
}

class Salvager {
 public:
  Salvager(const fs::path& path, const Clock& clock, const SalvageHooks& hooks)
      : m_path(path), m_rebuild_path(path), m_clock(clock), m_hooks(hooks) {
    m_rebuild_path.replace_extension("db.rebuild");
  }

  // Takes the open damaged connection; returns the connection the program goes on with.
  Result<Connection> run(Connection damaged);

 private:
  void report(std::string_view line) const { m_hooks.report(line); }
  std::error_code rename(const fs::path& from, const fs::path& to) const {
    if (m_hooks.rename) return m_hooks.rename(from, to);
    std::error_code ec;
    fs::rename(from, to, ec);
    return ec;
  }
  void remove_rebuild() const {
    std::error_code ec;
    fs::remove(m_rebuild_path, ec);
    for (const char* suffix : {"-journal", "-wal", "-shm"}) fs::remove(with_suffix(m_rebuild_path, suffix), ec);
  }
  static fs::path with_suffix(const fs::path& p, std::string_view suffix) {
    fs::path out = p;
    out += std::string(suffix);
    return out;
  }
  Result<Connection> reopen(const fs::path& p) const {
    auto c = Connection::open(p, sqlite::OpenOptions{m_hooks.busy_timeout_ms});
    if (!c) return std::move(c).error().context("open db");
    return c;
  }

  // Copies every readable row of the rebuilt tables into the rebuild file, counting the rows saved
  // of each; false when it gave up.
  bool copy_into_rebuild(Connection& damaged, Connection& rebuild);
  int64_t copy_table(Connection& damaged, Connection& rebuild, const std::string& table);
  void copy_sequences(Connection& damaged, Connection& rebuild, const std::vector<std::string>& tables);
  Result<Connection> put_in_place();
  // "subscriptions 5000, history 2744, ...": every table of the rebuild with its saved rows.
  std::string saved_rows_text() const {
    std::string out;
    for (const auto& [table, rows] : m_saved) out += fmt::format("{}{} {}", out.empty() ? "" : ", ", table, rows);
    return out;
  }

  fs::path m_path;
  fs::path m_rebuild_path;
  const Clock& m_clock;
  const SalvageHooks& m_hooks;
  std::vector<std::pair<std::string, int64_t>> m_saved;  // rows saved per table, in the schema's order
};

std::vector<std::string> column_names(Statement& st) {
  std::vector<std::string> names;
  int n = st.column_count();
  names.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) names.push_back(st.column_name(i));
  return names;
}

// Binds column `col` of the read row to parameter `param`, keeping its type. A value that cannot be
// read binds NULL.
void bind_same(const Statement& from, int col, Statement& to, int param) {
  sqlite3_stmt* s = from.handle();
  switch (sqlite3_column_type(s, col)) {
    case SQLITE_INTEGER: (void)to.bind(param, static_cast<int64_t>(sqlite3_column_int64(s, col))); return;
    case SQLITE_FLOAT: (void)to.bind(param, sqlite3_column_double(s, col)); return;
    case SQLITE_TEXT: {
      const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, col));
      if (!p) break;
      (void)to.bind(param, std::string_view(p, static_cast<size_t>(sqlite3_column_bytes(s, col))));
      return;
    }
    case SQLITE_BLOB: {
      const void* p = sqlite3_column_blob(s, col);
      auto n = static_cast<size_t>(sqlite3_column_bytes(s, col));
      if (!p && n != 0) break;
      (void)to.bind_blob(param, p, n);
      return;
    }
    default: break;
  }
  (void)to.bind_null(param);
}

int64_t Salvager::copy_table(Connection& damaged, Connection& rebuild, const std::string& table) {
  const std::string quoted = sqlite::quote_identifier(table);
  const std::string probe_sql = fmt::format("SELECT * FROM {} LIMIT 0", quoted);
  std::vector<std::string> damaged_columns;
  {
    auto probe = damaged.prepare_once(probe_sql);
    if (!probe) return 0;  // the damaged file lacks the table, or its schema cannot be read
    damaged_columns = column_names(*probe);
  }
  std::vector<std::string> rebuilt_columns;
  {
    auto probe = rebuild.prepare_once(probe_sql);
    if (!probe) return 0;
    rebuilt_columns = column_names(*probe);
  }

  // Only the columns both tables have: a column that the current tables lack (or one they gained)
  // must not make every row of the table fail.
  std::vector<int> source;  // column of the row read, 1-based after the row id
  std::string names;
  std::string marks;
  for (size_t i = 0; i < damaged_columns.size(); ++i) {
    bool shared = false;
    // SQLite compares identifiers without ASCII case.
    for (const auto& c : rebuilt_columns) shared = shared || ascii_iequals(c, damaged_columns[i]);
    if (!shared) continue;
    if (!source.empty()) {
      names += ',';
      marks += ',';
    }
    names += sqlite::quote_identifier(damaged_columns[i]);
    marks += '?';
    source.push_back(static_cast<int>(i) + 1);
  }
  if (source.empty()) return 0;

  const std::string insert_sql = fmt::format("INSERT OR IGNORE INTO {}({}) VALUES ({})", quoted, names, marks);
  const std::string read_sql =
      fmt::format("SELECT rowid, * FROM {} NOT INDEXED WHERE rowid > ?1 ORDER BY rowid", quoted);
  auto insert = rebuild.prepare_once(insert_sql);

  int64_t saved = 0;
  int64_t last = kMin;
  int64_t step = 1;
  for (int pass = 0; pass < kMaxPasses; ++pass) {
    auto read = damaged.prepare_once(read_sql);
    if (!read || !read->bind(1, last)) return saved;
    bool progress = false;
    for (;;) {
      auto row = read->step();
      if (!row) break;          // a damaged stretch: resume beyond it in the next pass
      if (!*row) return saved;  // no further row: the table is done
      int64_t rowid = 0;
      if (!read->read(0, rowid)) continue;
      last = rowid;
      if (insert) {
        for (size_t i = 0; i < source.size(); ++i) bind_same(*read, source[i], *insert, static_cast<int>(i) + 1);
        // A row that cannot be written is lost alone.
        if (insert->run() && rebuild.changes() > 0) ++saved;
        insert->reset();
      }
      progress = true;
    }
    step = progress ? 1 : saturating_times4(step);
    last = saturating_add(last, step);
  }
  return saved;
}

// AUTOINCREMENT numbers must not be handed out again after a rebuild, so the counters come along
// (a deleted playlist's or profile's id above the largest surviving one would otherwise return).
void Salvager::copy_sequences(Connection& damaged, Connection& rebuild, const std::vector<std::string>& tables) {
  auto read = damaged.prepare_once("SELECT name, seq FROM sqlite_sequence");
  if (!read) return;
  auto add = rebuild.prepare_once(
      "INSERT INTO sqlite_sequence(name, seq) SELECT ?1, ?2 WHERE NOT EXISTS "
      "(SELECT 1 FROM sqlite_sequence WHERE name=?1)");
  auto raise = rebuild.prepare_once("UPDATE sqlite_sequence SET seq=MAX(seq, ?2) WHERE name=?1");
  if (!add || !raise) return;
  for (;;) {
    auto row = read->step();
    if (!row || !*row) return;
    std::string name;
    int64_t seq = 0;
    if (!read->read_row(name, seq)) continue;
    bool known = false;
    for (const auto& t : tables) known = known || ascii_iequals(t, name);
    if (!known) continue;
    for (Statement* st : {&*add, &*raise}) {
      if (st->bind_all(name, seq)) (void)st->run();
      st->reset();
    }
  }
}

bool Salvager::copy_into_rebuild(Connection& damaged, Connection& rebuild) {
  if (!rebuild.exec(kSchema)) return false;
  std::vector<std::string> tables;
  {
    auto list = rebuild.prepare_once("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%'");
    if (!list) return false;
    for (;;) {
      auto row = list->step();
      if (!row || !*row) break;
      std::string name;
      if (list->read(0, name)) tables.push_back(std::move(name));
    }
  }
  if (!rebuild.exec("BEGIN")) return false;
  for (const auto& table : tables) m_saved.emplace_back(table, copy_table(damaged, rebuild, table));
  copy_sequences(damaged, rebuild, tables);
  if (!rebuild.exec("COMMIT")) {
    (void)rebuild.exec("ROLLBACK");
    return false;
  }
  return true;
}

Result<Connection> Salvager::put_in_place() {
  const fs::path damaged_path = damaged_copy_path(m_path, m_clock.wall_now());
  if (auto ec = rename(m_path, damaged_path)) {
    // The damaged file is held open elsewhere: go on with it; the next start checks it again.
    remove_rebuild();
    report(fmt::format("kelvarin: could not set the damaged database aside ({}); going on with it", ec.message()));
    return reopen(m_path);
  }
  std::vector<const char*> moved;
  for (const char* suffix : {"-wal", "-shm"}) {
    if (!rename(with_suffix(m_path, suffix), with_suffix(damaged_path, suffix))) moved.push_back(suffix);
  }
  const std::string saved = saved_rows_text();
  if (auto ec = rename(m_rebuild_path, m_path)) {
    // Opening the database path now would create an empty database while the rescued rows sit in
    // the rebuild file. Put the damaged database back instead, or else use the rebuild file itself.
    if (!rename(damaged_path, m_path)) {
      for (const char* suffix : moved) (void)rename(with_suffix(damaged_path, suffix), with_suffix(m_path, suffix));
      remove_rebuild();
      report(fmt::format("kelvarin: could not put the rebuilt database in place ({}); going on with the damaged one",
                         ec.message()));
      return reopen(m_path);
    }
    report(fmt::format("kelvarin: could not put the rebuilt database in place ({}); going on with {}", ec.message(),
                       sqlite::path_utf8(m_rebuild_path)));
    report(fmt::format("kelvarin: the damaged database was kept as {}; rows saved: {}", sqlite::path_utf8(damaged_path),
                       saved));
    return reopen(m_rebuild_path);
  }
  report(fmt::format("kelvarin: the damaged database was kept as {}; rows saved: {}", sqlite::path_utf8(damaged_path),
                     saved));
  return reopen(m_path);
}

// A second, read-only connection to the damaged file that reads its schema leniently: SQLite refuses
// the schema of a file shorter than its header says (one cut short) unless the schema is writable,
// and on a read-only connection that changes nothing but how much it is willing to read.
std::optional<Connection> lenient_reader(const fs::path& path, int busy_timeout_ms) {
  auto reader = Connection::open(path, sqlite::OpenOptions{busy_timeout_ms, true});
  if (!reader || !reader->exec("PRAGMA writable_schema=ON")) return std::nullopt;
  return std::move(reader).value();
}

Result<Connection> Salvager::run(Connection damaged) {
  remove_rebuild();
  auto rebuild = Connection::open(m_rebuild_path, sqlite::OpenOptions{m_hooks.busy_timeout_ms});
  std::optional<Connection> reader = lenient_reader(damaged.path(), m_hooks.busy_timeout_ms);
  bool made = rebuild.ok() && copy_into_rebuild(reader ? *reader : damaged, *rebuild);
  if (reader) reader->close();
  if (!made) {
    if (rebuild) rebuild->close();
    remove_rebuild();
    report("kelvarin: the rebuilt database could not be made; going on with the damaged one");
    return damaged;
  }
  rebuild->close();
  damaged.close();
  return put_in_place();
}

}  // namespace

CheckOutcome check_database(Connection& db) {
  auto classify = [&](int code) {
    switch (sqlite::primary_code(code)) {
      case SQLITE_FULL: return CheckOutcome::DiskFull;
      case SQLITE_IOERR: {
        // Making room for the shared-memory index or the log on a full disk fails as an I/O error.
        if (platform::is_out_of_space(sqlite3_system_errno(db.handle()))) return CheckOutcome::DiskFull;
        return CheckOutcome::Damaged;
      }
      case SQLITE_CORRUPT:
      case SQLITE_NOTADB: return CheckOutcome::Damaged;
      case SQLITE_READONLY:
      case SQLITE_CANTOPEN:  // the write-ahead log's files cannot be made beside it
      case SQLITE_PERM: return CheckOutcome::ReadOnly;
      default:
        // BUSY and LOCKED mean another connection holds the file: rebuilding it now would lose
        // that connection's later writes. Other failures say nothing about the file's pages.
        return CheckOutcome::NotChecked;
    }
  };
  auto st = db.prepare_once("PRAGMA quick_check(1)");
  if (!st) return classify(db.last_code());
  auto row = st->step();
  if (!row) return classify(st->last_code());
  if (!*row) return CheckOutcome::Damaged;
  std::string_view text;
  if (!st->read(0, text)) return CheckOutcome::Damaged;
  return text == "ok" ? CheckOutcome::Passed : CheckOutcome::Damaged;
}

namespace {

using TableColumns = std::vector<std::pair<std::string, std::vector<std::string>>>;

// The columns of every table as the schema creates them, read once from an empty database in memory.
const TableColumns& program_columns() {
  static const TableColumns* columns = [] {
    auto* out = new TableColumns();
    sqlite3* memory = nullptr;
    if (sqlite3_open_v2(":memory:", &memory, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK &&
        sqlite3_exec(memory, std::string(kSchema).c_str(), nullptr, nullptr, nullptr) == SQLITE_OK) {
      for (std::string_view table : kTables) {
        std::vector<std::string> names;
        sqlite3_stmt* st = nullptr;
        const std::string sql = fmt::format("PRAGMA table_info({})", sqlite::quote_identifier(table));
        if (sqlite3_prepare_v2(memory, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
          while (sqlite3_step(st) == SQLITE_ROW)
            names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
        }
        sqlite3_finalize(st);
        out->emplace_back(std::string(table), std::move(names));
      }
    }
    sqlite3_close(memory);
    return out;
  }();
  return *columns;
}

bool same_columns(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  if (a.size() != b.size()) return false;
  for (const auto& name : a) {
    bool found = false;
    for (const auto& other : b) found = found || ascii_iequals(name, other);
    if (!found) return false;
  }
  return true;
}

std::string joined(const std::vector<std::string>& names) {
  std::string out;
  for (const auto& n : names) out += (out.empty() ? "" : ", ") + n;
  return out;
}

}  // namespace

std::optional<std::string> mismatched_table(Connection& db) {
  for (const auto& [table, expected] : program_columns()) {
    auto there = db.prepare_once("SELECT 1 FROM sqlite_master WHERE type='table' AND name=?1 COLLATE NOCASE");
    if (!there || !there->bind(1, std::string_view(table))) return std::nullopt;
    auto row = there->step();
    if (!row || !*row) continue;  // not there: the schema adds it
    auto info = db.prepare_once(fmt::format("PRAGMA table_info({})", sqlite::quote_identifier(table)));
    if (!info) return std::nullopt;
    std::vector<std::string> found;
    for (;;) {
      auto r = info->step();
      if (!r) return std::nullopt;
      if (!*r) break;
      std::string name;
      if (info->read(1, name)) found.push_back(std::move(name));
    }
    if (!same_columns(found, expected)) return fmt::format("{} ({})", table, joined(found));
  }
  return std::nullopt;
}

fs::path damaged_copy_path(const fs::path& db_path, std::chrono::system_clock::time_point when) {
  std::time_t t = std::chrono::system_clock::to_time_t(when);
  const std::tm local = fmt::localtime(t);
  fs::path out = db_path;
  out.replace_extension(fmt::format("db.damaged-{:%Y%m%d-%H%M%S}", local));
  return out;
}

namespace {

std::error_code rename_with(const SalvageHooks& hooks, const fs::path& from, const fs::path& to) {
  if (hooks.rename) return hooks.rename(from, to);
  std::error_code ec;
  fs::rename(from, to, ec);
  return ec;
}

// The file to open for `path`. A session whose salvage could neither put the rebuilt database in
// place nor put the damaged one back ran on the rebuild file, and no database is left at `path`:
// opening `path` would start an empty library while the rescued rows sit beside it. So the rebuild
// file takes the database's name first (a damaged one too: the check that follows rebuilds it).
// When it is in use elsewhere, or cannot be renamed, this session runs on it where it is.
fs::path database_to_open(const fs::path& path, const SalvageHooks& hooks) {
  std::error_code ec;
  if (fs::exists(path, ec) || ec) return path;
  fs::path rebuild = path;
  rebuild.replace_extension("db.rebuild");
  if (!fs::is_regular_file(rebuild, ec)) return path;
  CheckOutcome outcome = CheckOutcome::NotChecked;
  {
    auto c = Connection::open(rebuild, sqlite::OpenOptions{hooks.busy_timeout_ms});
    if (!c) return path;
    outcome = check_database(*c);
  }  // closing it folds its write-ahead log into the file
  const std::string name = sqlite::path_utf8(rebuild);
  if (outcome == CheckOutcome::NotChecked) {
    hooks.report(fmt::format("kelvarin: no database but {}, which is in use elsewhere; going on with it", name));
    return rebuild;
  }
  if (auto failed = rename_with(hooks, rebuild, path)) {
    hooks.report(fmt::format("kelvarin: could not put {} in place ({}); going on with it", name, failed.message()));
    return rebuild;
  }
  for (const char* suffix : {"-wal", "-shm"}) {
    fs::path from = rebuild, to = path;
    from += suffix;
    to += suffix;
    if (fs::exists(from, ec)) (void)rename_with(hooks, from, to);
  }
  hooks.report(fmt::format("kelvarin: no database but {}; put it in place", name));
  return path;
}

Error disk_full(const fs::path& path) {
  return Error("open db", Error(fmt::format("{} cannot be opened: the disk is full; free some space and start "
                                            "again (the library is kept as it is)",
                                            sqlite::path_utf8(path))));
}

}  // namespace

Result<Connection> open_checked_database(const fs::path& path, const Clock& clock, const SalvageHooks& hooks) {
  auto db = Connection::open(database_to_open(path, hooks), sqlite::OpenOptions{hooks.busy_timeout_ms});
  if (!db) return std::move(db).error().context("open db");
  switch (check_database(*db)) {
    case CheckOutcome::Passed:
      if (auto table = mismatched_table(*db)) {
        hooks.report(fmt::format("kelvarin: the database's table {} is not the program's, rebuilding it", *table));
        Salvager salvager(db->path(), clock, hooks);
        return salvager.run(std::move(db).value());
      }
      return db;
    case CheckOutcome::NotChecked:
      hooks.report("kelvarin: the database is in use elsewhere or could not be checked; going on without the check");
      return db;
    case CheckOutcome::ReadOnly:
      return Error("open db", Error(fmt::format("{} cannot be written: the data folder or the file is read-only",
                                                sqlite::path_utf8(db->path()))));
    case CheckOutcome::DiskFull: return disk_full(db->path());
    case CheckOutcome::Damaged: break;
  }
  return rebuild_damaged_database(std::move(db).value(), clock, hooks);
}

Result<Connection> rebuild_damaged_database(Connection damaged, const Clock& clock, const SalvageHooks& hooks) {
  hooks.report("kelvarin: the database failed its check, rebuilding it");
  Salvager salvager(damaged.path(), clock, hooks);
  return salvager.run(std::move(damaged));
}

}  // namespace kelvarin
