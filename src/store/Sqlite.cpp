/*
 * Turns SQLite's C calls into owning objects whose failures come back as Result or Status values.
 * A connection keeps compiled statements by their SQL text and lends each to one Statement at a
 * time, which resets it and hands it back through a shared in-use flag. Transactions and
 * savepoints undo their work unless their commit or release succeeded. The usual order is open,
 * prepare, bind, step, read. Connections are opened without SQLite's own mutex, so two threads
 * must not use one at the same time.
 */
#include "store/Sqlite.h"

#include "platform/Platform.h"

#include <sqlite3.h>

#include <fmt/format.h>

#include <utility>

namespace kelvarin::sqlite {

// Builds a chain from the outside in: `what`, then the disk-full text where it applies, then
// SQLite's message with its full code. SQLITE_FULL (13) always counts as a full disk; an I/O error
// such as SQLITE_IOERR_WRITE (778, primary code 10) does so only when the system error agrees.
Error make_error(std::string_view what, int code, std::string_view message, int system_error) {
  Error cause(fmt::format("{} (code {})", message, code));
  const int primary = primary_code(code);
  if (primary == SQLITE_FULL || (primary == SQLITE_IOERR && platform::is_out_of_space(system_error)))
    cause = Error(std::string(platform::kDiskFull), std::move(cause));
  return Error(std::string(what), std::move(cause));
}

// ---------------------------------------------------------------------------------------------
// Statement

Statement::Statement(Statement&& other) noexcept
    : m_owner(std::exchange(other.m_owner, nullptr)),
      m_stmt(std::exchange(other.m_stmt, nullptr)),
      m_in_use(std::exchange(other.m_in_use, nullptr)),
      m_last_code(other.m_last_code) {}

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    // The statement held so far goes first; otherwise it would leak, or its cache entry would stay
    // marked in use.
    release();
    m_owner = std::exchange(other.m_owner, nullptr);
    m_stmt = std::exchange(other.m_stmt, nullptr);
    m_in_use = std::exchange(other.m_in_use, nullptr);
    m_last_code = other.m_last_code;
  }
  return *this;
}

Statement::~Statement() { release(); }

// A set m_in_use marks a statement borrowed from the cache, a null one a statement owned outright.
// Clearing the members makes a second call harmless.
void Statement::release() {
  if (!m_stmt) return;
  if (m_in_use) {
    // Close() finalises cached statements itself; after it there is nothing to hand back.
    if (m_owner && m_owner->is_open()) {
      // The reset ends a half-read query and the locks it holds. It keeps bound values, so these
      // are cleared separately, or the next borrower would inherit them.
      sqlite3_reset(m_stmt);
      sqlite3_clear_bindings(m_stmt);
      *m_in_use = false;
    }
  } else {
    sqlite3_finalize(m_stmt);
  }
  m_stmt = nullptr;
  m_owner = nullptr;
  m_in_use = nullptr;
}

// Takes the connection from the statement itself, so it needs no m_owner. Parameter indexes start
// at 1.
Status Statement::check_bind(int rc, int index) {
  m_last_code = rc;
  if (rc == SQLITE_OK) return {};
  sqlite3* db = sqlite3_db_handle(m_stmt);
  return make_error(fmt::format("bind ?{}", index), sqlite3_extended_errcode(db), sqlite3_errmsg(db),
                    sqlite3_system_errno(db));
}

Status Statement::bind(int index, int64_t value) { return check_bind(sqlite3_bind_int64(m_stmt, index, value), index); }

Status Statement::bind(int index, double value) { return check_bind(sqlite3_bind_double(m_stmt, index, value), index); }

Status Statement::bind(int index, std::string_view text) {
  // A zero-length text must stay a text, not NULL, so it never passes a null pointer.
  const char* p = text.data() ? text.data() : "";
  // SQLITE_TRANSIENT makes SQLite copy the text, so the caller's buffer may go once this returns.
  return check_bind(sqlite3_bind_text64(m_stmt, index, p, text.size(), SQLITE_TRANSIENT, SQLITE_UTF8), index);
}

Status Statement::bind(int index, const std::optional<std::string>& text) {
  if (!text) return bind_null(index);
  return bind(index, std::string_view(*text));
}

Status Statement::bind_null(int index) { return check_bind(sqlite3_bind_null(m_stmt, index), index); }

Status Statement::bind_blob(int index, const void* data, size_t size) {
  // Binding a null pointer would store NULL; a zero-length zeroblob stays a blob.
  if (size == 0) return check_bind(sqlite3_bind_zeroblob(m_stmt, index, 0), index);
  return check_bind(sqlite3_bind_blob64(m_stmt, index, data, size, SQLITE_TRANSIENT), index);
}

// True means a row is ready to read, false that the statement has finished.
Result<bool> Statement::step() {
  int rc = sqlite3_step(m_stmt);
  if (rc == SQLITE_ROW) {
    m_last_code = rc;
    return true;
  }
  if (rc == SQLITE_DONE) {
    m_last_code = rc;
    return false;
  }
  sqlite3* db = sqlite3_db_handle(m_stmt);
  m_last_code = sqlite3_extended_errcode(db);
  // Compares the primary code, so variants such as SQLITE_BUSY_SNAPSHOT (517, primary 5) count
  // too.
  if (m_owner && primary_code(m_last_code) == SQLITE_BUSY) ++m_owner->m_busy_failures;
  return make_error("step", m_last_code, sqlite3_errmsg(db), sqlite3_system_errno(db));
}

// Steps to the end and discards the rows, since a statement that returns rows is complete only
// once it reports done.
Status Statement::run() {
  for (;;) {
    KEL_TRY(bool row, step());
    if (!row) return {};
  }
}

// Readies the statement for another round while keeping it borrowed. Bindings are cleared as well,
// so a parameter not bound again is NULL.
void Statement::reset() {
  sqlite3_reset(m_stmt);
  sqlite3_clear_bindings(m_stmt);
}

int Statement::column_count() const { return sqlite3_column_count(m_stmt); }

std::string Statement::column_name(int col) const {
  const char* name = sqlite3_column_name(m_stmt, col);
  return name ? std::string(name) : std::string();
}

int Statement::column_type(int col) const { return sqlite3_column_type(m_stmt, col); }

// Checks the stored type first, because SQLite would convert text such as "abc" to 0. On false,
// `out` is left as it was.
bool Statement::read(int col, int64_t& out) const {
  if (sqlite3_column_type(m_stmt, col) != SQLITE_INTEGER) return false;
  out = sqlite3_column_int64(m_stmt, col);
  return true;
}

bool Statement::read(int col, double& out) const {
  int type = sqlite3_column_type(m_stmt, col);
  // Whole numbers are accepted too: a stored 3 reads as 3.0.
  if (type != SQLITE_FLOAT && type != SQLITE_INTEGER) return false;
  out = sqlite3_column_double(m_stmt, col);
  return true;
}

// The view points into SQLite's memory and lasts only until the next step, reset or release; the
// std::string overload copies it.
bool Statement::read(int col, std::string_view& out) const {
  if (sqlite3_column_type(m_stmt, col) != SQLITE_TEXT) return false;
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, col));
  if (!p) return false;  // out of memory while converting
  // The byte count is asked for after the text, since fetching the text may convert it and change
  // its length.
  out = std::string_view(p, static_cast<size_t>(sqlite3_column_bytes(m_stmt, col)));
  return true;
}

bool Statement::read(int col, std::string& out) const {
  std::string_view v;
  if (!read(col, v)) return false;
  out.assign(v);
  return true;
}

// NULL is a successful read that empties `out`; false is left for a value of another type.
bool Statement::read(int col, std::optional<std::string>& out) const {
  if (sqlite3_column_type(m_stmt, col) == SQLITE_NULL) {
    out.reset();
    return true;
  }
  std::string_view v;
  if (!read(col, v)) return false;
  out.emplace(v);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Connection

Connection::Connection(Connection&& other) noexcept
    : m_db(std::exchange(other.m_db, nullptr)),
      m_path(std::move(other.m_path)),
      m_busy_failures(other.m_busy_failures),
      m_cache(std::move(other.m_cache)) {
  // A moved-from map need not be empty, and the source must keep no entries for statements it has
  // given away.
  other.m_cache.clear();
}

Connection& Connection::operator=(Connection&& other) noexcept {
  if (this != &other) {
    close();
    m_db = std::exchange(other.m_db, nullptr);
    m_path = std::move(other.m_path);
    m_busy_failures = other.m_busy_failures;
    m_cache = std::move(other.m_cache);
    other.m_cache.clear();
  }
  return *this;
}

Connection::~Connection() { close(); }

// Stores the absolute path, so a later change of working directory does not alter what it names.
// Without read_only, a missing file is created.
Result<Connection> Connection::open(const std::filesystem::path& path, const OpenOptions& options) {
  std::error_code ec;
  std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  if (ec) absolute = path;
  Connection c;
  c.m_path = absolute;
  const std::string name = path_utf8(absolute);
  const int mode = options.read_only ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
  int rc = sqlite3_open_v2(name.c_str(), &c.m_db, mode | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    // SQLite usually hands out a handle even when opening fails; its message is read here and the
    // destructor of `c` closes it. Without a handle only the code can be described.
    int code = c.m_db ? sqlite3_extended_errcode(c.m_db) : rc;
    std::string message = c.m_db ? sqlite3_errmsg(c.m_db) : sqlite3_errstr(rc);
    return make_error(fmt::format("open {}", name), code, message);
  }
  sqlite3_extended_result_codes(c.m_db, 1);
  sqlite3_busy_timeout(c.m_db, options.busy_timeout_ms);
  return c;
}

void Connection::close() {
  if (!m_db) return;
  for (auto& [sql, entry] : m_cache) sqlite3_finalize(entry.stmt);
  // This destroys the in-use flags that borrowed statements point to, which is why
  // Statement::release() asks is_open() before touching its flag.
  m_cache.clear();
  // Statements still held by callers are finalised here too, so the close always succeeds.
  sqlite3_close_v2(m_db);
  m_db = nullptr;
}

// Runs several statements in order and stops at the first failure; outside a transaction, the
// earlier ones stay applied.
Status Connection::exec(std::string_view sql) {
  // sqlite3_exec needs a terminating zero, which a string_view does not promise.
  std::string text(sql);
  char* message = nullptr;
  int rc = sqlite3_exec(m_db, text.c_str(), nullptr, nullptr, &message);
  if (rc == SQLITE_OK) return {};
  if (primary_code(rc) == SQLITE_BUSY) ++m_busy_failures;
  std::string msg = message ? message : sqlite3_errmsg(m_db);
  sqlite3_free(message);
  return make_error("run statements", sqlite3_extended_errcode(m_db), msg, sqlite3_system_errno(m_db));
}

// Reuses the cached statement when it is free. When the same SQL is already being stepped, as in a
// nested loop, the inner caller gets a one-off statement, so the outer one keeps its place.
Result<Statement> Connection::prepare(std::string_view sql) {
  auto it = m_cache.find(sql);
  if (it != m_cache.end() && !it->second.in_use) {
    it->second.in_use = true;
    return Statement(this, it->second.stmt, &it->second.in_use);
  }
  if (it != m_cache.end()) return prepare_once(sql);
  sqlite3_stmt* stmt = nullptr;
  int rc =
      sqlite3_prepare_v3(m_db, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
  if (rc != SQLITE_OK) {
    return make_error("prepare", sqlite3_extended_errcode(m_db), sqlite3_errmsg(m_db), sqlite3_system_errno(m_db));
  }
  // Empty text or a lone comment compiles without error but yields no statement.
  if (!stmt) return Error("prepare: no statement in the text");
  auto [slot, inserted] = m_cache.emplace(std::string(sql), CacheEntry{stmt, true});
  (void)inserted;
  // The Statement keeps a pointer into the map's entry, so entries must stay in place while others
  // are added.
  return Statement(this, stmt, &slot->second.in_use);
}

Result<Statement> Connection::prepare_once(std::string_view sql) {
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(m_db, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
  if (rc != SQLITE_OK) {
    return make_error("prepare", sqlite3_extended_errcode(m_db), sqlite3_errmsg(m_db), sqlite3_system_errno(m_db));
  }
  if (!stmt) return Error("prepare: no statement in the text");
  // The null flag makes release() finalize this statement instead of handing it back.
  return Statement(this, stmt, nullptr);
}

int64_t Connection::last_insert_rowid() const { return sqlite3_last_insert_rowid(m_db); }
int64_t Connection::changes() const { return sqlite3_changes64(m_db); }
int Connection::last_code() const { return m_db ? sqlite3_extended_errcode(m_db) : SQLITE_MISUSE; }
std::string Connection::last_message() const { return m_db ? sqlite3_errmsg(m_db) : "not open"; }
Error Connection::error(std::string_view what) const {
  return make_error(what, last_code(), last_message(), m_db ? sqlite3_system_errno(m_db) : 0);
}

// ---------------------------------------------------------------------------------------------
// Transaction

Result<Transaction> Transaction::begin(Connection& db, std::string_view begin) {
  // If this fails no Transaction exists, so nothing is rolled back later.
  KEL_TRY_STATUS(db.exec(begin));
  return Transaction(&db);
}

Transaction::~Transaction() {
  // The result is ignored: after some errors SQLite has already rolled back, and this ROLLBACK
  // then fails harmlessly.
  if (m_db) (void)m_db->exec("ROLLBACK");
}

Status Transaction::commit() {
  if (!m_db) return Error("commit: no open transaction");
  Status st = m_db->exec("COMMIT");
  // A COMMIT refused as busy leaves the transaction open, so the pointer stays for another try or
  // the destructor's rollback.
  if (st.ok()) m_db = nullptr;
  return st;
}

// Every savepoint has the same name and SQLite picks the innermost match, so nested ones must end
// in reverse order.
Result<Savepoint> Savepoint::begin(Connection& db) {
  KEL_TRY_STATUS(db.exec("SAVEPOINT unit"));
  return Savepoint(&db);
}

Savepoint::~Savepoint() {
  // ROLLBACK TO undoes the changes but leaves the savepoint open; RELEASE then removes it.
  if (m_db) (void)m_db->exec("ROLLBACK TO unit; RELEASE unit");
}

// Inside a transaction the changes join it and still depend on its commit; an outermost savepoint
// commits here.
Status Savepoint::release() {
  if (!m_db) return Error("release: no open savepoint");
  Status st = m_db->exec("RELEASE unit");
  if (st.ok()) m_db = nullptr;
  return st;
}

std::string path_utf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// Doubles inner quotes, so a"b becomes "a""b" and remains a single identifier.
std::string quote_identifier(std::string_view name) {
  std::string out;
  out.reserve(name.size() + 2);
  out += '"';
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

}  // namespace kelvarin::sqlite
