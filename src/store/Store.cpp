#include "store/Store.h"

#include "core/Log.h"
#include "core/Parallel.h"
#include "model/ItemsJson.h"
#include "platform/Platform.h"
#include "store/Salvage.h"
#include "store/Schema.h"

#include <sqlite3.h>

#include <fmt/format.h>
#include <simdjson.h>
#include <nlohmann/json.hpp>

#include <cstdlib>

namespace kelvarin {

namespace fs = std::filesystem;

namespace {

// The salvage's notices, as warnings of the log.
void report_to_log(std::string_view line) { log_warning("store", line); }

// The database and its write-ahead files, where they really are: with the database a link, SQLite
// makes them beside the link's target.
void make_files_private(const fs::path& db) {
  std::error_code ec;
  fs::path real = fs::canonical(db, ec);
  if (ec) real = db;
  for (const char* suffix : {"", "-wal", "-shm"}) {
    fs::path p = real;
    p += suffix;
    std::error_code ec;
    if (fs::exists(p, ec)) (void)platform::make_private_file(p);
  }
}

void seed_protected_playlists(sqlite::Connection& db, const Clock& clock) {
  int64_t count = 0;
  if (auto st = db.prepare("SELECT COUNT(*) FROM playlists WHERE protected=1")) {
    auto row = st->step();
    if (!row || !*row || !st->read(0, count)) count = 0;
  }
  if (count != 0) return;
  const int64_t now = clock.unix_seconds();
  // One second apart, so "Watch later" sorts before "Favorites" by creation time.
  if (auto st = db.prepare("INSERT INTO playlists(name, created_at, protected) VALUES ('Watch later', ?1, 1)")) {
    if (st->bind(1, now)) (void)st->run();
  }
  if (auto st = db.prepare("INSERT INTO playlists(name, created_at, protected) VALUES ('Favorites', ?1, 1)")) {
    if (st->bind(1, now + 1)) (void)st->run();
  }
}

void make_indexes(sqlite::Connection& db) {
  for (std::string_view index : kIndexes) (void)db.exec(index);
}

// The tables, the indexes and the protected playlists. An empty folder's first start makes them in
// one commit, so it waits for the disk once rather than once per table; an existing file's opening
// changes nothing and so writes nothing (but an index it lacks). Only a missing table is an error:
// the indexes only speed up reads and writes (older builds read a file with them as before).
Status make_tables(sqlite::Connection& db, const Clock& clock) {
  if (auto tx = sqlite::Transaction::begin(db, "BEGIN")) {
    if (db.exec(kSchema)) {
      make_indexes(db);
      seed_protected_playlists(db, clock);
      if (tx->commit()) return Status();
    }
  }
  // Rolled back: a file that refuses the one commit (a damaged one left in place) gets each as far
  // as it takes them.
  KEL_TRY_STATUS(db.exec(kSchema));
  make_indexes(db);
  seed_protected_playlists(db, clock);
  return Status();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Opening

namespace {

StoreList list_of_table(std::string_view table) {
  static constexpr std::pair<std::string_view, StoreList> kTables[] = {
      {"kv", StoreList::KeyValue},
      {"subscriptions", StoreList::Subscriptions},
      {"profiles", StoreList::Profiles},
      {"profile_channels", StoreList::Profiles},
      {"channel_speed", StoreList::ChannelSpeeds},
      {"search_history", StoreList::SearchHistory},
      {"feed_cache", StoreList::FeedCache},
      {"history", StoreList::History},
      {"playlists", StoreList::Playlists},
      {"playlist_items", StoreList::Playlists},
      {"saved_playlists", StoreList::SavedPlaylists},
  };
  for (const auto& [name, list] : kTables) {
    if (name == table) return list;
  }
  return StoreList{};  // SQLite's own tables (the AUTOINCREMENT counters)
}

}  // namespace

namespace {

// The process-wide count the stores' feed generations are taken from.
uint64_t next_feed_generation() {
  static std::atomic<uint64_t> count{0};
  return count.fetch_add(1, std::memory_order_relaxed) + 1;
}

}  // namespace

// SQLite's change hook: runs inside a statement of the store's connection, so under its lock. It is
// not called for a DELETE without a WHERE clause (SQLite empties the table at once), which is why
// the store's clearing statements carry one.
void note_store_row_changed(void* store, int operation, const char*, const char* table, long long) {
  StoreList list = list_of_table(table);
  // A followed channel's row is only ever updated for its name and avatar: its id is the key.
  if (list == StoreList::Subscriptions && operation == SQLITE_UPDATE) list = StoreList::ChannelDetails;
  static_cast<Store*>(store)->m_changed |= static_cast<uint32_t>(list);
}

Store::Store(fs::path path, const Clock& clock, StoreOptions options, sqlite::Connection db)
    : m_path(std::move(path)),
      m_clock(clock),
      m_options(std::move(options)),
      m_db(std::move(db)),
      m_feed_generation(next_feed_generation()) {
  sqlite3_update_hook(m_db.handle(), &note_store_row_changed, this);
}

Store::~Store() = default;

namespace {

// Write-ahead logging, the memory map, the tables and the files' access: what every connection the
// store works on is given once open.
Status set_up_connection(sqlite::Connection& db, const Clock& clock) {
  if (auto st = db.exec("PRAGMA journal_mode=WAL"); !st) return std::move(st).error().context("init db");
  // Reads go through a memory map of the file (no copy per page), and a bulk write keeps its pages
  // in memory until it commits. A failure here only costs speed. The map's price: a disk read error on a
  // mapped page ends the process instead of failing the call (writes never go through it, so the file is
  // not harmed); without it, reading the whole history takes about half as long again.
  (void)db.exec("PRAGMA mmap_size=268435456; PRAGMA cache_size=-65536");
  if (auto st = make_tables(db, clock); !st) return std::move(st).error().context("init db");
  make_files_private(db.path());
  return Status();
}

bool in_wal_mode(sqlite::Connection& db) {
  auto st = db.prepare_once("PRAGMA journal_mode");
  if (!st) return false;
  auto row = st->step();
  std::string_view mode;
  return row && *row && st->read(0, mode) && mode == "wal";
}

int64_t schema_version(sqlite::Connection& db) {
  auto st = db.prepare_once("PRAGMA schema_version");
  if (!st) return -1;
  auto row = st->step();
  int64_t version = -1;
  if (!row || !*row || !st->read(0, version)) return -1;
  return version;
}

// Whether the file holds every table and index already: the schema's statements, run in a
// transaction rolled back afterwards, change nothing.
bool holds_whole_schema(sqlite::Connection& db) {
  const int64_t before = schema_version(db);
  if (before < 0 || !db.exec("BEGIN")) return false;
  const bool made = db.exec(kSchema).ok();
  if (made) make_indexes(db);
  const bool same = made && schema_version(db) == before;
  (void)db.exec("ROLLBACK");
  return same;
}

}  // namespace

Result<std::unique_ptr<Store>> Store::open(const fs::path& path, const Clock& clock, StoreOptions options) {
  if (!options.report) options.report = report_to_log;
  if (options.check_later) {
    if (auto store = open_unchecked(path, clock, options)) return store;
  }
  SalvageHooks hooks{options.busy_timeout_ms, options.report, options.rename};
  KEL_TRY(sqlite::Connection db, open_checked_database(path, clock, hooks));
  KEL_TRY_STATUS(set_up_connection(db, clock));

  fs::path opened = db.path();
  auto store = std::unique_ptr<Store>(new Store(std::move(opened), clock, std::move(options), std::move(db)));
  // What an earlier run left in the log, and the tables just made, go into the file now.
  (void)store->checkpoint();
  return store;
}

std::unique_ptr<Store> Store::open_unchecked(const fs::path& path, const Clock& clock, const StoreOptions& options) {
  // A missing file (made empty, or an earlier rebuild's file taken up) is checked at once: there is
  // nothing to read.
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return nullptr;
  // Nothing is written to the file before its check: it must be in write-ahead logging already and
  // hold every table and index (the protected playlists are seeded once it has passed).
  auto db = sqlite::Connection::open(path, sqlite::OpenOptions{options.busy_timeout_ms});
  if (!db || mismatched_table(*db) || !in_wal_mode(*db) || !holds_whole_schema(*db)) return nullptr;
  // The checker's connection takes the file's write lock now, before the store is handed to anyone:
  // until the check is done every write meets it. Taken at once or not at all (another connection
  // writing): then the check is made now, as without check_later.
  auto checker = sqlite::Connection::open(path, sqlite::OpenOptions{0});
  if (!checker || !checker->exec("BEGIN IMMEDIATE")) return nullptr;
  (void)db->exec("PRAGMA mmap_size=268435456; PRAGMA cache_size=-65536");
  make_files_private(db->path());
  fs::path opened = db->path();
  auto store = std::unique_ptr<Store>(new Store(std::move(opened), clock, options, std::move(db).value()));
  store->m_checker.emplace(std::move(checker).value());
  store->m_check_state = CheckState::Pending;
  // A write meeting the checker's lock fails at once rather than after the busy time-out: locked()
  // then settles the check and runs it again.
  sqlite3_busy_timeout(store->m_db.handle(), 0);
  store->m_writes_held.store(true, std::memory_order_relaxed);
  return store;
}

void Store::run_check() {
  std::unique_lock lock(m_check_mutex);
  if (m_check_state != CheckState::Pending) return;
  m_check_state = CheckState::Running;
  lock.unlock();
  const CheckOutcome outcome = check_database(*m_checker);
  if (outcome != CheckOutcome::Damaged) {
    // The file is used as it is: the checker lets writes through and goes.
    if (outcome != CheckOutcome::Passed)
      m_options.report(
          "kelvarin: the database is in use elsewhere or could not be checked; going on without the check");
    m_checker->close();
  }
  lock.lock();
  m_check_outcome = outcome;
  m_check_state = CheckState::Checked;
  m_check_done.notify_all();
}

void Store::settle_check() {
  if (!m_writes_held.load(std::memory_order_relaxed)) return;
  run_check();
  CheckOutcome outcome;
  {
    std::unique_lock lock(m_check_mutex);
    m_check_done.wait(lock, [this] { return m_check_state == CheckState::Checked; });
    outcome = m_check_outcome;
  }
  if (outcome == CheckOutcome::Damaged) {
    // The rebuild moves the file aside: the store's own connection goes first, the checker's (with
    // the lock that kept every write out of the damaged file) is the last one and the one rebuilt.
    m_db.close();
    (void)m_checker->exec("ROLLBACK");
    SalvageHooks hooks{m_options.busy_timeout_ms, m_options.report, m_options.rename};
    auto rebuilt = rebuild_damaged_database(std::move(*m_checker), m_clock, hooks);
    m_checker.reset();
    if (rebuilt) {
      if (auto st = set_up_connection(*rebuilt, m_clock); !st) log_error("store", st.error().to_string());
      m_db = std::move(rebuilt).value();
      sqlite3_update_hook(m_db.handle(), &note_store_row_changed, this);
      (void)m_db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
    } else {
      log_error("store", rebuilt.error().to_string());
    }
    // What was read before may be gone or different now: every list reads anew.
    m_changed = ~0u;
  }
  if (m_db.is_open()) {
    sqlite3_busy_timeout(m_db.handle(), m_options.busy_timeout_ms);
    if (outcome != CheckOutcome::Damaged) {
      // What opening after a check does, the writes it held back: the protected playlists when
      // missing, and what an earlier run left in the log into the file.
      seed_protected_playlists(m_db, m_clock);
      (void)m_db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
    }
  }
  m_writes_held.store(false, std::memory_order_release);
}

void Store::finish_check() {
  run_check();  // outside the lock: the store's reads go on meanwhile
  locked([this](StoreBatch&) {
    settle_check();
    return 0;
  });
}

Status Store::checkpoint() {
  return locked([](StoreBatch& b) { return b.connection().exec("PRAGMA wal_checkpoint(TRUNCATE)"); });
}

Status Store::fold_log() {
  return locked([](StoreBatch& b) { return b.connection().exec("PRAGMA wal_checkpoint(PASSIVE)"); });
}

RecordingFlags Store::read_flags() const {
  return m_options.recording_flags ? m_options.recording_flags() : RecordingFlags{};
}

Store::Guard::Guard(Store& store, StoreChange& change) : m_store(store), m_change(change) {
#ifndef NDEBUG
  if (m_store.m_holder.load(std::memory_order_relaxed) == std::this_thread::get_id()) {
    log_error("store", "kelvarin: a store call was made while this thread already holds the store lock");
    std::abort();
  }
#endif
  m_store.m_mutex.lock();
  m_store.m_holder.store(std::this_thread::get_id(), std::memory_order_relaxed);
}

Store::Guard::~Guard() {
  m_change.lists = std::exchange(m_store.m_changed, 0);
  constexpr uint32_t kFeedLists =
      static_cast<uint32_t>(StoreList::FeedCache) | static_cast<uint32_t>(StoreList::Subscriptions);
  if (m_change.lists & kFeedLists) m_store.m_feed_generation.store(next_feed_generation(), std::memory_order_release);
  m_store.m_holder.store(std::thread::id(), std::memory_order_relaxed);
  m_store.m_mutex.unlock();
}

Status Store::batch(const std::function<Status(StoreBatch&)>& body) {
  RecordingFlags flags = read_flags();
  return locked(
      [&](StoreBatch& b) -> Status {
        Status done = [&]() -> Status {
          KEL_TRY(sqlite::Transaction tx, sqlite::Transaction::begin(b.connection()));
          KEL_TRY_STATUS(body(b));
          return tx.commit();
        }();
        if (!done) {
          m_changed = 0;  // rolled back: nothing changed
          // Without room on the disk the log is folded in and emptied, so the room it took is
          // there again for the writes that follow.
          if (done.error().says(platform::kDiskFull)) (void)b.connection().exec("PRAGMA wal_checkpoint(TRUNCATE)");
        }
        return done;
      },
      flags);
}

Observers<StoreChange>::Subscription Store::observe(Observers<StoreChange>::Callback observer) {
  return m_observers.subscribe(std::move(observer));
}

namespace {

thread_local Store::NoticeHold* t_innermost_hold = nullptr;

}  // namespace

Store::NoticeHold::NoticeHold(Store& store) : m_store(store), m_outer(t_innermost_hold) { t_innermost_hold = this; }

Store::NoticeHold::~NoticeHold() {
  t_innermost_hold = m_outer;
  if (m_lists == 0) return;
  for (NoticeHold* hold = m_outer; hold; hold = hold->m_outer) {
    if (&hold->m_store == &m_store) {
      hold->m_lists |= m_lists;  // an outer hold of the same store tells them at its own end
      return;
    }
  }
  m_store.m_observers.notify(StoreChange{m_lists});
}

Store::Notice::~Notice() {
  if (change.lists == 0) return;
  for (NoticeHold* hold = t_innermost_hold; hold; hold = hold->m_outer) {
    if (&hold->m_store == &m_store) {
      hold->m_lists |= change.lists;
      return;
    }
  }
  m_store.m_observers.notify(change);
}

std::vector<std::string> write_video_item_jsons(const std::vector<VideoItem>& videos) {
  std::vector<std::string> texts(videos.size());
  detail::parallel_for(videos.size(), 2000, [&](size_t i) { texts[i] = write_video_item_json(videos[i]); });
  return texts;
}

// ---------------------------------------------------------------------------------------------
// Key/value table

std::string json_string_literal(std::string_view text) {
  // Invalid UTF-8 is replaced rather than dropping the whole write.
  return nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

namespace {

std::optional<std::string> decode_json_string(std::string_view stored) {
  simdjson::dom::parser parser;
  simdjson::dom::element root;
  if (parser.parse(stored.data(), stored.size()).get(root) != simdjson::SUCCESS) return std::nullopt;
  std::string_view text;
  if (root.get_string().get(text) != simdjson::SUCCESS) return std::nullopt;
  return std::string(text);
}

}  // namespace

std::optional<std::string> StoreBatch::kv_get(std::string_view key) {
  auto st = m_db.prepare("SELECT value FROM kv WHERE key=?1");
  if (!st || !st->bind(1, key)) return std::nullopt;
  auto row = st->step();
  if (!row || !*row) return std::nullopt;
  std::string_view stored;
  if (!st->read(0, stored)) return std::nullopt;
  return decode_json_string(stored);
}

Status StoreBatch::kv_set(std::string_view key, std::string_view value) {
  const std::string literal = json_string_literal(value);
  return m_db
      .run("INSERT INTO kv(key, value) VALUES (?1, ?2) ON CONFLICT(key) DO UPDATE SET value=excluded.value", key,
           literal)
      .context(fmt::format("save \"{}\"", key));
}

Status StoreBatch::in_savepoint(const std::function<Status()>& body) {
  KEL_TRY(sqlite::Savepoint unit, sqlite::Savepoint::begin(m_db));
  KEL_TRY_STATUS(body());
  return unit.release();
}

std::optional<std::string> Store::kv_get(std::string_view key) {
  std::optional<std::string> stored = locked([&](StoreBatch& b) -> std::optional<std::string> {
    auto st = b.connection().prepare("SELECT value FROM kv WHERE key=?1");
    if (!st || !st->bind(1, key)) return std::nullopt;
    auto row = st->step();
    if (!row || !*row) return std::nullopt;
    std::string text;
    if (!st->read(0, text)) return std::nullopt;
    return text;
  });
  // Decoded after the lock is released.
  if (!stored) return std::nullopt;
  return decode_json_string(*stored);
}

std::optional<std::string> Store::read_settings_row() {
  return locked([&](StoreBatch& b) -> std::optional<std::string> {
    auto st = b.connection().prepare("SELECT value FROM kv WHERE key=?1");
    if (!st || !st->bind(1, "settings")) return std::nullopt;
    auto row = st->step();
    if (!row || !*row) return std::nullopt;
    std::string text;
    if (!st->read(0, text)) return std::nullopt;
    return text;
  });
}

Status Store::write_settings_row(std::string_view text) {
  return locked([&](StoreBatch& b) -> Status {
    KEL_TRY(auto st,
            b.connection().prepare(
                "INSERT INTO kv(key, value) VALUES (?1, ?2) ON CONFLICT(key) DO UPDATE SET value=excluded.value"));
    KEL_TRY_STATUS(st.bind_all("settings", text));
    return st.run();
  });
}

// ---------------------------------------------------------------------------------------------
// Failures met by callers that cannot act on them

void report_store_fault(std::string_view operation, const Error& error) {
  write_log(LogLevel::Error, "store", "kelvarin: {}: {}", operation, error.to_string());
}

}  // namespace kelvarin
