#include "store/DataDir.h"

#include "core/Log.h"

#include "TempDir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

namespace kelvarin {
namespace {

namespace fs = std::filesystem;

struct MigrationCase {
  const char* name;
  std::vector<std::string> before;  // files (relative to the roaming folder) made first, content = own name
  std::vector<std::string> after;   // files that exist afterwards, each "path=content of origin"
  std::vector<std::string> absent;  // files that must not exist afterwards
};

// Files are written holding their own relative name, so a moved file shows where it came from.
TEST(DataDir, MigratesTheFormerFolderAndDatabaseOnce) {
  const MigrationCase cases[] = {
      {"only the former folder: moved, database files renamed, others kept",
       {"Brisolet/brisolet.db", "Brisolet/brisolet.db-wal", "Brisolet/brisolet.db-shm", "Brisolet/settings.json"},
       {"Kelvarin/kelvarin.db=Brisolet/brisolet.db", "Kelvarin/kelvarin.db-wal=Brisolet/brisolet.db-wal",
        "Kelvarin/kelvarin.db-shm=Brisolet/brisolet.db-shm", "Kelvarin/settings.json=Brisolet/settings.json"},
       {"Brisolet", "Kelvarin/brisolet.db"}},
      {"both folders: the former one is left alone even when the new one has no database",
       {"Kelvarin/settings.json", "Brisolet/brisolet.db"},
       {"Kelvarin/settings.json=Kelvarin/settings.json", "Brisolet/brisolet.db=Brisolet/brisolet.db"},
       {"Kelvarin/kelvarin.db"}},
      {"a stale log without its database is deleted, then the former database takes the names",
       {"Kelvarin/kelvarin.db-wal", "Kelvarin/kelvarin.db-shm", "Kelvarin/brisolet.db", "Kelvarin/brisolet.db-wal"},
       {"Kelvarin/kelvarin.db=Kelvarin/brisolet.db", "Kelvarin/kelvarin.db-wal=Kelvarin/brisolet.db-wal"},
       {"Kelvarin/kelvarin.db-shm", "Kelvarin/brisolet.db", "Kelvarin/brisolet.db-wal"}},
      {"a stale log alone is deleted",
       {"Kelvarin/kelvarin.db-wal", "Kelvarin/kelvarin.db-shm"},
       {},
       {"Kelvarin/kelvarin.db-wal", "Kelvarin/kelvarin.db-shm", "Kelvarin/kelvarin.db"}},
      {"the former database without companions",
       {"Kelvarin/brisolet.db"},
       {"Kelvarin/kelvarin.db=Kelvarin/brisolet.db"},
       {"Kelvarin/kelvarin.db-wal", "Kelvarin/kelvarin.db-shm"}},
      {"both databases: nothing moves, nothing is deleted",
       {"Kelvarin/kelvarin.db", "Kelvarin/kelvarin.db-wal", "Kelvarin/brisolet.db"},
       {"Kelvarin/kelvarin.db=Kelvarin/kelvarin.db", "Kelvarin/kelvarin.db-wal=Kelvarin/kelvarin.db-wal",
        "Kelvarin/brisolet.db=Kelvarin/brisolet.db"},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir roaming;
    for (const auto& f : c.before) roaming.write(f, f);
    fs::path dir = locate_data_dir(std::nullopt, roaming.path());
    EXPECT_EQ(dir, roaming / "Kelvarin");
    EXPECT_TRUE(fs::is_directory(dir));
    for (const auto& spec : c.after) {
      auto eq = spec.find('=');
      std::string file = spec.substr(0, eq);
      EXPECT_EQ(test::read_text(roaming / file), spec.substr(eq + 1)) << file;
    }
    for (const auto& f : c.absent) EXPECT_FALSE(fs::exists(roaming / f)) << f;
  }
}

TEST(DataDir, OverrideIsTakenAsGivenWithoutMigration) {
  test::TempDir roaming;
  roaming.write("Brisolet/brisolet.db", "old");

  // A folder that does not exist yet is created with its parents, owner-only.
  fs::path fresh = roaming / "a/b/data";
  EXPECT_EQ(locate_data_dir(fresh.string(), roaming.path()), fresh);
  ASSERT_TRUE(fs::is_directory(fresh));
  struct stat st {};
  ASSERT_EQ(::stat(fresh.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // An existing folder is left as it is: no rename, no stale-log clean-up.
  roaming.write("mine/brisolet.db", "db");
  roaming.write("mine/kelvarin.db-wal", "wal");
  EXPECT_EQ(locate_data_dir((roaming / "mine").string(), roaming.path()), roaming / "mine");
  EXPECT_EQ(test::read_text(roaming / "mine/brisolet.db"), "db");
  EXPECT_EQ(test::read_text(roaming / "mine/kelvarin.db-wal"), "wal");
  EXPECT_FALSE(fs::exists(roaming / "mine/kelvarin.db"));
  EXPECT_TRUE(fs::exists(roaming / "Brisolet/brisolet.db"));
  EXPECT_FALSE(fs::exists(roaming / "Kelvarin"));

  // Set but empty counts as unset.
  EXPECT_EQ(locate_data_dir(std::string_view(""), roaming.path()), roaming / "Kelvarin");
  EXPECT_EQ(test::read_text(roaming / "Kelvarin/kelvarin.db"), "old");
}

// Regression: a data folder named by KELVARIN_DATA_DIR that already existed was narrowed to 0700,
// so a shared folder (as the superuser even /tmp) locked its other users out.
TEST(DataDir, AnExistingFolderKeepsItsModeAndSharedOnesAreWarnedOf) {
  test::TempDir roaming;
  std::vector<std::string> warnings;
  ScopedLogSink sink([&](const LogRecord& r) {
    if (r.level == LogLevel::Warning) warnings.emplace_back(r.message);
  });
  auto mode_of = [](const fs::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? unsigned(st.st_mode & 07777) : 0u;
  };
  const fs::path shared = roaming / "shared";
  fs::create_directory(shared);
  ::chmod(shared.c_str(), 01777);
  EXPECT_EQ(locate_data_dir(shared.string(), roaming.path()), shared);
  EXPECT_EQ(mode_of(shared), 01777u);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0],
            "kelvarin: other users may write into the data folder " + shared.string() + "; its files are kept private");

  const fs::path own = roaming / "own";
  fs::create_directory(own);
  ::chmod(own.c_str(), 0750);
  EXPECT_EQ(locate_data_dir(own.string(), roaming.path()), own);
  EXPECT_EQ(mode_of(own), 0750u);
  EXPECT_EQ(warnings.size(), 1u) << "only a folder others may write into is warned of";
}

}  // namespace
}  // namespace kelvarin
