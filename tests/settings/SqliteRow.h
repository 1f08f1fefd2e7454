/*
 * Keeps the settings text in one row of a kv table, over a single SQLite connection guarded by a
 * mutex. A write first runs the before_write hook, then takes the lock, then either fails on
 * request or upserts the row. Raw values go in through put_raw and come back through the same read
 * path as written ones.
 */
#pragma once
// The key/value row "settings" in a real SQLite file, for tests of loading and saving.

#include "settings/SettingsJson.h"

#include <sqlite3.h>

#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <string>

namespace kelvarin::test {

class SqliteRow final : public SettingsRowStore {
 public:
  explicit SqliteRow(const std::filesystem::path& db) {
    if (sqlite3_open(db.c_str(), &m_db) != SQLITE_OK) throw std::runtime_error("open test db");
    exec("CREATE TABLE IF NOT EXISTS kv (key TEXT PRIMARY KEY, value TEXT NOT NULL)");
  }
  ~SqliteRow() override { sqlite3_close(m_db); }

  std::optional<std::string> read_settings_row() override {
    std::lock_guard lock(m_mutex);
    ++reads;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(m_db, "SELECT value FROM kv WHERE key=?1", -1, &st, nullptr) != SQLITE_OK) return {};
    sqlite3_bind_text(st, 1, "settings", -1, SQLITE_STATIC);
    std::optional<std::string> out;
    // The type is checked before sqlite3_column_text, which would convert a blob to text. A blob
    // therefore reads as no row.
    if (sqlite3_step(st) == SQLITE_ROW && sqlite3_column_type(st, 0) == SQLITE_TEXT) {
      out.emplace(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                  static_cast<size_t>(sqlite3_column_bytes(st, 0)));
    }
    sqlite3_finalize(st);
    return out;
  }

  Status write_settings_row(std::string_view text) override {
    // The hook runs before the lock is taken because the mutex is not recursive, and a hook that
    // calls row() would otherwise block itself.
    if (before_write) before_write();
    std::lock_guard lock(m_mutex);
    if (fail_writes) return Error("database is locked");
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(m_db,
                       "INSERT INTO kv(key, value) VALUES (?1, ?2) ON CONFLICT(key) DO UPDATE SET value=excluded.value",
                       -1, &st, nullptr);
    sqlite3_bind_text(st, 1, "settings", -1, SQLITE_STATIC);
    // The length is passed because a string_view need not end in a null byte.
    sqlite3_bind_text(st, 2, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    int rc = sqlite3_step(st);
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) return Error(sqlite3_errstr(rc));
    return {};
  }

  // Stores a raw value, e.g. a JSON string literal or a blob, bypassing the writer.
  void put_raw(const std::string& sql_value_expr) {
    exec("INSERT OR REPLACE INTO kv(key, value) VALUES ('settings', " + sql_value_expr + ")");
  }

  // This read counts in reads as well, so compare against a count taken beforehand.
  std::string row() { return read_settings_row().value_or("<none>"); }

  bool fail_writes = false;
  std::function<void()> before_write;
  int reads = 0;

 private:
  void exec(const std::string& sql) {
    std::lock_guard lock(m_mutex);
    if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
      throw std::runtime_error(sqlite3_errmsg(m_db));
    }
  }

  sqlite3* m_db = nullptr;
  std::mutex m_mutex;
};

// A SQL string literal.
inline std::string sql_quote(std::string_view text) {
  // Doubles each single quote, so it's becomes 'it''s'.
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') out += '\'';
    out += c;
  }
  return out + "'";
}

}  // namespace kelvarin::test
