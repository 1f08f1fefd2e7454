#include "store/Schema.h"

#include "StoreTestSupport.h"
#include "SyncCounter.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

namespace kelvarin::test {
namespace {

unsigned mode_of(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

using OpenTest = StoreTest;

// Makes a folder read-only for this process while it lives: its mode, and where that does not hold
// (the superuser) the file system's immutable flag. Tells whether it took.
class ReadOnlyFolder {
 public:
  explicit ReadOnlyFolder(fs::path dir) : m_dir(std::move(dir)) {
    ::chmod(m_dir.c_str(), 0555);
    if (writable()) set_immutable(true);
  }
  ~ReadOnlyFolder() {
    set_immutable(false);
    ::chmod(m_dir.c_str(), 0700);
  }
  bool took() const { return !writable(); }

 private:
  bool writable() const {
    fs::path probe = m_dir / "probe";
    int fd = ::open(probe.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
  }
  void set_immutable(bool on) {
    int fd = ::open(m_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    int flags = 0;
    if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
      flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
      (void)::ioctl(fd, FS_IOC_SETFLAGS, &flags);
    }
    ::close(fd);
  }

  fs::path m_dir;
};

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

// Regression: an empty data folder's first start committed each table and playlist on its own,
// waiting for the disk 19 times.
TEST_F(OpenTest, FirstStartMakesItsTablesAndPlaylistsInOneCommit) {
  int store_syncs = 0;
  int bare_syncs = 0;
  {
    SyncCounter counter;
    open();
    close();
    store_syncs = counter.syncs();
    counter.reset();
    // The same tables and rows made in one transaction on a plain connection, then folded in.
    {
      auto bare = raw(dir / "bare.db");
      ASSERT_TRUE(bare.exec("PRAGMA journal_mode=WAL"));
      ASSERT_TRUE(bare.exec("BEGIN; " + std::string(kSchema) + "; " + std::string(kHistoryTimeIndex) + "; " +
                            std::string(kPlaylistPositionIndex) +
                            "; INSERT INTO playlists(name, created_at, protected) VALUES ('Watch later', 1, 1), "
                            "('Favorites', 2, 1); COMMIT; PRAGMA wal_checkpoint(TRUNCATE)"));
    }
    bare_syncs = counter.syncs();
  }
  EXPECT_GT(bare_syncs, 0) << "the counter sees the flushes";
  EXPECT_LE(store_syncs, bare_syncs);
  EXPECT_EQ(rows(db_path(), "SELECT name FROM sqlite_master WHERE type='index' AND name NOT LIKE 'sqlite_%'"),
            (std::vector<std::string>{"history_watched_at", "playlist_items_position"}));
  EXPECT_EQ(one("SELECT COUNT(*) FROM playlists WHERE protected=1"), "2");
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

// A file of an older build, without the index of the playlists' order, gets it at its next
// opening and keeps its videos in their order; new ones go after them.
TEST_F(OpenTest, AFileWithoutThePlaylistOrderIndexGetsItAndKeepsItsVideos) {
  exec(std::string(kSchema) + "; " + std::string(kHistoryTimeIndex) +
       "; INSERT INTO playlists(id, name, created_at, protected) VALUES (1, 'Watch later', 1, 1), "
       "(2, 'Favorites', 2, 1), (3, 'Mine', 3, 0);"
       " INSERT INTO playlist_items VALUES (3, 'bbbbbbbbbbb', '{\"id\":\"bbbbbbbbbbb\"}', 5, 7),"
       " (3, 'aaaaaaaaaaa', '{\"id\":\"aaaaaaaaaaa\"}', 5, 2);");
  Store& s = open();
  EXPECT_EQ(one("SELECT COUNT(*) FROM sqlite_master WHERE type='index' AND name='playlist_items_position'"), "1");
  ASSERT_TRUE(s.add_to_playlist(3, VideoItem{.id = "ccccccccccc"}));
  EXPECT_EQ(rows("SELECT video_id, position FROM playlist_items WHERE playlist_id=3 ORDER BY position"),
            (std::vector<std::string>{"aaaaaaaaaaa|2", "bbbbbbbbbbb|7", "ccccccccccc|8"}));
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

// Regression: a data folder that cannot be written was reported as a database in use elsewhere, and
// the open then failed on its first write.
TEST_F(OpenTest, AReadOnlyFolderIsToldAsSuch) {
  fs::path folder = dir / "data";
  fs::create_directory(folder);
  {
    auto first = Store::open(folder / "kelvarin.db", clock, options());
    ASSERT_TRUE(first.ok()) << first.error().to_string();
  }
  ReadOnlyFolder read_only(folder);
  if (!read_only.took()) GTEST_SKIP() << "this process can write into any folder";
  auto r = Store::open(folder / "kelvarin.db", clock, options());
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().to_string(), "open db: " + (folder / "kelvarin.db").string() +
                                       " cannot be written: the data folder or the file is read-only");
  for (const auto& line : reports) EXPECT_EQ(line.find("in use elsewhere"), std::string::npos) << line;
}

// Regression: with the database file a link to a file elsewhere, its write-ahead files, made beside
// the link's target, kept the default mode.
TEST_F(OpenTest, FilesArePrivateWhereTheyReallyAre) {
  fs::create_directory(dir / "elsewhere");
  const fs::path target = dir / "elsewhere" / "real.db";
  fs::create_symlink(target, db_path());
  ::umask(022);
  open();
  for (const char* suffix : {"", "-wal", "-shm"}) {
    fs::path p = target;
    p += suffix;
    ASSERT_TRUE(fs::exists(p)) << p;
    EXPECT_EQ(mode_of(p), 0600u) << p;
  }
}

// Regression: the store's writes stayed in the write-ahead log, so kelvarin.db alone (what a user
// copies as a backup) held no tables at all.
TEST_F(OpenTest, TheDatabaseFileAloneHoldsTheLibrary) {
  auto copy_alone = [&](const std::string& name) {
    fs::copy_file(db_path(), dir / name);
    return dir / name;
  };
  Store& s = open();
  EXPECT_EQ(rows(copy_alone("opened.db"),
                 "SELECT COUNT(*) FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%'"),
            std::vector<std::string>{"11"})
      << "the tables are in the file once it is open";
  EXPECT_TRUE(s.upsert_subscription("UCone", "One", std::nullopt));
  ASSERT_TRUE(s.checkpoint().ok());
  EXPECT_EQ(rows(copy_alone("ended.db"), "SELECT channel_id FROM subscriptions"), std::vector<std::string>{"UCone"});
  EXPECT_EQ(fs::file_size(fs::path(db_path().string() + "-wal")), 0u);
  EXPECT_TRUE(s.upsert_subscription("UCtwo", "Two", std::nullopt));  // still usable
  EXPECT_EQ(s.list_subscriptions()->size(), 2u);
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
        EXPECT_TRUE(s.set_channel_speed("UC" + std::to_string(t), i));
        (void)s.get_channel_speed("UC" + std::to_string(t));
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(one("SELECT COUNT(*), SUM(speed) FROM channel_speed"), "8|392.0");
}

}  // namespace
}  // namespace kelvarin::test
