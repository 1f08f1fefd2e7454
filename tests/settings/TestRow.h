#pragma once
// The key/value row "settings" of a real Store in a test folder, with hooks to make its writes fail
// or to look around just before one, and a second connection that can store any raw value.

#include "core/Clock.h"
#include "store/StoreSettingsRow.h"
#include "store/Store.h"

#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace kelvarin::test {

class TestRow final : public SettingsRowStore {
 public:
  explicit TestRow(const std::filesystem::path& db) : m_path(db) {
    auto opened = Store::open(db, m_clock);
    if (!opened.ok()) throw std::runtime_error(opened.error().to_string());
    m_store = std::move(opened).value();
    m_row = std::make_unique<StoreSettingsRow>(*m_store);
  }

  std::optional<std::string> read_settings_row() override {
    ++reads;
    return m_row->read_settings_row();
  }

  Status write_settings_row(std::string_view text) override {
    if (before_write) before_write();
    if (fail_writes) return Error("database is locked");
    return m_row->write_settings_row(text);
  }

  // Stores a raw SQL value expression (a quoted text, a blob...) through a second connection.
  void put_raw(const std::string& sql_value) {
    sqlite3* db = nullptr;
    sqlite3_open(m_path.c_str(), &db);
    sqlite3_busy_timeout(db, 5000);
    std::string sql = "INSERT OR REPLACE INTO kv(key, value) VALUES ('settings', " + sql_value + ")";
    int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
    if (rc != SQLITE_OK) throw std::runtime_error("put_raw: " + sql);
  }

  std::string row() { return m_row->read_settings_row().value_or("<none>"); }
  Store& store() { return *m_store; }

  bool fail_writes = false;
  std::function<void()> before_write;
  int reads = 0;

 private:
  std::filesystem::path m_path;
  ManualClock m_clock;
  std::unique_ptr<Store> m_store;
  std::unique_ptr<StoreSettingsRow> m_row;
};

// A SQL string literal.
inline std::string sql_quote(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') out += '\'';
    out += c;
  }
  return out + "'";
}

}  // namespace kelvarin::test
