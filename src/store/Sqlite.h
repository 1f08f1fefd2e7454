#pragma once
// A thin RAII layer over the SQLite C API: one connection, prepared statements cached per SQL text,
// typed binds and reads, batches and transactions. Errors keep SQLite's extended result code.
//
// Thread safety: none. A Connection and its statements are used by one thread at a time; the Store
// serialises every use behind its lock. Connections are opened without SQLite's own mutex.

#include "core/Result.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

namespace kelvarin::sqlite {

// The primary result code of an extended one (SQLITE_BUSY_SNAPSHOT -> SQLITE_BUSY).
inline int primary_code(int rc) { return rc & 0xff; }

// An Error for a failed SQLite call: "<what>: <SQLite's message> (code <extended code>)". A call that
// found no room (SQLITE_FULL, or an I/O error whose system error, `system_error`, says the disk is
// full) carries platform::kDiskFull between the two: "<what>: the disk is full: <message> (code ...)".
Error make_error(std::string_view what, int code, std::string_view message, int system_error = 0);

class Connection;

// One prepared statement in use. Binds are 1-based, reads 0-based. A statement taken from the
// connection's cache is reset, its bindings cleared and handed back when this object ends.
// A Statement must end before its Connection.
class Statement {
 public:
  Statement() = default;
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  Status bind(int index, int64_t value);
  Status bind(int index, int value) { return bind(index, static_cast<int64_t>(value)); }
  Status bind(int index, double value);
  Status bind(int index, std::string_view text);
  Status bind(int index, const char* text) { return bind(index, std::string_view(text)); }
  Status bind(int index, const std::string& text) { return bind(index, std::string_view(text)); }
  Status bind(int index, const std::optional<std::string>& text);  // NULL when absent
  Status bind_null(int index);
  Status bind_blob(int index, const void* data, size_t size);  // size 0 binds a zero-length blob

  // Binds every argument in order from ?1.
  template <typename... Args>
  Status bind_all(const Args&... args) {
    int i = 0;
    Status st;
    ((st.ok() ? (void)(st = bind(++i, args)) : void()), ...);
    return st;
  }

  // Advances: true when a row is ready, false at the end. A failure's code stays in last_code().
  Result<bool> step();
  // Steps until the end, ignoring rows.
  Status run();
  // Back to the start, bindings cleared, for another run.
  void reset();
  // Extended result code of the last step or bind.
  int last_code() const { return m_last_code; }

  int column_count() const;
  std::string column_name(int col) const;
  int column_type(int col) const;  // SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB, SQLITE_NULL

  // Typed reads of the current row. Each answers false, leaving `out` alone, when the column does
  // not hold that type: integers only from INTEGER, floats from REAL or INTEGER, texts only from
  // TEXT, optional texts from TEXT or NULL. A string_view is valid until the next step.
  bool read(int col, int64_t& out) const;
  bool read(int col, double& out) const;
  bool read(int col, std::string_view& out) const;
  bool read(int col, std::string& out) const;
  bool read(int col, std::optional<std::string>& out) const;

  // Reads columns 0, 1, ... into the arguments; false when any of them does not read.
  template <typename... Outs>
  bool read_row(Outs&... outs) const {
    int col = 0;
    return (read(col++, outs) && ...);
  }

  sqlite3_stmt* handle() const { return m_stmt; }
  explicit operator bool() const { return m_stmt != nullptr; }

 private:
  friend class Connection;
  Statement(Connection* owner, sqlite3_stmt* stmt, bool* in_use) : m_owner(owner), m_stmt(stmt), m_in_use(in_use) {}
  Status check_bind(int rc, int index);
  void release();

  Connection* m_owner = nullptr;
  sqlite3_stmt* m_stmt = nullptr;
  bool* m_in_use = nullptr;  // the cache entry's flag; nullptr for a statement of one use
  int m_last_code = 0;
};

struct OpenOptions {
  int busy_timeout_ms = 5000;
  bool read_only = false;  // opened for reading only, never created
};

class Connection {
 public:
  Connection() = default;
  Connection(Connection&& other) noexcept;
  Connection& operator=(Connection&& other) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection();

  // Opens (creating when missing) the database file at `path`, read and write, without URI file
  // names and without SQLite's own mutex; extended result codes on; the given busy time-out. The
  // path is made absolute first, so no file name is ever read as a URI or a special name.
  static Result<Connection> open(const std::filesystem::path& path, const OpenOptions& options = {});

  // Runs a batch of statements; rows they return are ignored.
  Status exec(std::string_view sql);

  // A statement from the cache of this connection, prepared on first use of its text. When the
  // cached statement is already in use (a nested use of the same text), a fresh one is prepared.
  Result<Statement> prepare(std::string_view sql);
  // A statement prepared for one use only (texts built at run time).
  Result<Statement> prepare_once(std::string_view sql);

  // Prepares (through the cache) the statement, binds the arguments from ?1 and runs it.
  template <typename... Args>
  Status run(std::string_view sql, const Args&... args);

  int64_t last_insert_rowid() const;
  int64_t changes() const;
  int last_code() const;
  std::string last_message() const;
  // An Error from the connection's last failure.
  Error error(std::string_view what) const;

  // Finalises every statement and closes. Safe to call twice.
  void close();

  sqlite3* handle() const { return m_db; }
  bool is_open() const { return m_db != nullptr; }
  // How many statements of this connection have failed so far for a lock another connection held
  // (SQLITE_BUSY), steps and exec() alike.
  uint64_t busy_failures() const { return m_busy_failures; }
  const std::filesystem::path& path() const { return m_path; }

 private:
  friend class Statement;
  struct CacheEntry {
    sqlite3_stmt* stmt = nullptr;
    bool in_use = false;
  };
  struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };

  sqlite3* m_db = nullptr;
  std::filesystem::path m_path;
  uint64_t m_busy_failures = 0;
  std::unordered_map<std::string, CacheEntry, TextHash, std::equal_to<>> m_cache;
};

// BEGIN ... COMMIT. Rolls back when it ends without commit().
class Transaction {
 public:
  // `begin` is "BEGIN" or "BEGIN IMMEDIATE".
  static Result<Transaction> begin(Connection& db, std::string_view begin = "BEGIN IMMEDIATE");
  Transaction(Transaction&& other) noexcept : m_db(other.m_db) { other.m_db = nullptr; }
  Transaction& operator=(Transaction&&) = delete;
  ~Transaction();
  Status commit();

 private:
  explicit Transaction(Connection* db) : m_db(db) {}
  Connection* m_db;
};

// SAVEPOINT ... RELEASE: a unit of work that is whole or absent, inside or outside a transaction.
// Rolls back to its start when it ends without release().
class Savepoint {
 public:
  static Result<Savepoint> begin(Connection& db);
  Savepoint(Savepoint&& other) noexcept : m_db(other.m_db) { other.m_db = nullptr; }
  Savepoint& operator=(Savepoint&&) = delete;
  ~Savepoint();
  Status release();

 private:
  explicit Savepoint(Connection* db) : m_db(db) {}
  Connection* m_db;
};

template <typename... Args>
Status Connection::run(std::string_view sql, const Args&... args) {
  KEL_TRY(Statement st, prepare(sql));
  KEL_TRY_STATUS(st.bind_all(args...));
  return st.run();
}

// The path as UTF-8, the form SQLite takes file names in on every system (on Windows
// path::string() would give the ANSI code page instead).
std::string path_utf8(const std::filesystem::path& path);

// `name` as a quoted SQL identifier: in double quotes, inner double quotes doubled.
std::string quote_identifier(std::string_view name);

}  // namespace kelvarin::sqlite
