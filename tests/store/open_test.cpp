#include "store/Schema.h"

#include "StoreTestSupport.h"

#include <sys/stat.h>

#include <thread>

namespace kelvarin::test {
namespace {

unsigned mode_of(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

using OpenTest = StoreTest;

TEST_F(OpenTest, NewDatabaseGetsTablesProtectedPlaylistsAndPrivateFiles) {
  EXPECT_EQ(kSchema.size(), 1501u);
  open();
  std::vector<std::string> tables(kTables.begin(), kTables.end());
  EXPECT_EQ(rows("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%' ORDER BY rowid"),
            tables);
  EXPECT_EQ(rows("SELECT name, created_at, protected FROM playlists ORDER BY id"),
            (std::vector<std::string>{"Watch later|1700000000|1", "Favorites|1700000001|1"}));
  EXPECT_EQ(one("PRAGMA journal_mode"), "wal");
  for (const char* suffix : {"", "-wal", "-shm"}) {
    fs::path p = db_path();
    p += suffix;
    EXPECT_EQ(mode_of(p), 0600u) << p;
  }
  EXPECT_TRUE(reports.empty());
}

TEST_F(OpenTest, SeedsOnlyWhenNoProtectedPlaylistIsLeft) {
  open();
  close();
  exec("DELETE FROM playlists WHERE name='Watch later'");
  clock.set_unix_seconds(1'800'000'000);
  open();
  EXPECT_EQ(rows("SELECT name FROM playlists"), std::vector<std::string>{"Favorites"});
  close();
  exec("DELETE FROM playlists");
  open();
  EXPECT_EQ(rows("SELECT name, created_at FROM playlists ORDER BY id"),
            (std::vector<std::string>{"Watch later|1800000000", "Favorites|1800000001"}));
}

TEST_F(OpenTest, MissingTablesAreAddedAndExistingOnesKept) {
  exec("CREATE TABLE kv (key TEXT PRIMARY KEY, value TEXT NOT NULL); INSERT INTO kv VALUES ('window', '\"w\"');");
  Store& s = open();
  EXPECT_EQ(one("SELECT COUNT(*) FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%'"), "11");
  EXPECT_EQ(s.kv_get("window"), "w");
}

TEST_F(OpenTest, FailuresNameTheStepThatFailed) {
  // An index named like a table blocks its creation even with IF NOT EXISTS.
  exec("CREATE TABLE x (a); CREATE INDEX kv ON x(a);");
  auto r = Store::open(db_path(), clock, options());
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), "init db");
  EXPECT_NE(r.error().to_string().find("already an index named kv"), std::string::npos) << r.error().to_string();

  auto missing = Store::open(dir / "no/such/folder/kelvarin.db", clock, options());
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().message(), "open db");
}

TEST_F(OpenTest, RelativePathIsOpenedAsAFileNotAUri) {
  // With URI names a "file:" name would be parsed; the store always opens an absolute path.
  fs::path cwd = fs::current_path();
  fs::current_path(dir.path());
  auto r = Store::open("file:x.db?mode=memory", clock, options());
  fs::current_path(cwd);
  ASSERT_TRUE(r.ok()) << r.error().to_string();
  EXPECT_TRUE(fs::exists(dir / "file:x.db?mode=memory"));
}

#ifndef NDEBUG
TEST_F(OpenTest, CallingTheStoreWhileHoldingItsLockAborts) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Store& s = open();
  EXPECT_DEATH(
      {
        (void)s.batch([&](StoreBatch&) {
          (void)s.kv_get("x");
          return Status();
        });
      },
      "already holds the store lock");
}
#endif

TEST_F(OpenTest, OperationsFromManyThreadsAreSerialised) {
  Store& s = open();
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&s, t] {
      for (int i = 0; i < 50; ++i) {
        s.set_channel_speed("UC" + std::to_string(t), i);
        (void)s.get_channel_speed("UC" + std::to_string(t));
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(one("SELECT COUNT(*), SUM(speed) FROM channel_speed"), "8|392.0");
}

}  // namespace
}  // namespace kelvarin::test
