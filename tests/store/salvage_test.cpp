#include "store/Salvage.h"

#include "StoreTestSupport.h"

#include <fstream>
#include <optional>
#include <set>
#include <thread>

namespace kelvarin::test {
namespace {

constexpr int kUserPlaylists = 3000;
constexpr const char* kRebuildLine = "kelvarin: the database failed its check, rebuilding it";

class SalvageTest : public StoreTest {
 protected:
  // A library made by the store: two profiles (the second deleted again), a subscription, a kv row,
  // and 3000 user playlists whose rows fill many pages (ids 3 to 3002; id 3003 was used and deleted).
  void make_library() {
    Store& s = open();
    ASSERT_EQ(s.create_profile("kept", 1).value_or(-1), 1);
    ASSERT_EQ(s.create_profile("deleted", 2).value_or(-1), 2);
    EXPECT_TRUE(s.delete_profile(2));
    EXPECT_TRUE(s.upsert_subscription("UCone", "One", std::string("https://a/1")));
    EXPECT_TRUE(s.kv_set("window", "{\"x\":1}"));
    close();
    exec(fmt::format(
        "BEGIN; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<{}) "
        "INSERT INTO playlists(name, created_at) SELECT printf('list %05d ', i) || hex(randomblob(100)), i FROM n; "
        "INSERT INTO playlists(name, created_at) VALUES ('gone', 0); DELETE FROM playlists WHERE name='gone'; COMMIT;",
        kUserPlaylists));
  }

  // The page numbers of a table's leaves, in file order.
  std::vector<int64_t> leaf_pages(const std::string& table) {
    std::vector<int64_t> pages;
    for (const auto& r :
         rows("SELECT pageno FROM dbstat WHERE name='" + table + "' AND pagetype='leaf' ORDER BY pageno"))
      pages.push_back(std::stoll(r));
    return pages;
  }

  int64_t root_page(const std::string& table) {
    return std::stoll(one("SELECT rootpage FROM sqlite_master WHERE name='" + table + "'"));
  }

  void overwrite_page(int64_t page) {
    std::fstream f(db_path(), std::ios::in | std::ios::out | std::ios::binary);
    ASSERT_TRUE(f.good());
    f.seekp((page - 1) * 4096);
    std::string garbage(4096, 'Z');
    f.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
    ASSERT_TRUE(f.good());
  }

  // Damages five leaves of the playlists table in the middle of it: a stretch of about 90 row ids,
  // more than the passes could cross one id at a time.
  void damage_middle_of_playlists() {
    auto leaves = leaf_pages("playlists");
    ASSERT_GT(leaves.size(), 50u);
    for (size_t i = 0; i < 5; ++i) overwrite_page(leaves[leaves.size() / 2 + i]);
  }

  // The playlist ids readable in order, up to any damage.
  std::set<int64_t> playlist_ids(const fs::path& path) {
    std::set<int64_t> ids;
    auto c = raw(path);
    auto st = c.prepare_once("SELECT id FROM playlists ORDER BY id");
    if (!st) return ids;
    for (;;) {
      auto row = st->step();
      if (!row || !*row) break;
      int64_t id = 0;
      if (st->read(0, id)) ids.insert(id);
    }
    return ids;
  }

  bool has_report(std::string_view needle) const {
    for (const auto& r : reports)
      if (r.find(needle) != std::string::npos) return true;
    return false;
  }
};

TEST_F(SalvageTest, PageDamagedInTheMiddleKeepsRowsOnBothSides) {
  make_library();
  damage_middle_of_playlists();
  const std::string damaged_bytes = read_text(db_path());

  Store& s = open();
  EXPECT_EQ(reports.front(), kRebuildLine);
  const fs::path copy = damaged_copy_path(db_path(), clock.wall_now());
  EXPECT_EQ(copy.filename().string().substr(0, 20), "kelvarin.db.damaged-");
  EXPECT_EQ(copy.filename().string().size(), 20u + 15u);
  EXPECT_EQ(read_text(copy), damaged_bytes);
  EXPECT_FALSE(fs::exists(dir / "kelvarin.db.rebuild"));

  auto ids = playlist_ids(db_path());
  EXPECT_TRUE(ids.count(1) && ids.count(2)) << "protected playlists keep their ids";
  EXPECT_TRUE(ids.count(3)) << "rows before the damage";
  EXPECT_TRUE(ids.count(2 + kUserPlaylists)) << "rows after the damage";
  EXPECT_LT(ids.size(), size_t(2 + kUserPlaylists)) << "the damaged page's rows are gone";
  // Lost: the stretch itself and at most the last jump past it (1, 4, 16, 64, 256 ids).
  EXPECT_GT(ids.size(), size_t(kUserPlaylists - 500));
  EXPECT_EQ(one("SELECT COUNT(*) FROM playlists WHERE name NOT LIKE printf('list %05d %%', id - 2) AND protected=0"),
            "0");

  EXPECT_EQ(s.kv_get("window"), "{\"x\":1}");
  EXPECT_EQ(one("SELECT channel_id, name, avatar, added_at FROM subscriptions"), "UCone|One|https://a/1|1700000000");
  EXPECT_EQ(one("PRAGMA quick_check"), "ok");
  EXPECT_EQ(one("PRAGMA journal_mode"), "wal");

  // Bug: the AUTOINCREMENT counters were not carried over, so deleted ids were handed out again.
  EXPECT_EQ(s.create_profile("new", 3).value_or(-1), 3);
  ASSERT_TRUE(s.batch([](StoreBatch& b) {
                 return b.connection().exec("INSERT INTO playlists(name, created_at) VALUES ('n', 0)");
               }).ok());
  EXPECT_EQ(one("SELECT MAX(id) FROM playlists"), std::to_string(2 + kUserPlaylists + 2));
}

// Regression: a file cut short was rebuilt empty. SQLite refuses the schema of a file shorter than
// its header says, so every table's probe failed and each table was skipped although nearly all of
// its rows could still be read.
TEST_F(SalvageTest, TruncatedFileKeepsTheRowsBeforeTheCut) {
  open();
  close();
  exec(
      "BEGIN; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<5000) "
      "INSERT INTO subscriptions(channel_id, name, added_at) SELECT printf('UC%022d', i), 'channel ' || i, i FROM n; "
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<3000) "
      "INSERT INTO history(video_id, json, watched_at) SELECT printf('v%010d', i), '{\"t\":\"' || hex(randomblob(60)) "
      "|| "
      "'\"}', i FROM n; COMMIT;");
  const auto size = fs::file_size(db_path());
  fs::resize_file(db_path(), size - size / 20);  // the last 5% cut off

  Store& s = open();
  EXPECT_EQ(reports.front(), kRebuildLine);
  auto subs = s.list_subscriptions();
  ASSERT_TRUE(subs.ok()) << subs.error().to_string();
  EXPECT_EQ(subs->size(), 5000u);
  const int64_t history = std::stoll(one("SELECT COUNT(*) FROM history"));
  EXPECT_GT(history, 2000);
  EXPECT_LT(history, 3000) << "the rows on the pages cut off are gone";
  EXPECT_EQ(one("PRAGMA quick_check"), "ok");
  // The last notice says where the damaged file went and what was saved of each table.
  const std::string kept = "kelvarin: the damaged database was kept as " +
                           damaged_copy_path(db_path(), clock.wall_now()).string() +
                           "; rows saved: kv 0, subscriptions 5000, ";
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[1].substr(0, kept.size()), kept);
  EXPECT_NE(reports[1].find(fmt::format(", history {},", history)), std::string::npos) << reports[1];
}

// Regression: a database whose tables had the program's names but other columns opened silently,
// and every read of those tables failed from then on.
TEST_F(SalvageTest, TablesOfOtherColumnsAreRebuiltLikeDamage) {
  exec(
      "CREATE TABLE subscriptions (id INTEGER PRIMARY KEY, channel_id TEXT, title TEXT); "
      "INSERT INTO subscriptions(channel_id, title) VALUES ('UCone', 'One'); "
      "CREATE TABLE history (video_id TEXT PRIMARY KEY, json TEXT NOT NULL, watched_at INTEGER NOT NULL, "
      "progress REAL NOT NULL DEFAULT 0, duration REAL NOT NULL DEFAULT 0); "
      "INSERT INTO history VALUES ('v1', '{}', 5, 1.5, 9);");
  const std::string before = read_text(db_path());

  Store& s = open();
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.front(),
            "kelvarin: the database's table subscriptions (id, channel_id, title) is not the program's, rebuilding it");
  EXPECT_EQ(read_text(damaged_copy_path(db_path(), clock.wall_now())), before) << "the file is kept aside";
  auto subs = s.list_subscriptions();
  ASSERT_TRUE(subs.ok()) << subs.error().to_string();
  EXPECT_TRUE(subs->empty()) << "a row without the columns the program needs cannot be kept";
  EXPECT_EQ(rows("SELECT video_id, watched_at, progress, duration FROM history"),
            std::vector<std::string>{"v1|5|1.5|9.0"});
  close();

  // Opened again, nothing is rebuilt; an older table with a column less is rebuilt the same way.
  reports.clear();
  open();
  EXPECT_TRUE(reports.empty());
  close();
  exec("DROP TABLE kv; CREATE TABLE kv (key TEXT PRIMARY KEY); INSERT INTO kv VALUES ('k');");
  open();
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.front(), "kelvarin: the database's table kv (key) is not the program's, rebuilding it");
}

TEST_F(SalvageTest, TableWithoutAReadableRowStaysEmptyAndTheOthersCome) {
  make_library();
  overwrite_page(root_page("subscriptions"));

  Store& s = open();
  EXPECT_EQ(reports.front(), kRebuildLine);
  auto subs = s.list_subscriptions();
  ASSERT_TRUE(subs.ok());
  EXPECT_TRUE(subs->empty());
  EXPECT_EQ(playlist_ids(db_path()).size(), size_t(2 + kUserPlaylists));
  EXPECT_EQ(s.kv_get("window"), "{\"x\":1}");
}

TEST_F(SalvageTest, OnlyTheSharedColumnsOfAnOlderTableAreCopied) {
  // Bug: a damaged table with a column the current tables lack lost every row.
  make_library();
  exec(
      "DROP TABLE history; CREATE TABLE history (video_id TEXT PRIMARY KEY, json TEXT NOT NULL, "
      "watched_at INTEGER NOT NULL, progress REAL NOT NULL DEFAULT 0, note TEXT); "
      "INSERT INTO history VALUES ('v1', '{}', 5, 12.5, 'extra'), ('v2', '{}', 6, 0, NULL);");
  damage_middle_of_playlists();

  open();
  EXPECT_EQ(reports.front(), kRebuildLine);
  EXPECT_EQ(rows("SELECT video_id, json, watched_at, progress, duration FROM history ORDER BY video_id"),
            (std::vector<std::string>{"v1|{}|5|12.5|0.0", "v2|{}|6|0.0|0.0"}));
}

// The check left for later: the store opens an existing file without reading it whole, reads go
// on, and no write reaches the file before its check has passed or the damaged file is rebuilt;
// every write made meanwhile lands in the file then in place, however it meets the check (the
// first write running it itself, or writes from four threads while a worker runs it).
TEST_F(SalvageTest, CheckLeftForLaterLetsNoWriteIntoTheDamagedFile) {
  struct Case {
    const char* what;
    bool damaged;
    bool worker;
  };
  const Case cases[] = {
      {"damaged, the first write runs the check", true, false},
      {"damaged, the check on a worker while threads write", true, true},
      {"healthy, the check on a worker while threads write", false, true},
  };
  constexpr int kThreads = 4, kWrites = 250;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& entry : fs::directory_iterator(dir.path())) fs::remove_all(entry.path());
    reports.clear();
    make_library();
    if (c.damaged) damage_middle_of_playlists();
    const std::string file_bytes = read_text(db_path());

    StoreOptions o = options();
    o.check_later = true;
    Store& s = open(o);
    EXPECT_TRUE(reports.empty()) << reports.front();
    EXPECT_EQ(s.kv_get("window"), "{\"x\":1}") << "reads before the check";

    if (c.worker) {
      std::vector<std::thread> threads;
      threads.emplace_back([&] { s.finish_check(); });
      for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&s, t] {
          for (int i = 0; i < kWrites; ++i) EXPECT_TRUE(s.kv_set(fmt::format("w{}-{}", t, i), "1")) << t << " " << i;
          EXPECT_TRUE(s.unsubscribe_channel(fmt::format("UCgone{}", t)));
        });
      }
      for (auto& th : threads) th.join();
    } else {
      EXPECT_TRUE(s.kv_set("w0-0", "1"));
    }
    s.finish_check();  // nothing left to do by now

    const int writes = c.worker ? kThreads * kWrites : 1;
    EXPECT_EQ(one("SELECT COUNT(*) FROM kv WHERE key LIKE 'w%-%'"), std::to_string(writes));
    EXPECT_EQ(s.kv_get("window"), "{\"x\":1}");
    if (c.damaged) {
      ASSERT_FALSE(reports.empty());
      EXPECT_EQ(reports.front(), kRebuildLine);
      const fs::path copy = damaged_copy_path(db_path(), clock.wall_now());
      EXPECT_EQ(read_text(copy), file_bytes) << "a write reached the damaged file";
      EXPECT_TRUE(playlist_ids(db_path()).count(2 + kUserPlaylists)) << "rows after the damage";
      EXPECT_EQ(rows("SELECT name FROM playlists WHERE protected=1 ORDER BY id"),
                (std::vector<std::string>{"Watch later", "Favorites"}));
      EXPECT_EQ(one("PRAGMA quick_check"), "ok");
    } else {
      EXPECT_TRUE(reports.empty()) << reports.front();
      for (const auto& entry : fs::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename().string().find("damaged"), std::string::npos) << entry.path();
    }
    // Writes go on as usual after the check.
    EXPECT_TRUE(s.kv_set("after", "2"));
    EXPECT_EQ(one("SELECT value FROM kv WHERE key='after'"), "\"2\"");
    close();
  }
}

TEST_F(SalvageTest, NotADatabaseIsSetAsideAndReplacedByAnEmptyOne) {
  const std::string junk(10000, 'j');
  dir.write("kelvarin.db", junk);

  Store& s = open();
  const fs::path copy = damaged_copy_path(db_path(), clock.wall_now());
  EXPECT_EQ(reports, (std::vector<std::string>{
                         kRebuildLine, "kelvarin: the damaged database was kept as " + copy.string() +
                                           "; rows saved: kv 0, subscriptions 0, profiles 0, profile_channels 0, "
                                           "history 0, playlists 0, playlist_items 0, search_history 0, feed_cache 0, "
                                           "channel_speed 0, saved_playlists 0"}));
  EXPECT_EQ(read_text(copy), junk);
  EXPECT_EQ(rows("SELECT name FROM playlists ORDER BY id"), (std::vector<std::string>{"Watch later", "Favorites"}));
  EXPECT_EQ(one("SELECT COUNT(*) FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%'"), "11");
  EXPECT_FALSE(s.kv_get("window").has_value());
}

TEST_F(SalvageTest, DatabaseLockedByAnotherConnectionIsNotRebuilt) {
  // Bug: a database merely locked elsewhere was taken for damaged, renamed under the other
  // connection, and that connection's later writes were lost.
  {
    auto c = raw();
    ASSERT_TRUE(c.exec("PRAGMA journal_mode=DELETE; CREATE TABLE kv (key TEXT PRIMARY KEY, value TEXT NOT NULL);"
                       "INSERT INTO kv VALUES ('k', '\"v\"');")
                    .ok());
  }
  auto holder = raw();
  ASSERT_TRUE(holder.exec("BEGIN EXCLUSIVE; INSERT INTO kv VALUES ('later', '\"w\"');").ok());

  StoreOptions o = options();
  o.busy_timeout_ms = 20;
  auto r = Store::open(db_path(), clock, o);
  ASSERT_FALSE(r.ok());  // the tables cannot be set up while the other connection holds the file
  EXPECT_EQ(r.error().message(), "init db");
  EXPECT_FALSE(has_report("rebuilding")) << reports.front();
  for (const auto& entry : fs::directory_iterator(dir.path()))
    EXPECT_EQ(entry.path().filename().string().find("damaged"), std::string::npos) << entry.path();

  ASSERT_TRUE(holder.exec("COMMIT").ok());
  holder.close();
  Store& s = open();
  EXPECT_EQ(s.kv_get("k"), "v");
  EXPECT_EQ(s.kv_get("later"), "w");
}

TEST_F(SalvageTest, FailedRenamesNeverLeaveTheRescuedRowsUnused) {
  struct Case {
    const char* name;
    bool fail_set_aside;    // the damaged file cannot be renamed (held open elsewhere)
    bool fail_put_rebuild;  // the rebuild cannot take the database's name
    bool fail_put_back;     // the damaged file cannot return to its name either
    const char* report;
    bool opens_rebuild;
  };
  const Case cases[] = {
      {"damaged file held open: go on with it", true, false, false, "could not set the damaged database aside", false},
      // Bug: the program opened a new empty database while the rescued rows sat in the rebuild file.
      {"rebuild not movable: the damaged file goes back", false, true, false, "going on with the damaged one", false},
      {"neither movable: the rebuild file is used", false, true, true, "going on with", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& entry : fs::directory_iterator(dir.path())) fs::remove_all(entry.path());
    reports.clear();
    make_library();
    damage_middle_of_playlists();

    const fs::path rebuild = dir / "kelvarin.db.rebuild";
    StoreOptions o = options();
    o.rename = [&](const fs::path& from, const fs::path& to) -> std::error_code {
      bool fail = (c.fail_set_aside && from == db_path()) || (c.fail_put_rebuild && from == rebuild) ||
                  (c.fail_put_back && to == db_path());
      if (fail) return std::make_error_code(std::errc::device_or_resource_busy);
      std::error_code ec;
      fs::rename(from, to, ec);
      return ec;
    };
    Store& s = open(o);
    EXPECT_EQ(reports.front(), kRebuildLine);
    EXPECT_TRUE(has_report(c.report));
    EXPECT_EQ(s.path(), c.opens_rebuild ? rebuild : db_path());
    auto ids = playlist_ids(s.path());
    EXPECT_GT(ids.size(), size_t(kUserPlaylists / 3)) << "the library is there, not an empty database";
    EXPECT_EQ(s.kv_get("window"), "{\"x\":1}");
    if (c.opens_rebuild) {
      EXPECT_TRUE(ids.count(2 + kUserPlaylists)) << "rows after the damage were rescued";
    } else {
      EXPECT_FALSE(fs::exists(rebuild));
      EXPECT_FALSE(fs::exists(damaged_copy_path(db_path(), clock.wall_now())));
    }
    close();
  }
}

}  // namespace
}  // namespace kelvarin::test

namespace kelvarin::test {
namespace {

TEST_F(SalvageTest, RebuildFileLeftByAnEarlierSessionIsTakenUpAtTheNextStart) {
  // Bug: after a session that ran on kelvarin.db.rebuild (neither rename worked), the next start
  // created an empty kelvarin.db while the rescued rows sat unused in the rebuild file.
  const fs::path rebuild = dir / "kelvarin.db.rebuild";
  auto fail_renames_of = [&](std::vector<fs::path> from_paths, std::vector<fs::path> to_paths) {
    StoreOptions o = options();
    o.rename = [from_paths, to_paths](const fs::path& from, const fs::path& to) -> std::error_code {
      for (const auto& p : from_paths)
        if (from == p) return std::make_error_code(std::errc::device_or_resource_busy);
      for (const auto& p : to_paths)
        if (to == p) return std::make_error_code(std::errc::device_or_resource_busy);
      std::error_code ec;
      fs::rename(from, to, ec);
      return ec;
    };
    return o;
  };
  struct Case {
    const char* name;
    bool rebuild_still_stuck;  // the next start cannot rename it either
    bool held_elsewhere;       // another connection holds the rebuild file locked at the next start
  };
  const Case cases[] = {
      {"moved into place", false, false},
      {"still not movable: used where it is", true, false},
      {"in use elsewhere: used where it is, never replaced by an empty database", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& entry : fs::directory_iterator(dir.path())) fs::remove_all(entry.path());
    reports.clear();
    make_library();
    damage_middle_of_playlists();
    {
      Store& s = open(fail_renames_of({rebuild}, {db_path()}));
      ASSERT_EQ(s.path(), rebuild);
      EXPECT_TRUE(s.kv_set("written later", "1"));  // the session's own writes land in the rebuild file
      close();
    }
    ASSERT_FALSE(fs::exists(db_path()));
    reports.clear();

    std::optional<sqlite::Connection> holder;
    if (c.held_elsewhere) {
      holder = raw(rebuild);
      // A rollback journal, so that the lock keeps readers out as well.
      ASSERT_TRUE(holder->exec("PRAGMA journal_mode=DELETE; BEGIN EXCLUSIVE").ok());
      StoreOptions o = options();
      o.busy_timeout_ms = 20;
      auto r = Store::open(db_path(), clock, o);
      ASSERT_FALSE(r.ok());  // the other connection's lock stops the set-up, as for the database itself
      EXPECT_TRUE(has_report("in use elsewhere"));
      EXPECT_FALSE(fs::exists(db_path())) << "no empty database was made";
      ASSERT_TRUE(holder->exec("COMMIT").ok());
      holder.reset();
      reports.clear();
      continue;
    }

    Store& s = open(c.rebuild_still_stuck ? fail_renames_of({rebuild}, {}) : options());
    EXPECT_FALSE(has_report("rebuilding")) << "the rebuild file passed its check";
    EXPECT_EQ(s.path(), c.rebuild_still_stuck ? rebuild : db_path());
    EXPECT_EQ(fs::exists(rebuild), c.rebuild_still_stuck);
    EXPECT_EQ(s.kv_get("written later"), "1");
    EXPECT_EQ(s.kv_get("window"), "{\"x\":1}");
    auto ids = playlist_ids(s.path());
    EXPECT_TRUE(ids.count(2 + kUserPlaylists)) << "rows after the damage are there";
    EXPECT_GT(ids.size(), size_t(kUserPlaylists / 3));
    close();
  }
}

}  // namespace
}  // namespace kelvarin::test
